#pragma once

#include "services/document/proposal_document.h"

#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTextDocument;

namespace qz {

// One row of the Sections checklist.
struct SectionStatus {
  // A standard section or sub-section name, or a custom name exactly as the caller passed it.
  QString Name;
  // A heading of the document is this section's heading.
  bool IsPresent = false;
  // proposal_sections::ORIGIN_AUTO, ORIGIN_MANUAL or ORIGIN_GENERATED; empty when absent.
  QString Origin;
  // The first heading, in document order, that is this section's heading.
  std::optional<DocumentBlock> HeadingBlock;
  // The sub-section rows of a standard section, in standard order; sub-section rows have none.
  std::vector<SectionStatus> SubSections;
  bool IsCustom = false;
  // The body holds written text (not only pictures or template guide lines).
  bool HasBodyContent = false;
  // How many headings of the document are this section's heading.
  int DuplicateCount = 0;

  bool operator==(const SectionStatus&) const = default;
};

}  // namespace qz

// Section identity and the Sections checklist over a proposal document. A section is identified
// by its key (its heading text without leading numbering, letter case and punctuation) and the
// alias table of the standard sections, never by one text containing another: otherwise
// "Objectives" would count as written as soon as "Specific Objectives" existed. On this identity
// rests the rule that a section exists only once in a proposal. Everything here reads only;
// positions are QTextDocument character positions and hold until the document changes.
namespace qz::proposal_sections {

// ---- Section identity ----------------------------------------------------------------------

// Alias phrases of the standard sections, by the section's key, in table order. Keys and phrases
// are in normalised form. "Conclusion" has no aliases.
const std::vector<std::pair<QString, QStringList>>& SECTION_ALIASES();

// The section key of Text: trimmed, one leading numbering group removed ("3.", "1.2", "IV."),
// lower-cased, every run of characters other than a-z, 0-9, "&" and space made one space, runs
// of white space collapsed. "3.1 Specific Objectives:" gives "specific objectives"; a text
// without a key gives "".
QString normalize_heading_text(const QString& Text);

// Every key that means the named section: its own key plus, when that key is in
// SECTION_ALIASES, the keys of its alias phrases. Empty when the name has no key.
QSet<QString> section_keys(const QString& SectionName);

// Whether two names denote the same section: both have keys and their key sets meet. Symmetric
// but not transitive ("Summary" and "Abstract" are each Executive Summary, not each other).
bool is_same_section(const QString& NameA, const QString& NameB);

// ---- Checklist rows ------------------------------------------------------------------------

inline constexpr const char* ORIGIN_AUTO = "auto";
inline constexpr const char* ORIGIN_MANUAL = "manual";
inline constexpr const char* ORIGIN_GENERATED = "generated";

// The checklist rows of Document in canonical order: the 14 standard sections (Objectives with
// its two sub-section rows), then one row per custom name as given. OriginHints is keyed by a
// row's exact name. Each row takes the first heading (of any level, anywhere) whose key is in the
// name's key set, counts every such heading, and says whether the text up to the next heading
// of any level holds written text.
std::vector<SectionStatus> detect_sections(const QTextDocument& Document, const QStringList& CustomSectionNames = {},
                                           const QHash<QString, QString>& OriginHints = {});

// Every row followed by its sub-section rows (one level).
std::vector<SectionStatus> flatten_sections(const std::vector<SectionStatus>& Sections);

// The first row of the flat list whose Name equals SectionName exactly.
std::optional<SectionStatus> find_status(const std::vector<SectionStatus>& Sections, const QString& SectionName);

// The first row of the flat list that is the same section as SectionName (is_same_section); the
// look-up to make before inserting any heading.
std::optional<SectionStatus> find_status_by_key(const std::vector<SectionStatus>& Sections, const QString& SectionName);

// The document's text from StartPosition to EndPosition (clamped to the document), trimmed;
// paragraph breaks as U+2029, pictures as U+FFFC. Empty when EndPosition is not after the start.
QString text_between(const QTextDocument& Document, int StartPosition, int EndPosition);

// The part of Text (as text_between gives it) that the writer or the model wrote: pictures and
// template guide lines are dropped, the remaining non-blank lines joined by line feeds.
QString written_text(const QString& Text);

// ---- Panel order and the document's own sections --------------------------------------------

// The rows in the Sections panel's order: sections in the document first, by where they start
// (a section present only through a sub-section starts at that sub-section), then the absent
// rows in their given order. Display only: the insertion rules work on the canonical order.
std::vector<SectionStatus> order_for_panel(const std::vector<SectionStatus>& Sections);

// The document's own top-level section headings that have no row yet, in document order, white
// space collapsed: headings after the body start, at the smallest heading level there, that are
// not Contents headings and are not the same section as a standard section, a sub-section, a
// name in Existing or an earlier heading.
QStringList document_custom_names(const QTextDocument& Document, const QStringList& Existing = {});

// ---- Insertion points and section ranges ----------------------------------------------------

// Where a new heading for SectionName (a row's exact name) goes: at the end of the block above
// the first present section that follows it in the canonical order, or at the document end. A
// custom name, or any name outside the canonical order, goes to the document end.
int find_insertion_position(const QTextDocument& Document, const QString& SectionName,
                            const std::vector<SectionStatus>& Sections);

// Where a section ticked in the checklist goes, given the caret: never inside a paragraph, list
// or table of the writer's, and at the canonical place when the caret is on the cover or a
// Contents page.
int insertion_position_at_cursor(const QTextDocument& Document, int CursorPosition, const QString& SectionName,
                                 const std::vector<SectionStatus>& Sections);

// From Target's heading to the next present heading of any row, or to the document end; absent
// when Target is not in the document.
std::optional<std::pair<int, int>> section_range(const QTextDocument& Document, const SectionStatus& Target,
                                                 const std::vector<SectionStatus>& AllSections);

// Whether Target has any text beyond its own heading (pictures and guide lines count here).
bool section_has_body_content(const QTextDocument& Document, const SectionStatus& Target,
                              const std::vector<SectionStatus>& AllSections);

// ---- Requirement compliance ------------------------------------------------------------------

// The words a requirement is about: runs of ASCII letters of the lower-cased text, in order and
// with repeats, without stop-words and words of two letters or fewer.
QStringList significant_words(const QString& Text);

// The significant words of a checklist's requirements, ready to be looked for in documents.
class RequirementSearch {
  struct Words;

 public:
  explicit RequirementSearch(const std::vector<nlohmann::ordered_json>& Checklist);

  // One document's search: its text is fed in order, in pieces, as UTF-8 (a piece never ends
  // inside a character), and what it found is asked at the end.
  class Pass {
   public:
    explicit Pass(const RequirementSearch& Search);
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    void feed(QByteArrayView Utf8Text);
    // As a feed of one character that belongs to no word.
    void feed_break();
    // Every word is found: more text changes nothing.
    bool found_every_word() const;
    // Per checklist item, in order: whether it is met (the rule of compute_requirement_compliance).
    std::vector<bool> met() const;

   private:
    struct Finder;
    std::shared_ptr<const Words> words_;
    std::unique_ptr<Finder> finder_;
  };

 private:
  std::shared_ptr<Words> words_;
};

// One copy of every checklist item (a JSON object whose "Text" holds the requirement) with
// "IsMet" set: true when at least 60 % of its significant words occur as substrings of the
// lower-cased document text; false when it has none. The items themselves are not changed.
std::vector<nlohmann::ordered_json> compute_requirement_compliance(
    const QString& DocumentPlainText, const std::vector<nlohmann::ordered_json>& Checklist);

}  // namespace qz::proposal_sections

#pragma once

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "services/import/readers/cell_span.h"

namespace qz {
struct ImportedProposal;
namespace proposal_import {
struct Block;
}
}  // namespace qz

// The source outline of an import: what an imported file gives the new proposal. The source is a
// pattern, never content: its sentences are read while the outline is built (to measure each
// paragraph and to collect the other organisation's names) and then dropped by
// drop_source_text; only patterns, formats, counts and hashes go on. Pure computation on
// in-memory records; the patterns are built at first use and only read afterwards, so every
// function may run on any thread. An outline itself is changed by one thread at a time.
namespace qz {

// The result of masking one text.
struct MaskResult {
  QString Masked{};
  QStringList Names{};   // organisation and other proper names, as they stood
  QStringList Places{};  // place names taken by the place rule, as they stood
  bool operator==(const MaskResult&) const = default;
};

// All that the outline keeps of one source paragraph or list.
struct ParagraphPattern {
  QString Role = QStringLiteral("context");
  QStringList SentencePlan{};
  int Sentences = 0;
  int Words = 0;
  int AvgSentenceWords = 0;
  QString Stance = QStringLiteral("neutral");
  QString Voice = QStringLiteral("we");
  QString Register = QStringLiteral("formal");
  QStringList Connectives{};

  nlohmann::ordered_json to_json() const;
  static ParagraphPattern from_json(const nlohmann::ordered_json& Data);
  bool operator==(const ParagraphPattern&) const = default;
};

// A source table reduced to its grid and labels, its numbers removed.
struct TableShell {
  std::vector<QStringList> Rows{};
  bool HasHeaderRow = false;
  std::vector<double> ColumnWidths{};
  QStringList ColumnAligns{};
  bool IsEmptyGrid = false;
  // The source table's merged cells, as the block's (empty when none is merged).
  std::vector<std::vector<proposal_import::CellSpan>> CellSpans{};

  // The first row's cells when there is a row and it is a header row; else empty.
  QStringList Columns() const;
  nlohmann::ordered_json to_json() const;
  static TableShell from_json(const nlohmann::ordered_json& Data);
  bool operator==(const TableShell&) const = default;
};

// One body slot of a section or of the cover: one source block, or one run of list blocks.
struct BodyItem {
  QString Kind{};
  int BlockIndex = -1;
  QString Style{};
  QString Align{};
  double LineHeight = 0.0;
  double SpaceBeforePt = 0.0;
  double SpaceAfterPt = 0.0;
  int Page = 1;
  int Words = 0;
  int Sentences = 0;
  int Items = 0;
  int WordsPerItem = 0;
  // One masked text for a paragraph, one per item for a list.
  std::variant<QString, QStringList> Masked = QString();
  std::optional<ParagraphPattern> Pattern{};
  std::optional<TableShell> Shell{};
  std::pair<int, int> ImageBox{0, 0};
  std::vector<std::vector<int>> ImageBoxes{};
  bool IsItalic = false;
  bool IsFormField = false;
  QString TemplateRole{};
  // The source's own wording, held only until drop_source_text; never written.
  std::optional<QString> Text{};
  std::optional<QStringList> ListItems{};
  // A paragraph's HTML; a list's first item's, each item's in ListHtml.
  std::optional<QString> Html{};
  std::optional<QStringList> ListHtml{};

  nlohmann::ordered_json to_json() const;
  static BodyItem from_json(const nlohmann::ordered_json& Data);
  bool operator==(const BodyItem&) const = default;
};

// One source heading with the section under it; the cover page is a node too ("s0").
struct OutlineNode {
  QString Id{};
  QString Heading{};
  QString Normalized{};
  int Level = 0;
  QString HeadingStyle{};
  QString HeadingAlign{};
  QString HeadingHtml{};
  int StartPage = 1;
  int EndPage = 1;
  int BlockStart = 0;
  int BlockEnd = 0;
  int WordCount = 0;
  bool StartedNewPage = false;
  std::vector<BodyItem> Body{};
  std::vector<OutlineNode> Children{};
  QStringList ForeignNames{};
  QStringList ForeignTopics{};
  bool IsAdded = false;

  nlohmann::ordered_json to_json() const;
  bool operator==(const OutlineNode&) const = default;
};

struct PageSetup {
  int Count = 1;
  // Top, bottom, left, right in centimetres; absent where the source gives none.
  std::array<std::optional<double>, 4> MarginsCm{};
  bool IsMarginsExact = false;
  QString Header{};
  QString Footer{};
  bool operator==(const PageSetup&) const = default;
};

struct SourceOutline {
  QString File{};
  QString FileKind{};
  PageSetup Page{};
  std::optional<OutlineNode> Cover{};
  std::vector<OutlineNode> Sections{};
  QStringList ForeignNames{};
  QStringList ForeignTopics{};
  QString SourceOrgName{};
  bool IsTextDropped = false;
  // Hashes of every 8-word run of the source's running text; held in memory only.
  QSet<quint64> SourceShingleHashes;

  // The outline JSON "quillora.import.source_outline/2"; never holds a body text.
  nlohmann::ordered_json to_json() const;
};

}  // namespace qz

namespace qz::import_outline {

inline constexpr const char* SCHEMA = "quillora.import.source_outline/2";

// ---- Records and stored form

// Every node of Nodes depth first, each before its children, siblings in order; the nodes
// themselves, not copies.
std::vector<OutlineNode*> walk(std::vector<OutlineNode>& Nodes);
std::vector<const OutlineNode*> walk(const std::vector<OutlineNode>& Nodes);

// One node and its subtree rebuilt from its JSON: patterns and formats only. Throws
// std::invalid_argument on a value that cannot be read; nothing partial is returned.
OutlineNode node_from_json(const nlohmann::ordered_json& Data);

// Node ids of an outline JSON's sections (the cover never), in walk order, each with its
// rebuilt node (a later node with the same id replaces the earlier in place). Absent (a null
// pointer), null or empty JSON gives an empty list. Throws like node_from_json.
using NodeMap = std::vector<std::pair<QString, OutlineNode>>;
NodeMap nodes_by_id(const nlohmann::ordered_json* OutlineJson);
const OutlineNode* find_node(const NodeMap& Nodes, const QString& Id);

// Keeps the 8-word-run hashes of every prose slot's text, then blanks every body item's texts,
// list items, HTML and masked text, and marks the outline as dropped.
void drop_source_text(SourceOutline& Outline);

// The readers shared by the outline and the import plan. Each throws std::invalid_argument
// when the value cannot be converted.
namespace read {
// An integer; a real truncated toward zero, true/false as 1/0, a text holding a whole number.
int integer(const nlohmann::ordered_json& Value);
// A real; true/false as 1.0/0.0, a text holding a number.
double real(const nlohmann::ordered_json& Value);
// Truthiness: null, false, 0, 0.0, "", [] and {} are false.
bool flag(const nlohmann::ordered_json& Value);
// A text kept as stored; null reads as empty.
QString text(const nlohmann::ordered_json& Value);
// A list of texts; null and non-arrays fail.
QStringList texts(const nlohmann::ordered_json& Value);
// The array itself; null and non-arrays fail.
const nlohmann::ordered_json& array(const nlohmann::ordered_json& Value);
}  // namespace read

// ---- Sentences, masking and numbers

// White space collapsed to single spaces, then cut at a space after ".", "!" or "?" that is
// followed by an ASCII capital or digit, optionally behind one opening quote or bracket
// (" ' “ ( ); pieces trimmed, empty ones dropped.
QStringList split_sentences(const QString& Text);

// Dates and years, case-insensitive: numeric dates (12/05/2020, 15.03.2021), ISO dates, a day
// and a month name with a four-digit year (1st Jan, 2020; Jan 5, 2020), a month name with a year
// (March 2021), year ranges (FY 2023-24, 2019/2020) and bare years 1900-2099.
const QRegularExpression& DATE_PATTERN();
// An amount (a currency mark, a number, an optional magnitude word) or a bare number with an
// optional "%", "percent" or magnitude word; case-insensitive. Every match holds a digit.
const QRegularExpression& NUMBER_TOKEN_PATTERN();
// Capitalised words that open ordinary phrases rather than names (sentence openers, pronouns,
// months, weekdays, document words); exact, case-sensitive membership.
const QSet<QString>& COMMON_CAPITALISED();
// The 29 words that end an organisation name, in order ("Trust" ... "Initiative").
const QStringList& ORG_SUFFIXES();

// A masked copy of Text: dates "[DATE]", numbers "[NUMBER]", organisation names of two or more
// words "[NAME]", "X district" and the like "[PLACE] district", other capitalised names from
// a sentence's third word on "[NAME]"; with the names and places taken out.
MaskResult mask_source_text(const QString& Text);

// A table cell without its figures: a cell of only a number, amount or date is emptied; a
// mixed cell loses its dates and free-standing numbers (with their magnitude words), then
// empty brackets, doubled white space and the separators " ,;:-–" at its ends.
QString strip_numbers(const QString& Text);

// ---- Paragraph patterns

ParagraphPattern build_paragraph_pattern(const QString& Text, int Position = 0, int Total = 1,
                                         const QStringList& OrgNames = {});
QString infer_role(const QStringList& Plan, int Position, int Total);
QString label_sentence(const QString& Sentence, int Index = 0);
QString classify_stance(const QString& Text);
QString classify_voice(const QString& Text, const QStringList& OrgNames = {});
QString classify_register(const QString& Text);
QStringList connectives_in_order(const QString& Text);
// Every occurrence of a connective, in order of appearance (repeats next to each other kept).
QStringList connective_occurrences(const QString& Text);

// ---- The builder

// The outline of one import result (after the short-line heading promotion). The result still
// carries the source's text; the caller drops it with drop_source_text before anything of it
// is stored.
SourceOutline build_source_outline(const ImportedProposal& Imported);

}  // namespace qz::import_outline

// The builder's inner steps, reachable for tests.
namespace qz::import_outline::detail {

BodyItem describe_block(const proposal_import::Block& Block, int Index);
QString cell_text(const QString& Html);
std::vector<BodyItem> merge_list_items(std::vector<BodyItem> Items);
bool is_cover_page(const std::vector<proposal_import::Block>& Blocks);
// A row of a contents page: an entry followed by its page number.
bool is_contents_row(const proposal_import::Block& Block);
// The index of the first title of a Contents page among the first End blocks (a heading named like a
// Contents page, or a line named so with a contents row next); -1 when there is none.
int contents_title(const std::vector<proposal_import::Block>& Blocks, int End);
bool opens_word_page(const std::vector<proposal_import::Block>& Blocks, int Index, const ImportedProposal& Imported);
QString guess_source_org(const std::vector<proposal_import::Block>& Blocks);
void build_patterns_and_terms(SourceOutline& Outline);
QStringList dedupe(const QStringList& Items);
int count(const QString& Text, const QStringList& Words);
// Up to five capitalised tokens and then an organisation suffix word, as a whole word.
const QRegularExpression& org_pattern();

}  // namespace qz::import_outline::detail

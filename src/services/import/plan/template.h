#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

#include "services/import/plan/matcher.h"
#include "services/import/plan/outline.h"
#include "utils/json_text.h"

namespace qz {
struct ImportPlan;
namespace proposal_import {
struct Block;
struct FormField;
}  // namespace proposal_import
}  // namespace qz

// The reading of a donor's template: the patterns that tell a donor's fill-in markers, label
// fields, instructions and length limits, and the two tests built on them. Pure; the patterns
// are built at first use and only read afterwards; any thread.
namespace qz::import_template {

// A label of 2 to 61 characters beginning with a Latin letter, an ASCII or full-width colon, then
// at most one blank marker (two or more underscores, three or more dots, one or more "…", or a
// text in square brackets) and nothing else but white space. Case-sensitive.
const QRegularExpression& LABEL_FIELD_PATTERN();
// A fill-in marker anywhere in a text: an instruction word in square or angle brackets, a token
// in braces, four or more underscores, six or more dots, two or more "…", or a word processor's
// empty-control prompt. Case-insensitive.
const QRegularExpression& PLACEHOLDER_PATTERN();
// A donor's instruction: a text that opens with an asking verb (after an optional "(" and
// "please"), says "should include/cover/..." or "must include/cover/describe", or opens with
// guidance, note, instruction(s), hint or tip and a colon or hyphen. Case-insensitive.
const QRegularExpression& INSTRUCTION_PATTERN();
// A stated length limit; the number and unit are captured in groups (1, 2), (3, 4) or (5, 6),
// whichever alternative matched. Case-insensitive. "not exceeding" is read with or without a
// following "than", and a number may be grouped by commas ("2,000"); it is read without them.
const QRegularExpression& LIMIT_PATTERN();

// An unanswered label field ("Organisation name: ______"): LABEL_FIELD_PATTERN matches from the
// start and the text before the first ASCII colon has at most 8 words.
bool is_label_field(const QString& Text);

// A text that is essentially a placeholder: once stripped it holds a PLACEHOLDER_PATTERN match,
// and with every match removed and " :-–" stripped from both ends at most 6 words are left.
bool is_placeholder_text(const QString& Text);

inline constexpr const char* ROLE_QUESTION = "QUESTION";
inline constexpr const char* ROLE_GUIDANCE = "GUIDANCE";
inline constexpr const char* ROLE_PLACEHOLDER = "PLACEHOLDER";
inline constexpr const char* ROLE_LABEL_FIELD = "LABEL-FIELD";
inline constexpr const char* ROLE_ANSWER = "ANSWER";
inline constexpr const char* ROLE_EMPTY_TABLE = "EMPTY TABLE";

// The text of a body item: its Text when present (even empty), else its list items joined with
// blanks, else empty.
QString text(const BodyItem& Item);
// Donor guidance: italic, an instruction or a limit in the text, or set in a mid grey.
bool is_guidance(const BodyItem& Item, const QString& Text);
// Sets the role of every body item of the sections and of the cover.
void label_block_roles(SourceOutline& Outline);

// ---- Import kinds and classification

inline constexpr const char* KIND_PROPOSAL = "proposal";
inline constexpr const char* KIND_TEMPLATE = "template";
inline constexpr const char* KIND_OUTLINE = "outline";
// Kind to long and short label, in the order proposal, template, outline.
const std::vector<std::pair<QString, QString>>& SCENARIO_LABELS();
const std::vector<std::pair<QString, QString>>& SCENARIO_SHORT_LABELS();
// The short label of Kind; empty for anything but the three kinds.
QString scenario_short_label(const QString& Kind);

// A heading that ends in "?" or opens (after an optional section number) with an asking word.
const QRegularExpression& QUESTION_HEADING_PATTERN();

// Counts the classification rests on, in the order it fills them.
using SignalCounts = std::vector<std::pair<QString, int>>;

struct Classification {
  QString Kind{};
  double Confidence = 0.0;
  SignalCounts Signals{};
  QString Description{};
  bool IsConfident() const { return Confidence >= 0.6; }
  // The count of Name; 0 when it is not there.
  int signal(const QString& Name) const;
  bool operator==(const Classification&) const = default;
};

// Which of the three kinds an imported file is, from the outline (still holding its text) and
// the file's form fields (none for the one-argument form). Always gives a kind.
Classification classify_import_document(const SourceOutline& Outline,
                                        const std::vector<proposal_import::FormField>& FormFields);
Classification classify_import_document(const SourceOutline& Outline);

// A file of bare short lines: when every text line is short and unpunctuated, each becomes a
// heading (its level read from its numbering). True when applied; nothing changes otherwise.
bool promote_short_lines_to_headings(std::vector<proposal_import::Block>& Blocks);

// ---- Question requirements

const QRegularExpression& MANDATORY_PATTERN();

struct Requirement {
  QString SourceId{};
  QString Question{};
  QString Guidance{};
  QStringList MustCover{};
  QString LimitUnit{};
  int LimitMax = 0;
  QString Format = QStringLiteral("narrative");
  bool IsMandatory = false;
  QStringList Placeholders{};
  bool HasAnswer = false;

  // "300 words"; empty without a limit.
  QString limit_text() const;
  json_text::Json to_json() const;
  // Throws std::invalid_argument for a "max" that is no number.
  static Requirement from_json(const json_text::Json& Data);
  bool operator==(const Requirement&) const = default;
};
using Requirements = std::vector<std::pair<QString, Requirement>>;
const Requirement* find_requirement(const Requirements& All, const QString& SourceId);

// One requirement per node of the outline, in walk order; read after label_block_roles and
// before the source text is dropped.
Requirements extract_section_requirements(const SourceOutline& Outline);
// The first stated limit: unit ("words", "characters", "pages", "lines", "sentences") and number;
// ("", 0) when none.
std::pair<QString, int> parse_limit(const QString& Text);
// The points an answer must cover: two or more marked sub-items, else the pieces of an
// "should include ..." list; empty when neither gives two.
QStringList parse_must_cover(const QString& Text);
// "table", "bullets", "yes/no", "attachment" or "narrative".
QString format_from(const QString& Text, const OutlineNode& Node);

// ---- Template plan and outline completion

// Per donor question: keep an existing answer, fill a form from the profile, ask for an
// attachment, or note the limit and the points to cover.
void apply_template_plan(ImportPlan& Plan, SourceOutline& Outline, const Requirements& All);
// Adds a cover letter (first) and annexures (last) when no heading stands for them; the names
// added, in order. Headings are matched through Matches when given.
QStringList complete_outline(SourceOutline& Outline, HeadingMatches* Matches = nullptr);
// The standard sections no heading stands for, in standard order, without the cover letter
// and the annexures. Headings are matched through Matches when given.
QStringList missing_standard_sections(const SourceOutline& Outline, HeadingMatches* Matches = nullptr);

}  // namespace qz::import_template

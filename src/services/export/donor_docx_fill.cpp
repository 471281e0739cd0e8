/*
 * Fills the donor's Word file in one pass over its body, followed by deferred edits and a check of
 * the result. The pass matches paragraphs against the plan's headings in order. While a question
 * is current, label lines and tables are written at once, and the places for answer paragraphs and
 * the elements to drop are noted in Walk. Answer paragraphs go in after the pass, and removals
 * come last, because a removed placeholder may still serve as the formatting model. The saved file
 * is then reopened, and what does not hold there is returned as a list of problems.
 */
#include "services/export/donor_docx_fill.h"
#include "core/crash_logger.h"

#include "services/export/donor_template_exporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextTable>

#include <algorithm>

#include <cerrno>
#include <filesystem>
#include <map>
#include <system_error>

#include "core/app_paths.h"
#include "errors.h"
#include "models/proposal.h"
#include "services/docx/body_walk.h"
#include "services/docx/document.h"
#include "services/docx/docx_errors.h"
#include "services/export/docx_exporter_furniture.h"
#include "services/export/exporter.h"
#include "services/document/frames.h"
#include "services/import/plan/template.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace qz::donor_docx_fill {

namespace {

using docx::Element;

using import_template::is_label_field;
using import_template::is_placeholder_text;

// ---- Shared copy pending: the stored import plan, read for the donor questions and copy.

struct StoredPlan {
  QString Kind;
  std::vector<PlanQuestion> Items;
  QString SourceCopy;
};

// Gives nothing for empty text, for JSON that is not an object, or when "items" is not an array.
// An empty "items" array still counts as a plan, a difference fill_docx_template relies on. An
// entry without a heading or id yields empty strings rather than failing the whole plan.
std::optional<StoredPlan> plan(const Proposal& Record) {
  if (Record.ImportPlanJson.isEmpty()) return std::nullopt;
  const QJsonDocument Parsed = QJsonDocument::fromJson(Record.ImportPlanJson.toUtf8());
  if (!Parsed.isObject()) return std::nullopt;
  const QJsonObject Root = Parsed.object();
  if (!Root.value(QStringLiteral("items")).isArray()) return std::nullopt;
  StoredPlan Out;
  Out.Kind = Root.value(QStringLiteral("kind")).toString(QStringLiteral("proposal"));
  for (const QJsonValue& Entry : Root.value(QStringLiteral("items")).toArray()) {
    const QJsonObject Item = Entry.toObject();
    Out.Items.push_back({Item.value(QStringLiteral("heading")).toString(), Item.value(QStringLiteral("source_id")).toString()});
  }
  Out.SourceCopy = Root.value(QStringLiteral("source_copy")).toString();
  return Out;
}

// ---- The fill.

const SectionAnswers* answers_for(const Answers& Given, const QString& SourceId) {
  // The first entry with the id wins. The pointer refers into Given, so it holds only while Given
  // lives unchanged.
  for (const auto& [Id, Section] : Given)
    if (Id == SourceId) return &Section;
  return nullptr;
}

// Label must already be normalised, because the editor's label keys are stored that way. A missing
// section and a missing label both give an empty string, which the caller reads as "leave the
// donor's line alone".
QString label_value(const SectionAnswers* Section, const QString& Label) {
  if (!Section) return {};
  for (const auto& [Key, Value] : Section->Labels)
    if (Key == Label) return Value;
  return {};
}

// A paragraph of a contents list: a TOC style, a TOC or page-reference field, a link to a
// heading bookmark, or a place inside a table-of-contents content control. A contents list
// repeats the question headings, and the answers belong under the questions themselves.
bool is_contents_paragraph(const docx::Paragraph& Paragraph) {
  const Element P = Paragraph.element();
  const QString StyleId = Paragraph.format().style_id().value_or(QString());
  if (StyleId.startsWith(QLatin1String("TOC"), Qt::CaseInsensitive)) return true;
  // A style's id need not resemble its visible name, so the name is tested as well.
  if (const std::optional<docx::Style> S = Paragraph.style()) {
    const QString Name = S->name().value_or(QString());
    if (Name.startsWith(QLatin1String("TOC"), Qt::CaseInsensitive) ||
        Name.startsWith(QLatin1String("Table of Contents"), Qt::CaseInsensitive))
      return true;
  }
  // Word names the bookmarks its contents entries link to with the prefix "_Toc".
  for (const QString& Anchor : P.xpath_strings(QStringLiteral(".//w:hyperlink/@w:anchor")))
    if (Anchor.startsWith(QLatin1String("_Toc"))) return true;
  // A field's code stands either in instrText elements, for a field built from several runs, or in
  // the instr attribute of a simple field, so both are gathered.
  QStringList Codes = P.xpath_strings(QStringLiteral(".//w:instrText"));
  Codes << P.xpath_strings(QStringLiteral(".//w:fldSimple/@w:instr"));
  for (const QString& Code : Codes) {
    const QString Trimmed = text::strip(Code);
    if (Trimmed.startsWith(QLatin1String("TOC")) || Trimmed.contains(QLatin1String("PAGEREF _Toc"))) return true;
  }
  // The content control encloses the paragraph, so it is looked for among the ancestors, at any
  // depth.
  for (Element Up = P.parent(); Up; Up = Up.parent()) {
    if (!Up.is(u"w:sdt")) continue;
    for (const QString& Gallery : Up.xpath_strings(QStringLiteral("w:sdtPr/w:docPartObj/w:docPartGallery/@w:val")))
      if (Gallery.startsWith(QLatin1String("Table of Contents"), Qt::CaseInsensitive)) return true;
  }
  return false;
}

// Decides by formatting first and by wording second: mostly italic text counts as guidance
// whatever it says, and upright text counts when it matches the instruction or limit pattern.
// Blank paragraphs are not guidance, so the donor's spacing stays.
bool paragraph_is_guidance(const docx::Paragraph& Paragraph) {
  const QString Text = text::strip(Paragraph.text());
  if (Text.isEmpty()) return false;
  qsizetype Italic = 0;
  qsizetype Total = 0;
  bool HasRuns = false;
  for (const docx::Run& Run : Paragraph.runs()) {
    const QString RunText = Run.text();
    if (text::strip(RunText).isEmpty()) continue;
    HasRuns = true;
    // Counted in code points, so a character stored as two UTF-16 units weighs the same as any
    // other.
    const qsizetype Length = text::code_point_length(RunText);
    Total += Length;
    if (Run.format().italic() == docx::Toggle::On) Italic += Length;
  }
  // With 30 italic characters out of 50 the share is 0.6 and the paragraph is guidance; with 29 it
  // is 0.58 and the patterns decide. Runs of blanks were left out of both counts.
  if (HasRuns && double(Italic) / double(std::max<qsizetype>(Total, 1)) >= 0.6) return true;
  return import_template::INSTRUCTION_PATTERN().match(Text).hasMatch() || import_template::LIMIT_PATTERN().match(Text).hasMatch();
}

// Puts the whole text in the first run, so it takes that run's formatting, and empties the others
// instead of removing them. Runs "Name", ": " and "____" become "Name: Ann" and two empty runs.
void set_paragraph_text(const docx::Document& Doc, const docx::Paragraph& Paragraph, const QString& Text) {
  const std::vector<docx::Run> Runs = Paragraph.runs();
  if (Runs.empty()) {
    Paragraph.add_run(Text);
    return;
  }
  Runs.front().set_text(Text);
  for (size_t I = 1; I < Runs.size(); ++I) Runs[I].set_text(QString());
  (void)Doc;
}

// Returns the new paragraph so that the caller can use it as the next anchor. Like lends its
// paragraph properties but not its run formatting; an empty Like gives a plain paragraph.
Element new_paragraph_after(const docx::Document& Doc, const Element& Anchor, const QString& Text, const Element& Like) {
  const Element P = Anchor.create(u"w:p");
  if (Like) {
    if (const Element PPr = Like.first_child(u"w:pPr")) {
      // The copy leaves the model untouched, and dropping its numbering keeps an answer from
      // becoming another item of the donor's list. The properties are appended before any run,
      // since they must be the paragraph's first child.
      const Element Copy = PPr.deep_copy();
      for (const Element& Numbering : Copy.children(u"w:numPr")) Numbering.remove();
      P.append(Copy);
    }
  }
  Anchor.insert_after(P);
  Doc.paragraph(P).add_run(Text);
  return P;
}

// What the pass has learned so far. For each question it keeps the latest place after which
// answers may go and the first paragraph whose formatting they should copy.
struct Walk {
  // Empty until the first question heading is met; everything before that heading is left as it
  // is.
  std::optional<QString> Current;
  size_t QuestionIndex = 0;
  std::vector<std::pair<QString, Element>> InsertAfter;
  std::map<QString, Element> StyleLike;
  std::map<QString, int> TableIndex;
  // Removal waits until the answers are in, because StyleLike may hold one of these elements.
  std::vector<Element> ToRemove;

  void anchor(const QString& Id, const Element& E) {
    for (auto& [Key, Value] : InsertAfter)
      if (Key == Id) {
        // A later element replaces the earlier one, so the answers end up below the last label,
        // table or kept text of the question.
        Value = E;
        return;
      }
    InsertAfter.emplace_back(Id, E);
  }
  // The first model stays: try_emplace does nothing when the id is already present.
  void style_like(const QString& Id, const Element& E) { StyleLike.try_emplace(Id, E); }
};

// Writes into blank cells only, pairing cells by position. A donor row "Rent", "" with the
// editor's row "Rent", "500" changes just the second cell. Rows and cells without a counterpart in
// Source stay as they are.
void fill_table(const docx::Table& Table, const std::vector<QStringList>& Source) {
  const std::vector<std::vector<docx::Cell>> Grid = Table.grid();
  for (size_t R = 0; R < Grid.size(); ++R) {
    if (R >= Source.size()) break;
    for (size_t C = 0; C < Grid[R].size(); ++C) {
      if (qsizetype(C) >= Source[R].size()) break;
      const QString Value = docx_exporter::detail::xml_safe(Source[R][qsizetype(C)]);
      if (Value.isEmpty() || !text::strip(Grid[R][C].text()).isEmpty()) continue;
      Grid[R][C].set_text(Value);
    }
  }
}

using NormQuestions = std::vector<std::pair<QString, QString>>;

QStringList check_docx(const QString& OutputPath, const NormQuestions& Questions, const Answers& Given, int StyleCount) {
  std::optional<docx::Document> Back;
  try {
    // The file was written a moment ago by this program: its own caps apply.
    Back.emplace(docx::Document::open(OutputPath, docx::PackageLimits::own_file()));
  } catch (const docx::DocxOpenError& E) {
    // A file that does not open is reported as a problem, not thrown, so the caller handles it
    // like a failed check.
    return {QStringLiteral("the written file does not open (") + E.message() + QStringLiteral(")")};
  } catch (const std::exception& E) {
    log_current_exception(QStringLiteral("donor_docx_fill: check_docx"));
    return {QStringLiteral("the written file does not open (") + QString::fromUtf8(E.what()) + QStringLiteral(")")};
  }
  // Texts holds normalised paragraphs without the contents list, so a heading that survives only
  // there counts as missing. Raw keeps the text as written, for finding the answers.
  QStringList Texts;
  QStringList Raw;
  for (const docx::BodyItem& Item : docx::docx_body_children(Back->body())) {
    if (Item.Child.local_name() != QLatin1String("p")) continue;
    const docx::Paragraph Paragraph = Back->paragraph(Item.Child);
    const QString Text = Paragraph.text();
    Raw << Text;
    if (!is_contents_paragraph(Paragraph)) Texts << norm(Text);
  }
  const QString Joined = Raw.join(u' ');
  QStringList Problems;
  for (const auto& [Heading, Id] : Questions)
    if (!Heading.isEmpty() && !Texts.contains(Heading)) Problems << QStringLiteral("question missing: ") + Heading.left(40);
  // Filling adds no styles, so a different count after reopening means the style part did not come
  // through as it was.
  if (int(Back->styles().size()) != StyleCount) Problems << QStringLiteral("the donor's styles changed");
  for (const auto& [Id, Section] : Given) {
    if (Section.Paragraphs.isEmpty()) continue;
    // Looks for the first 30 characters of the section's first answer paragraph. A question whose
    // heading was not matched shows up here too, since its answers had no place to go.
    if (!Joined.contains(Section.Paragraphs.front().left(30))) Problems << QStringLiteral("answer missing for ") + Id;
  }
  return Problems;
}

}  // namespace

// Label keys and headings must pass through this same function on both sides, or the equality
// tests of the fill stop matching.
QString norm(const QString& Text) { return donor_template_exporter::detail::norm(Text); }

std::vector<PlanQuestion> plan_questions(const Proposal& Record) {
  const std::optional<StoredPlan> Plan = plan(Record);
  return Plan ? Plan->Items : std::vector<PlanQuestion>{};
}

// The one reading of the stored copy's name, which accepts only a kept copy's own name.
std::optional<QString> source_copy(const Proposal& Record) { return donor_template_exporter::detail::source_copy(Record); }

Answers editor_answers(const Proposal& Record) { return donor_template_exporter::editor_answers(Record); }

QStringList fill_docx_answers(const QString& SourcePath, const QString& OutputPath, const std::vector<PlanQuestion>& Plan,
                              const Answers& Given) {
  NormQuestions Questions;
  for (const PlanQuestion& Item : Plan)
    if (!Item.Heading.isEmpty()) Questions.emplace_back(norm(Item.Heading), Item.SourceId);

  docx::Document Doc = docx::Document::open(SourcePath);
  const std::vector<docx::BodyItem> Items = docx::docx_body_children(Doc.body());
  Walk State;
  for (const docx::BodyItem& Item : Items) {
    const QString Kind = Item.Child.local_name();
    if (Kind == QLatin1String("p")) {
      const docx::Paragraph Paragraph = Doc.paragraph(Item.Child);
      // Skipped before the heading test; otherwise a contents entry would open the question and
      // draw the answers into the contents list.
      if (is_contents_paragraph(Paragraph)) continue;
      const QString Text = text::strip(Paragraph.text());
      const QString Normalised = norm(Text);
      // Only the next question in plan order is compared. A heading that appears again later is
      // therefore ordinary text, and a question is not matched before the ones ahead of it.
      if (State.QuestionIndex < Questions.size() && !Normalised.isEmpty() &&
          Normalised == Questions[State.QuestionIndex].first) {
        State.Current = Questions[State.QuestionIndex].second;
        ++State.QuestionIndex;
        State.anchor(*State.Current, Item.Child);
        continue;
      }
      // Blank paragraphs do not move the anchor, so answers go above the blank lines that end a
      // question.
      if (!State.Current || Text.isEmpty()) continue;
      const QString& Id = *State.Current;
      if (is_label_field(Text)) {
        static const QRegularExpression Colon = regex::make(QStringLiteral("[:\uFF1A]"));
        // Takes the part before the first colon, ordinary or full-width: "Contact: name: role"
        // gives "Contact".
        const QString Label = text::strip(regex::split(Colon, Text, 1).value(0));
        const QString Value = docx_exporter::detail::xml_safe(label_value(answers_for(Given, Id), norm(Label)));
        // Replaces all that followed the colon, and writes an ordinary colon even where the donor
        // used a full-width one. Without a value the donor's line stays.
        if (!Value.isEmpty()) set_paragraph_text(Doc, Paragraph, Label + QStringLiteral(": ") + Value);
        State.anchor(Id, Item.Child);
      } else if (paragraph_is_guidance(Paragraph)) {
        // Guidance is neither an anchor nor a formatting model, so answers do not take on its
        // look.
        State.ToRemove.push_back(Item.Child);
      } else if (is_placeholder_text(Text)) {
        State.ToRemove.push_back(Item.Child);
        // The placeholder goes, but it stands where the donor expected an answer, so its paragraph
        // formatting is passed on.
        State.style_like(Id, Item.Child);
      } else {
        State.anchor(Id, Item.Child);
        State.style_like(Id, Item.Child);
      }
    } else if (Kind == QLatin1String("tbl")) {
      if (!State.Current) continue;
      const QString& Id = *State.Current;
      // Counted even when there is nothing to fill, so the donor's second table under a question
      // meets the editor's second table.
      const int Index = State.TableIndex[Id]++;
      if (const SectionAnswers* Section = answers_for(Given, Id); Section && int(Section->Tables.size()) > Index)
        fill_table(Doc.table(Item.Child), Section->Tables[size_t(Index)]);
      State.anchor(Id, Item.Child);
    }
  }
  // Runs after the pass because a question's last anchor is known only then.
  for (const auto& [Id, Anchor] : State.InsertAfter) {
    const SectionAnswers* Section = answers_for(Given, Id);
    if (!Section) continue;
    const auto Model = State.StyleLike.find(Id);
    Element After = Anchor;
    for (const QString& Text : Section->Paragraphs)
      After = new_paragraph_after(Doc, After, docx_exporter::detail::xml_safe(Text),
                                  Model == State.StyleLike.end() ? Element() : Model->second);
  }
  for (const Element& E : State.ToRemove)
    if (E.parent()) E.remove();
  Doc.save(OutputPath);
  const int StyleCount = int(Doc.styles().size());
  return check_docx(OutputPath, Questions, Given, StyleCount);
}

QStringList fill_docx_template(const QString& SourcePath, const QString& OutputPath, const Proposal& Record) {
  // A missing plan stops here, before the source is opened; plan_questions alone would return an
  // empty list and hide the difference.
  if (!plan(Record)) throw DonorTemplateExportError(QStringLiteral("The donor's original file is not available for this proposal."));
  return fill_docx_answers(SourcePath, OutputPath, plan_questions(Record), editor_answers(Record));
}

bool is_available_for(const Proposal& Record) {
  const std::optional<QString> Copy = source_copy(Record);
  // The suffix is compared without its dot, in lower case.
  return Copy && QFileInfo(*Copy).suffix().toLower() == QLatin1String("docx");
}


}  // namespace qz::donor_docx_fill

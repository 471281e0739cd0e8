/*
 * Matches a template's sections to the headings of an open proposal and works out the custom
 * section names that follow from them. Candidate headings are collected from the body start on,
 * and locate_section compares each with the numbered and the bare name; plan and
 * template_custom_names repeat that search for each section. Nothing is cached, so results follow
 * the document's current text and should be fetched again after an edit. The numbered name comes
 * from section_heading_text, and the pattern for leading numbers has to keep accepting what that
 * function writes.
 */
#include "services/templates/locator.h"

#include "models/proposal.h"
#include "services/document/body_typography.h"
#include "services/document/contents_page.h"
#include "services/document/proposal_sections.h"
#include "services/templates/document.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QTextCursor>
#include <QTextDocument>

namespace qz::template_apply {
using namespace detail;
namespace {

const QRegularExpression& heading_number() {
  static const QRegularExpression Re = regex::make(QStringLiteral("^") + regex::WS.toString() +
                                                   QStringLiteral("*(?:[A-D]\\d{1,2}|[A-D]\\.|\\d{1,2}(?:\\.\\d{1,2})*\\.?)") +
                                                   regex::WS.toString() + QStringLiteral("+"));
  return Re;
}

bool is_standard_name(const QString& Text) {
  for (const SectionDefinition& Standard : proposal::STANDARD_SECTIONS()) {
    if (proposal_sections::is_same_section(Text, Standard.Name)) return true;
    for (const QString& Sub : Standard.SubSections) {
      if (proposal_sections::is_same_section(Text, Sub)) return true;
    }
  }
  return false;
}

bool is_known(const QStringList& Names, const QString& Name) {
  for (const QString& Other : Names) {
    if (proposal_sections::is_same_section(Name, Other)) return true;
  }
  return false;
}

}  // namespace

QString strip_heading_number(const QString& Text) {
  return text::strip(regex::replace(heading_number(), Text, QString(), 1));
}

int detail::body_start(const QTextDocument& Document) { return body_typography::body_start_position(Document); }

// Qt gives ordinary paragraphs heading level 0, so the first test drops body text.
bool detail::is_heading_block(const QTextBlock& Block) {
  return Block.blockFormat().headingLevel() > 0 && !text::strip(Block.text()).isEmpty() &&
         !contents_page::is_contents_heading_text(Block.text());
}

std::vector<QTextBlock> detail::heading_blocks(const QTextDocument& Document) {
  std::vector<QTextBlock> Blocks;
  // An invalid block ends the walk, so a document with nothing after the body start gives an empty
  // list.
  for (QTextBlock Block = Document.findBlock(body_start(Document)); Block.isValid(); Block = Block.next()) {
    if (is_heading_block(Block)) Blocks.push_back(Block);
  }
  return Blocks;
}

// Index must lie between 1 and the number of sections; it is not checked. When two headings fit,
// the earlier one in the document wins.
std::optional<QTextBlock> locate_section(const QTextDocument& Document, const ProposalTemplate& Template, int Index) {
  const TemplateSection& Section = Template.Sections[Index - 1];
  const QString Numbered = template_document::section_heading_text(Template, Index, Section);
  for (const QTextBlock& Block : heading_blocks(Document)) {
    if (proposal_sections::is_same_section(Block.text(), Numbered) ||
        proposal_sections::is_same_section(Block.text(), Section.Heading)) {
      return Block;
    }
  }
  return std::nullopt;
}

QMap<int, bool> plan(const QTextDocument& Document, const ProposalTemplate& Template) {
  QMap<int, bool> Plan;
  for (int Index = 1; Index <= Template.Sections.size(); ++Index) {
    Plan.insert(Index, locate_section(Document, Template, Index).has_value());
  }
  return Plan;
}

// NewText must be a single line, because insertText turns a line feed into a new block.
void detail::replace_block_text(const QTextBlock& Block, const QString& NewText) {
  QTextCursor Cursor(Block);
  const QTextBlock::iterator First = Block.begin();
  // The format is read before the insertion removes the old text. An empty block has no fragment,
  // so the cursor's format is used.
  const QTextCharFormat Format = !First.atEnd() ? First.fragment().charFormat() : Cursor.charFormat();
  // The selection stops short of the block's separator, which keeps the block, and with it the
  // heading level, in place.
  Cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  Cursor.insertText(NewText, Format);
}

QStringList detail::top_level_headings(const QTextDocument& Document) {
  QStringList Texts;
  for (const QTextBlock& Block : heading_blocks(Document)) {
    if (Block.blockFormat().headingLevel() == 1) Texts.append(text::strip(Block.text()));
  }
  return Texts;
}

QStringList template_custom_names(const QTextDocument& Document, const ProposalTemplate& Template) {
  QStringList Names;
  for (int Index = 1; Index <= Template.Sections.size(); ++Index) {
    const std::optional<QTextBlock> Block = locate_section(Document, Template, Index);
    if (!Block) continue;
    // "3. Field plan" is listed as "Field plan", but with funder numbering "A1 Field plan" stays
    // whole, since there the number belongs to the name.
    const QString Text =
        Template.HasFunderNumbering() ? text::strip(Block->text()) : strip_heading_number(Block->text());
    if (is_standard_name(Text) || is_known(Names, Text)) continue;
    Names.append(Text);
  }
  return Names;
}

// Existing is kept as it is, even with repeats. Names are compared with the growing result, so
// repeats within Added are dropped too.
QStringList merge_custom_names(const QStringList& Existing, const QStringList& Added) {
  QStringList Merged = Existing;
  for (const QString& Name : Added) {
    if (!is_known(Merged, Name)) Merged.append(Name);
  }
  return Merged;
}

}  // namespace qz::template_apply

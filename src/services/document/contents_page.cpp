/*
 * Finds the stretches of a QTextDocument that make up a table of contents and deletes the surplus
 * ones. One forward walk over the blocks does the finding: a heading or an anchored row opens a
 * page, a second walk from there finds its end, and the anchors decide its kind. No result is
 * cached, so each call reads the document afresh. The positions found are plain integers that an
 * edit does not update, so they must be used before the text ahead of them changes.
 */
#include "services/document/contents_page.h"

#include "services/document/edit_block.h"
#include "services/document/contents_table.h"
#include "services/document/import_anchors.h"
#include "services/document/print_layout.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextTable>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

namespace qz::contents_page {
namespace {

// Unicode classes this as a format character, not white space, so a heading holding nothing else
// would otherwise count as text.
constexpr QChar ZERO_WIDTH(0x200B);

// A leading section number: "2", "2.", "1.3", "10.2.1.", or a capital A to D with up to two
// digits ("B.", "C12"), then white space. Letters are matched case-sensitively.
const QRegularExpression& NUMBER_PREFIX() {
  // The white space after the number is required, and at most two digits match per part: "10.2
  // Contents" loses "10.2 ", while "100 Contents" keeps its number and so names no Contents page.
  static const QRegularExpression Re = [] {
    const QString Ws = regex::WS.toString();
    return regex::make(QStringLiteral("^") + Ws +
                       QStringLiteral("*(?:\\d{1,2}(?:\\.\\d{1,2})*\\.?|[A-D]\\d{0,2}\\.?)") + Ws +
                       QStringLiteral("+"));
  }();
  return Re;
}

// Null outside a table; in nested tables, the innermost one.
QTextTable* table_of(const QTextBlock& Block) { return QTextCursor(Block).currentTable(); }

// The kind the block's anchors name: the first anchor name, fragment by fragment, that begins
// with one of the two row prefixes decides.
std::optional<QString> anchor_kind(const QTextBlock& Block) {
  const QString Template = QString::fromLatin1(TEMPLATE_ANCHOR_PREFIX);
  const QString Import = QString::fromLatin1(IMPORT_ANCHOR_PREFIX);
  for (auto It = Block.begin(); !It.atEnd(); ++It) {
    const QTextFragment Fragment = It.fragment();
    if (!Fragment.isValid()) continue;
    for (const QString& Name : Fragment.charFormat().anchorNames()) {
      if (Name.startsWith(Template)) return QString::fromLatin1(CONTENTS_KIND_TEMPLATE);
      if (Name.startsWith(Import)) return QString::fromLatin1(CONTENTS_KIND_IMPORT);
    }
  }
  // No anchor is kept apart from the inserted kind, so that callers can go on looking in later
  // blocks.
  return std::nullopt;
}

bool breaks_before(const QTextBlock& Block) {
  // The writer's breaks alone: one the page rules set moves with the layout and is never stored,
  // so a Contents page ends in the editor where it ends in the stored text.
  if (print_layout::writers_page_breaks(Block.blockFormat()).testFlag(QTextFormat::PageBreak_AlwaysBefore)) return true;
  // A break after the previous block parts the two just as a break before this one does.
  const QTextBlock Previous = Block.previous();
  return Previous.isValid() &&
         print_layout::writers_page_breaks(Previous.blockFormat()).testFlag(QTextFormat::PageBreak_AlwaysAfter);
}

// A heading that is blank or itself names a Contents page does not count, so "Contents" followed
// by "Index" stays one page.
bool is_section_heading(const QTextBlock& Block) {
  if (Block.blockFormat().headingLevel() == 0) return false;
  const QString Text = Block.text();
  if (text::strip(QString(Text).remove(ZERO_WIDTH)).isEmpty()) return false;
  return !is_contents_heading_text(Text);
}

// The count includes the final paragraph separator, so an empty document gives 0, and the result
// is the last position a cursor can take.
int last_position(const QTextDocument& Document) { return std::max(Document.characterCount() - 1, 0); }

// A table on the page is walked whole: its cells never end the page.
int page_end(const QTextDocument& Document, const QTextBlock& First) {
  // Starts after the opening block, whose own page break would otherwise end the page at once.
  for (QTextBlock Block = First.next(); Block.isValid(); Block = Block.next()) {
    if (table_of(Block) != nullptr) continue;
    if (is_section_heading(Block) || breaks_before(Block)) return Block.position();
  }
  return last_position(Document);
}

QString kind_between(const QTextDocument& Document, int Start, int End) {
  for (QTextBlock Block = Document.findBlock(Start); Block.isValid() && Block.position() < End; Block = Block.next()) {
    if (const auto Kind = anchor_kind(Block)) return *Kind;
  }
  return QString::fromLatin1(CONTENTS_KIND_INSERTED);
}

// Lower is better: template 0, import 1, inserted 2, and an unknown kind 3, behind them.
int kind_rank(const QString& Kind) {
  for (int Rank = 0; Rank < int(std::size(CONTENTS_KIND_PRIORITY)); ++Rank) {
    if (Kind == QLatin1String(CONTENTS_KIND_PRIORITY[Rank])) return Rank;
  }
  return int(std::size(CONTENTS_KIND_PRIORITY));
}

// Rows are recognised by these prefixes alone, so a change on one side only stops the build.
static_assert(std::string_view(TEMPLATE_ANCHOR_PREFIX) == template_document::CONTENTS_ANCHOR_PREFIX);
static_assert(std::string_view(IMPORT_ANCHOR_PREFIX) == import_document_builder::TOC_ANCHOR_PREFIX);

}  // namespace

// The lookup is an exact match on normalised text, so an entry with a capital or an outer space
// would never match.
const QStringList& CONTENTS_HEADINGS() {
  static const QStringList Headings{
      QStringLiteral("contents"),          QStringLiteral("toc"),   QStringLiteral("list of contents"),
      QStringLiteral("table of contents"), QStringLiteral("index"), QStringLiteral("content"),
  };
  return Headings;
}

bool has_contents_page(const QTextDocument& Document) { return !find_contents_pages(Document).empty(); }

void remove_contents_page(QTextDocument& Document, const ContentsPage& Page) {
  const int Last = last_position(Document);
  QTextCursor Cursor(&Document);
  Cursor.setPosition(std::min(Page.Start, Last));
  // End is exclusive: the block that begins there keeps its text.
  Cursor.setPosition(std::min(Page.End, Last), QTextCursor::KeepAnchor);
  Cursor.removeSelectedText();
}

int keep_one_contents_page(QTextDocument& Document) {
  std::vector<ContentsPage> Pages = find_contents_pages(Document);
  if (Pages.size() < 2) return 0;
  const auto Keeper = std::min_element(Pages.begin(), Pages.end(), [](const ContentsPage& A, const ContentsPage& B) {
    return std::pair(kind_rank(A.Kind), A.Start) < std::pair(kind_rank(B.Kind), B.Start);
  });
  const int KeeperStart = Keeper->Start;
  std::vector<ContentsPage> Doomed;
  for (const ContentsPage& Page : Pages) {
    if (Page.Start != KeeperStart) Doomed.push_back(Page);
  }
  // Deletes from the back, because a removal shifts what follows it. With pages at [10, 50) and
  // [200, 260), removing the first would move the second to 160.
  std::sort(Doomed.begin(), Doomed.end(), [](const ContentsPage& A, const ContentsPage& B) { return A.Start > B.Start; });
  QTextCursor Cursor(&Document);
  const EditBlockGuard Guard(Cursor);
  for (const ContentsPage& Page : Doomed) remove_contents_page(Document, Page);
  return int(Pages.size()) - 1;
}

bool is_contents_heading_text(const QString& Text) {
  QString Name = QString(Text).remove(ZERO_WIDTH);
  // Zero-width spaces must be gone by now, since one ahead of the number would defeat the anchored
  // pattern.
  const QRegularExpressionMatch Prefix = NUMBER_PREFIX().match(Name);
  if (Prefix.hasMatch()) Name.remove(0, Prefix.capturedLength());
  Name = text::strip(text::strip(Name).toLower(), QStringLiteral(" :.-"));
  return !Name.isEmpty() && CONTENTS_HEADINGS().contains(Name);
}

bool names_contents_page(const QTextBlock& Block) {
  return (Block.blockFormat().headingLevel() != 0 && is_contents_heading_text(Block.text())) ||
         anchor_kind(Block).has_value();
}

std::vector<ContentsPage> find_contents_pages(const QTextDocument& Document) {
  std::vector<ContentsPage> Pages;
  QTextBlock Block = Document.firstBlock();
  while (Block.isValid()) {
    const int Position = Block.position();
    // The last page's End lies in the document's last block, so the walk can resume on a block
    // that starts before End. If an anchored last row starts at 80 with 12 characters, End is 92
    // and the walk resumes at 80; without this check the row would open a second page.
    const bool IsInsideFound = std::any_of(Pages.begin(), Pages.end(), [Position](const ContentsPage& Page) {
      return Page.Start <= Position && Position < Page.End;
    });
    if (IsInsideFound) {
      Block = Block.next();
      continue;
    }
    const bool IsHeading = Block.blockFormat().headingLevel() != 0 && is_contents_heading_text(Block.text());
    const std::optional<QString> Kind = anchor_kind(Block);
    if (!IsHeading && !Kind) {
      Block = Block.next();
      continue;
    }
    int Start = Position;
    if (!IsHeading) {
      // Starting just before the table takes it in whole, including rows above the first anchored
      // one.
      if (const QTextTable* Table = table_of(Block)) Start = std::max(Table->firstPosition() - 1, 0);
    }
    const int End = page_end(Document, Block);
    Pages.push_back(
        ContentsPage{Start, End, Kind ? *Kind : kind_between(Document, Start, End), IsHeading ? Position : -1});
    // Resume at the page's end; a resume point that would not move the walk forward moves on by
    // one block, so the walk always ends.
    QTextBlock Next = Document.findBlock(End);
    if (!Next.isValid() || Next.position() <= Position) Next = Block.next();
    Block = Next;
  }
  return Pages;
}

}  // namespace qz::contents_page

// The page rules over thousands of generated proposals, an input at a time in one process: each
// input is built and edited as the page-rule fuzz target does (fuzz/page_rules.cpp, through
// tests/support/page_rule_input.h), and one line tells what came of it:
//   NAME VERDICT PAGES AFTER WHOLE MS cut=N past=N headfoot=N hdralone=N picpast=N headbrk=N runfoot=N
// VERDICT: ok; mismatch (the pages and marks the walks left after the last edit differ from those
// of a pass over the whole edited document); bound (a walk passed its bound); exception (one came
// out of the rules, what it said follows the line); slow (the input ran past its time limit, checked
// at each change the rules write and between the stages). PAGES AFTER WHOLE: the page count before
// the edits, after them and after the whole pass; MS: the input's time. The counts are read on
// the pages after the edits, as the user sees them: cut, rows that fit a page split between two;
// past, lines (of text, in the tables' rows that fit a page and outside tables) running past the
// foot of their page's text; headfoot, headings left alone at a page's foot, read against the
// next block that prints (those in front of a break of the writer's among them, which the rules
// leave where they are; headbrk counts those apart); hdralone, a table's
// bold first row apart from the row under it; picpast, pictures whose line crosses the foot of
// their page's text; runfoot, headings that end a page of a run of headings longer than a page,
// which fills its pages (not counted in headfoot). A summary closes the run. Run by hand, never by ctest.
//
//   build/bench/page_rule_sweep --kind shaped|nested|seeds [--seed S] [--count N] [--limit SECONDS]
//                               [--seeds DIR] [--only NAME] [--hex NAME]
// shaped: proposals as writers make them (sections under headings and runs of headings, prose,
// pictures up to taller than a page, captions, long tables with header rows, banners, lists, the
// writer's breaks) and edits; nested: long tables that edits paste sections with tables into;
// seeds: every file of DIR (fuzz/seeds/page_rules). Inputs are named s00000, n00000 (or by their
// file): --only NAME replays one with what is wrong on its pages and the pages each item prints
// on (after the edits, and after the whole pass where that differs); --hex NAME prints its bytes
// in hex, as the page-rule tests take them; with --only each heading left alone at a foot also
// says whether it shares a page with its text where a break before it opens one, as laid out
// (pictures at the sizes the rules gave them) and as the rules' prediction has it (a lone picture
// at the size the picture rule gives it there); where the next block that prints is itself a
// heading, the same is told of the run of headings from it down to the first block that prints
// and is not kept with its next as a heading is, the breaks the pass set inside the run taken away (a table is read there by
// its first line: the rules keep a heading with a table's kept rows, which may not fit).
//
// The sweep of a build into the folder R, three font sets side by side (from the worktree, built with
// `cmake --build build -j3 --target page_rule_sweep`):
//   R=${R:-sweep-out}; mkdir -p $R; B="nice -n 5 build/bench/page_rule_sweep"
//   for Set in base urw all; do
//     ( if [ $Set = all ]; then unset FONTCONFIG_FILE; else export FONTCONFIG_FILE=$PWD/tools/fonts/$Set-fonts.conf; fi
//       export QT_QPA_PLATFORM=offscreen
//       $B --kind shaped --seed 1 --count 3000 > $R/sweep_main_${Set}_shaped.out
//       $B --kind nested --seed 1 --count 1200 > $R/sweep_main_${Set}_nested.out
//       $B --kind seeds --seeds fuzz/seeds/page_rules > $R/sweep_main_${Set}_seeds.out
//     ) &
//   done; wait
#include "bench_support.h"
#include "services/document/edit_block.h"
#include "services/document/print_break_prediction.h"
#include "services/document/print_layout.h"
#include "services/document/print_layout_detail.h"
#include "services/document/print_page_rule_pass.h"
#include "services/visuals/document_visuals.h"
#include "support/page_faults.h"
#include "support/page_rule_input.h"
#include "support/page_rule_state.h"
#include "support/proposal_shapes.h"
#include "support/table_row_pages.h"

#include <QAbstractTextDocumentLayout>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextLayout>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace print_layout = qz::print_layout;
namespace input = qz::test::page_rule_input;
using qz::shapes::Draw;
using Clock = std::chrono::steady_clock;

// ---- The inputs, in the bytes tests/support/page_rule_input.h reads.

struct Blocks {
  std::vector<std::uint8_t> Bytes;
  int Family = 0;
  Draw* D = nullptr;
  int count() const { return int(Bytes.size() / 2); }
  bool is_full() const { return count() >= input::MAX_BLOCKS; }
  // A block of Kind (its low nibble), most in the document's family, now and then in another.
  void add(int Kind, int Detail) {
    if (is_full()) return;
    Bytes.push_back(std::uint8_t(Kind | ((D->one_in(6) ? D->between(0, 3) : Family) << 4)));
    Bytes.push_back(std::uint8_t(Detail));
  }
};

// A paragraph's detail: its length, and mostly single line height, now and then another.
int paragraph_detail(Draw& D) { return ((D.one_in(4) ? D.between(1, 5) : 0) << 5) | D.between(0, 31); }

// A table's detail: the row count (long tables half the time), the header row, the cells' text.
int table_detail(Draw& D, bool IsLong) {
  const int Rows = IsLong ? D.between(12, 23) : D.between(0, 11);
  return 24 * D.between(0, 9) + Rows;  // a header row from 128 up
}

std::vector<std::uint8_t> sheet(Draw& D, Blocks& Into) {
  const int Margins = D.one_in(2) ? 0x66 : D.between(0, 255);
  const int Height = D.one_in(5) ? D.between(128, 255) : D.between(0, 127);
  Into.Family = D.one_in(2) ? 0 : D.between(1, 3);
  const int Type = Into.Family | (D.between(0, 3) << 2) | (D.one_in(3) ? 0x40 : 0) | (D.one_in(2) ? 0x80 : 0);
  return {std::uint8_t(Margins), std::uint8_t(Height), std::uint8_t(Type)};
}

std::vector<std::uint8_t> put_together(const std::vector<std::uint8_t>& Sheet, const Blocks& Made,
                                       const std::vector<std::uint8_t>& Edits) {
  std::vector<std::uint8_t> Bytes = Sheet;
  Bytes.push_back(std::uint8_t(Made.count() - 1));
  Bytes.insert(Bytes.end(), Made.Bytes.begin(), Made.Bytes.end());
  Bytes.push_back(std::uint8_t(Edits.size() / 3 - 1));
  Bytes.insert(Bytes.end(), Edits.begin(), Edits.end());
  return Bytes;
}

// A proposal in the mixes writers make, each mix with its own odds of each piece, and its edits.
std::vector<std::uint8_t> shaped_input(Draw& D) {
  Blocks Made;
  Made.D = &D;
  const std::vector<std::uint8_t> Sheet = sheet(D, Made);
  const int Target = D.between(6, input::MAX_BLOCKS);
  const int ListOdds = D.between(0, 3);
  const int TableOdds = D.between(0, 3);
  const int PictureOdds = D.between(0, 3);
  const int BreakOdds = D.between(0, 3);
  const int EmptyOdds = D.between(0, 3);
  const int BannerOdds = D.between(0, 4);
  const int RunOdds = D.between(1, 4);
  const int CaptionOdds = D.between(1, 3);
  const int GuideOdds = D.between(0, 6);
  while (Made.count() < Target) {
    if (BannerOdds > 0 && D.one_in(BannerOdds)) Made.add(7, D.between(0, 255));
    const int Level = D.one_in(3) ? 1 : 0;
    Made.add(Level, D.between(0, 255));
    if (D.one_in(RunOdds)) {
      Made.add(Level + 1, D.between(0, 255));
      if (D.one_in(3)) Made.add(2, D.between(0, 255));
    }
    if (GuideOdds > 0 && D.one_in(GuideOdds)) Made.add(12, D.between(0, 255));
    const int Pieces = D.between(1, 6);
    for (int Piece = 0; Piece < Pieces && Made.count() < Target; ++Piece) {
      const int Kind = D.between(0, 11);
      if (Kind == 5 && ListOdds > 0 && D.one_in(ListOdds)) {
        Made.add(9, D.between(0, 255));
      } else if (Kind == 6 && TableOdds > 0 && D.one_in(TableOdds)) {
        if (D.one_in(CaptionOdds)) Made.add(6, D.between(0, 255));
        Made.add(8, table_detail(D, D.one_in(2)));
      } else if (Kind == 7 && PictureOdds > 0 && D.one_in(PictureOdds)) {
        Made.add(10, D.between(0, 255));
        if (D.one_in(3)) Made.add(6, D.between(0, 255));  // a caption under it
      } else if (Kind == 8 && BreakOdds > 0 && D.one_in(BreakOdds)) {
        Made.add(11, D.between(0, 255));
      } else if (Kind == 9 && EmptyOdds > 0 && D.one_in(EmptyOdds)) {
        Made.add(13, 0);
      } else if (Kind == 10) {
        if (D.one_in(2))
          Made.add(D.between(1, 2), D.between(0, 255));
        else
          Made.add(6, D.between(0, 255));
      } else {
        Made.add(3, paragraph_detail(D));
      }
    }
  }
  std::vector<std::uint8_t> Edits;
  for (int Edit = D.between(1, input::MAX_EDITS); Edit > 0; --Edit)
    for (const int Byte : {D.between(0, 9), D.between(0, 255), D.between(0, 255)}) Edits.push_back(std::uint8_t(Byte));
  return put_together(Sheet, Made, Edits);
}

// Long tables, and edits that paste sections with tables into their cells, so that tables come
// to hold tables, some of those tables again.
std::vector<std::uint8_t> nested_input(Draw& D) {
  Blocks Made;
  Made.D = &D;
  const std::vector<std::uint8_t> Sheet = sheet(D, Made);
  const int Target = D.between(4, 16);
  while (Made.count() < Target) {
    if (D.one_in(3)) Made.add(7, D.between(0, 255));
    Made.add(D.one_in(3) ? 1 : 0, D.between(0, 255));
    if (D.one_in(2)) Made.add(3, paragraph_detail(D));
    if (D.one_in(2)) Made.add(6, D.between(0, 255));
    Made.add(8, table_detail(D, !D.one_in(4)));
    if (D.one_in(5)) Made.add(10, D.between(0, 255));
  }
  std::vector<std::uint8_t> Edits;
  for (int Edit = D.between(1, input::MAX_EDITS); Edit > 0; --Edit) {
    static constexpr int OTHERS[] = {0, 1, 2, 9, 3, 7};
    const int Kind = D.between(1, 10) <= 6 ? 4 : OTHERS[D.between(0, 5)];
    const int Detail = Kind == 4 ? (D.between(0, 255) | 0x40) : D.between(0, 255);
    for (const int Byte : {Kind, D.between(0, 255), Detail}) Edits.push_back(std::uint8_t(Byte));
  }
  return put_together(Sheet, Made, Edits);
}

struct Input {
  QString Name;
  QByteArray Bytes;
};

QString generated_name(bool IsNested, int Index) {
  return (IsNested ? QStringLiteral("n") : QStringLiteral("s")) +
         QStringLiteral("%1").arg(Index, 5, 10, QLatin1Char('0'));
}

QByteArray generated(bool IsNested, std::uint32_t Seed, int Index) {
  Draw D(Seed * 1000003u + std::uint32_t(Index) * 2u + (IsNested ? 1u : 0u));
  const std::vector<std::uint8_t> Bytes = IsNested ? nested_input(D) : shaped_input(D);
  return QByteArray(reinterpret_cast<const char*>(Bytes.data()), qsizetype(Bytes.size()));
}

// ---- What the pages show.

struct Counts {
  int Cut = 0;
  int Past = 0;
  int HeadFoot = 0;
  int HeadBreak = 0;  // of HeadFoot, those with a break of the writer's behind them
  int RunFoot = 0;
  int HeaderAlone = 0;
  int PicturePast = 0;
  QStringList Detail;
};

// The lines outside tables that run past the foot of their page's text: of text whose line fits
// the text (Lines), and of pictures (Pictures, whatever their height).
void lines_past_outside_tables(const QTextDocument& Document, QStringList& Lines, QStringList& Pictures) {
  const double PageHeight = Document.pageSize().height();
  const print_layout::detail::PageBand Band = print_layout::detail::page_band(Document);
  const double TextHeight = Band.Height - Band.Top - Band.Bottom;
  QAbstractTextDocumentLayout* Layout = Document.documentLayout();
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    const QTextLayout* Laid = Block.layout();
    if (Laid == nullptr || QTextCursor(Block).currentTable() != nullptr) continue;
    std::vector<int> PictureAt;
    for (auto It = Block.begin(); !It.atEnd(); ++It)
      if (It.fragment().charFormat().isImageFormat()) PictureAt.push_back(It.fragment().position() - Block.position());
    const double BlockTop = Layout->blockBoundingRect(Block).top();
    for (int Index = 0; Index < Laid->lineCount(); ++Index) {
      const QTextLine Line = Laid->lineAt(Index);
      const double Top = BlockTop + Line.y();
      const int Page = print_layout::page_index_at(Top, PageHeight);
      if (Top + Line.height() <= (Page + 1) * print_layout::as_laid_out(PageHeight) - Band.Bottom + 0.5) continue;
      bool HasPicture = false;
      for (const int At : PictureAt)
        HasPicture = HasPicture || (At >= Line.textStart() && At < Line.textStart() + Line.textLength());
      const double Foot = (Page + 1) * print_layout::as_laid_out(PageHeight) - Band.Bottom;
      const QString Where = QStringLiteral("\"%1\" at %2 on page %3, %4 high, %5 past the foot")
                                .arg(Block.text().left(24))
                                .arg(Block.position())
                                .arg(Page + 1)
                                .arg(Line.height(), 0, 'f', 1)
                                .arg(Top + Line.height() - Foot, 0, 'f', 1);
      if (HasPicture)
        Pictures << QStringLiteral("picture ") + Where;
      else if (Line.height() < TextHeight)
        Lines << QStringLiteral("line of ") + Where;
    }
  }
}

// Whether the heading at Heading and the first line of the next block that prints share a page
// where a break before the heading opens one for them, everything else as it stands (pictures at
// the sizes the rules gave them): a heading the rules could have kept with its text. Measured on
// Document itself, the heading's format put back after.
bool shares_a_page_where_it_opens_one(QTextDocument& Document, const QTextBlock& Heading) {
  const QTextBlockFormat Kept = Heading.blockFormat();
  QTextBlockFormat Opening = Kept;
  Opening.setPageBreakPolicy(Kept.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
  QTextCursor(Heading).setBlockFormat(Opening);
  Document.pageCount();
  bool IsBreakBehind = false;
  const QTextBlock Text = qz::test::next_printed_block(Document, Heading, IsBreakBehind);
  const double PageHeight = Document.pageSize().height();
  const bool Shares = Text.isValid() &&
                      print_layout::page_index_at(print_layout::first_line_top(Document, Heading), PageHeight) ==
                          print_layout::page_index_at(print_layout::first_line_top(Document, Text), PageHeight);
  QTextCursor(Heading).setBlockFormat(Kept);
  Document.pageCount();
  return Shares;
}

// The root item of Items that holds Block: its paragraph, or the table or frame it stands in.
std::optional<std::size_t> item_holding(const std::vector<print_layout::detail::RootItem>& Items, const QTextBlock& Block) {
  for (std::size_t Item = 0; Item < Items.size(); ++Item)
    if (Items[Item].Frame != nullptr ? Block.position() >= Items[Item].Frame->firstPosition() &&
                                           Block.position() <= Items[Item].Frame->lastPosition()
                                     : Items[Item].Block == Block)
      return Item;
  return std::nullopt;
}

// The same asked of the rules' prediction, a lone picture at the size the picture rule gives it
// there: "yes", "no", or "?" where the prediction cannot tell.
QString shares_a_page_as_predicted(const QTextDocument& Document, const QTextBlock& Heading) {
  namespace detail = print_layout::detail;
  const std::vector<detail::RootItem> Items = detail::root_items(Document);
  bool IsBreakBehind = false;
  const QTextBlock Text = qz::test::next_printed_block(Document, Heading, IsBreakBehind);
  const std::optional<std::size_t> First = item_holding(Items, Heading);
  const std::optional<std::size_t> Last = Text.isValid() ? item_holding(Items, Text) : std::nullopt;
  if (!First || !Last) return QStringLiteral("?");
  qz::print_layout::RehearsedTables Kept;
  detail::PagePrediction Prediction(Document, Items, detail::page_band(Document), Kept);
  const std::optional<bool> Shares = Prediction.share_a_page_opened(*First, *Last, true);
  return !Shares ? QStringLiteral("?") : *Shares ? QStringLiteral("yes") : QStringLiteral("no");
}

// The text of the run of headings that Heading opens: the first block that prints after it and
// is not kept with what follows it in the root frame (a table, a paragraph, a heading holding its
// picture under its words), passing over the headings behind it and the lines kept with their
// next as headings are (a caption over a picture, a short bold line). Where the next block that prints is a
// heading, a break before Heading alone tells only whether it shares a page with that heading;
// whether the rules could have kept it with its text is told by the run down to this block.
// Invalid where nothing printed follows; Same tells whether it is the next block that prints.
QTextBlock run_text(const QTextDocument& Document, const QTextBlock& Heading, bool& Same) {
  bool IsBreakBehind = false;
  QTextBlock Text = qz::test::next_printed_block(Document, Heading, IsBreakBehind);
  Same = true;
  while (Text.isValid() && QTextCursor(Text).currentFrame() == Document.rootFrame() &&
         print_layout::detail::keeps_with_next({Text, nullptr}) &&
         !print_layout::detail::holds_its_picture({Text, nullptr})) {
    Text = qz::test::next_printed_block(Document, Text, IsBreakBehind);
    Same = false;
  }
  return Text;
}

// Whether the run of headings from Heading and the first line of its text (run_text) share a page
// where a break before Heading opens one for them and the breaks the pass set inside the run are
// taken away (those of the writer's stay), everything else as it stands: measured on Document
// itself, the formats put back after.
bool run_shares_a_page_where_it_opens_one(QTextDocument& Document, const QTextBlock& Heading) {
  bool Same = true;
  const QTextBlock Text = run_text(Document, Heading, Same);
  if (!Text.isValid()) return false;
  std::vector<std::pair<QTextBlock, QTextBlockFormat>> Kept;
  QTextBlockFormat Opening = Heading.blockFormat();
  Kept.emplace_back(Heading, Opening);
  Opening.setPageBreakPolicy(Opening.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
  QTextCursor(Heading).setBlockFormat(Opening);
  for (QTextBlock Block = Heading.next(); Block.isValid() && Block.position() < Text.position(); Block = Block.next()) {
    QTextBlockFormat Format = Block.blockFormat();
    if (QTextCursor(Block).currentFrame() != Document.rootFrame() ||
        !(Format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) ||
        print_layout::detail::writers_break_before(Format))
      continue;
    Kept.emplace_back(Block, Format);
    Format.setPageBreakPolicy(Format.pageBreakPolicy() & ~QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor(Block).setBlockFormat(Format);
  }
  Document.pageCount();
  const double PageHeight = Document.pageSize().height();
  const bool Shares = print_layout::page_index_at(print_layout::first_line_top(Document, Heading), PageHeight) ==
                      print_layout::page_index_at(print_layout::first_line_top(Document, Text), PageHeight);
  for (const auto& [Block, Format] : Kept) QTextCursor(Block).setBlockFormat(Format);
  Document.pageCount();
  return Shares;
}

// The same asked of the rules' prediction, which places the breaks the pass sets itself, a lone
// picture at the size the picture rule gives it there: "yes", "no", or "?".
QString run_shares_a_page_as_predicted(const QTextDocument& Document, const QTextBlock& Heading) {
  namespace detail = print_layout::detail;
  bool Same = true;
  const QTextBlock Text = run_text(Document, Heading, Same);
  if (!Text.isValid()) return QStringLiteral("?");
  const std::vector<detail::RootItem> Items = detail::root_items(Document);
  const std::optional<std::size_t> First = item_holding(Items, Heading);
  const std::optional<std::size_t> Last = item_holding(Items, Text);
  if (!First || !Last) return QStringLiteral("?");
  qz::print_layout::RehearsedTables Rehearsed;
  detail::PagePrediction Prediction(Document, Items, detail::page_band(Document), Rehearsed);
  const std::optional<bool> Shares = Prediction.share_a_page_opened(*First, *Last, true);
  return !Shares ? QStringLiteral("?") : *Shares ? QStringLiteral("yes") : QStringLiteral("no");
}

Counts read_pages(QTextDocument& Document, bool IsMapped) {
  Counts Result;
  const std::vector<qz::test::SplitRow> Cut = qz::test::split_rows(Document);
  Result.Cut = int(Cut.size());
  if (!Cut.empty()) Result.Detail << QStringLiteral("cut: ") + QString::fromStdString(qz::test::describe(Cut));
  QStringList Past = qz::test::table_lines_past_the_foot(Document);
  QStringList Pictures;
  lines_past_outside_tables(Document, Past, Pictures);
  Result.Past = int(Past.size());
  Result.PicturePast = int(Pictures.size());
  std::vector<QTextBlock> HeadingBlocks;
  QStringList InLongRuns;
  QStringList Headings = qz::test::headings_left_alone(Document, Document.pageSize().height(), &HeadingBlocks, &InLongRuns);
  Result.HeadFoot = int(Headings.size());
  Result.RunFoot = int(InLongRuns.size());
  Result.HeadBreak = int(std::count_if(Headings.begin(), Headings.end(), [](const QString& Heading) {
    return Heading.endsWith(qz::test::WRITERS_BREAK_BEHIND);
  }));
  // Replayed alone, each says whether it could have shared a page with its text (after the
  // state and the counts are read: the measure lays the document out twice more).
  if (IsMapped)
    for (std::size_t Heading = 0; Heading < HeadingBlocks.size(); ++Heading)
      Headings[qsizetype(Heading)] +=
          QStringLiteral(" [shares a page with its text behind a break: as laid out %1, as predicted %2]")
              .arg(shares_a_page_where_it_opens_one(Document, HeadingBlocks[Heading]) ? QStringLiteral("yes")
                                                                                       : QStringLiteral("no"),
                   shares_a_page_as_predicted(Document, HeadingBlocks[Heading]));
  // A heading whose next block that prints is a heading is told of its run too.
  if (IsMapped)
    for (std::size_t Heading = 0; Heading < HeadingBlocks.size(); ++Heading) {
      bool Same = true;
      if (!run_text(Document, HeadingBlocks[Heading], Same).isValid() || Same) continue;
      Headings[qsizetype(Heading)] +=
          QStringLiteral(" [its run of headings shares a page with its text behind a break before it: as laid out "
                         "%1, as predicted %2]")
              .arg(run_shares_a_page_where_it_opens_one(Document, HeadingBlocks[Heading]) ? QStringLiteral("yes")
                                                                                           : QStringLiteral("no"),
                   run_shares_a_page_as_predicted(Document, HeadingBlocks[Heading]));
    }
  const QStringList Headers = qz::test::header_rows_apart(Document);
  Result.HeaderAlone = int(Headers.size());
  for (const auto& [What, Lines] : {std::pair{"past", Past}, std::pair{"headfoot", Headings}, std::pair{"runfoot", InLongRuns},
                                    std::pair{"hdralone", Headers}, std::pair{"picpast", Pictures}})
    if (!Lines.isEmpty())
      Result.Detail << QString::fromLatin1(What) + QStringLiteral(": ") + Lines.join(QStringLiteral("; "));
  return Result;
}

// The root frame's items with the pages their first and last lines print on, what each is, and the
// breaks the writer and the rules put before it: how the pages of one input read.
QStringList page_map(const QTextDocument& Document) {
  const double PageHeight = Document.pageSize().height();
  QAbstractTextDocumentLayout* Layout = Document.documentLayout();
  const auto line_page = [&](const QTextBlock& Block, bool IsLast) {
    const QTextLayout* Laid = Block.layout();
    if (Laid == nullptr || Laid->lineCount() == 0) return -1;
    const QTextLine Line = Laid->lineAt(IsLast ? Laid->lineCount() - 1 : 0);
    return print_layout::page_index_at(Layout->blockBoundingRect(Block).top() + Line.y(), PageHeight) + 1;
  };
  // How far below its page's top Y stands.
  const auto on_its_page = [&](double Y) {
    return Y - print_layout::page_index_at(Y, PageHeight) * print_layout::as_laid_out(PageHeight);
  };
  QStringList Map;
  for (const print_layout::detail::RootItem& Item : print_layout::detail::root_items(Document)) {
    const QTextFormat Format = print_layout::detail::item_format(Item);
    const QString Breaks = QStringLiteral("break %1 mark %2")
                               .arg(int(Format.toFrameFormat().isValid() ? Format.toFrameFormat().pageBreakPolicy()
                                                                         : Format.toBlockFormat().pageBreakPolicy()))
                               .arg(Format.intProperty(print_layout::COMPUTED_PAGE_BREAK_PROPERTY));
    if (const auto* Table = qobject_cast<const QTextTable*>(Item.Frame)) {
      const QTextBlock First = Document.findBlock(Table->firstPosition());
      const QTextBlock Last = Document.findBlock(Table->lastPosition());
      // The pages of each row's lines, a row standing on two as FIRST-LAST, and where its first
      // line stands on its page.
      QStringList Rows;
      for (int Row = 0; Row < Table->rows(); ++Row) {
        int From = INT_MAX;
        int To = -1;
        for (int Column = 0; Column < Table->columns(); ++Column)
          for (auto It = Table->cellAt(Row, Column).begin(); !It.atEnd(); ++It)
            if (It.currentBlock().isValid() && It.currentBlock().layout()->lineCount() > 0) {
              From = std::min(From, line_page(It.currentBlock(), false));
              To = std::max(To, line_page(It.currentBlock(), true));
            }
        Rows << (From == To ? QString::number(From) : QStringLiteral("%1-%2").arg(From).arg(To));
        const double Top =
            print_layout::first_line_top(Document, Document.findBlock(Table->cellAt(Row, 0).firstPosition()));
        Rows.back() += QStringLiteral("@%1").arg(on_its_page(Top), 0, 'f', 0);
      }
      Map << QStringLiteral("  p%1-%2 table %3x%4 \"%5\" %6 rows %7 spaces %8")
                 .arg(line_page(First, false))
                 .arg(line_page(Last, true))
                 .arg(Table->rows())
                 .arg(Table->columns())
                 .arg(First.text().left(30), Breaks, Rows.join(u','),
                      QString::fromLatin1(print_layout::detail::row_spaces_key(*Table)));
      continue;
    }
    const QTextBlock& Block = Item.Block;
    QString Picture;
    for (auto It = Block.begin(); !It.atEnd(); ++It)
      if (const QTextCharFormat Format = It.fragment().charFormat(); Format.isImageFormat())
        Picture = QStringLiteral(" %1x%2 scale %3")
                      .arg(Format.toImageFormat().width())
                      .arg(Format.toImageFormat().height())
                      .arg(Format.doubleProperty(qz::document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY));
    const int Level = Block.blockFormat().headingLevel();
    const QString What = Level > 0            ? QStringLiteral("h%1").arg(Level)
                         : !Picture.isEmpty() ? QStringLiteral("picture") + Picture
                                              : QStringLiteral("p");
    // Where its first line stands on its page, and how tall its lines stand.
    const QTextLayout* Laid = Block.layout();
    const double Top = print_layout::first_line_top(Document, Block);
    const double Height = Laid != nullptr && Laid->lineCount() > 0
                              ? Laid->lineAt(Laid->lineCount() - 1).y() + Laid->lineAt(Laid->lineCount() - 1).height() -
                                    Laid->lineAt(0).y()
                              : 0;
    Map << QStringLiteral("  p%1-%2 %3 \"%4\" %5 lines %6 at %7 tall %8")
               .arg(line_page(Block, false))
               .arg(line_page(Block, true))
               .arg(What, Block.text().left(30), Breaks)
               .arg(Laid != nullptr ? Laid->lineCount() : 0)
               .arg(on_its_page(Top), 0, 'f', 1)
               .arg(Height, 0, 'f', 1);
  }
  const print_layout::detail::PageBand Band = print_layout::detail::page_band(Document);
  Map.prepend(QStringLiteral("  pages %1 tall, their text from %2 to %3")
                  .arg(PageHeight)
                  .arg(Band.Top)
                  .arg(Band.Height - Band.Bottom));
  return Map;
}

// ---- One input.

struct TooSlow {};

struct Outcome {
  QString Verdict = QStringLiteral("ok");
  int Pages = -1;
  int After = -1;
  int Whole = -1;
  double Ms = 0;
  std::optional<Counts> Read;
  QStringList Detail;  // what differs, or what the exception said
  QStringList Map;     // the page map after the edits (and after the whole pass, where they differ), when asked for
};

QStringList differing(const QStringList& After, const QStringList& Whole, const QString& What) {
  QStringList Lines;
  for (qsizetype Line = 0; Line < std::max(After.size(), Whole.size()); ++Line) {
    const QString A = Line < After.size() ? After[Line] : QString();
    const QString B = Line < Whole.size() ? Whole[Line] : QString();
    if (A != B) Lines << QStringLiteral("%1after the edits: %2 | whole pass: %3").arg(What, A, B);
  }
  return Lines;
}

Outcome run(const QByteArray& Data, double LimitSeconds, bool IsMapped) {
  Outcome Result;
  const Clock::time_point Start = Clock::now();
  const Clock::time_point Deadline = Start + std::chrono::milliseconds(std::int64_t(LimitSeconds * 1000));
  const std::size_t CutShort = print_layout::walks_cut_short();
  bool IsCutShort = false;
  const auto check = [&] {
    IsCutShort = IsCutShort || print_layout::walks_cut_short() != CutShort;
    if (Clock::now() > Deadline) throw TooSlow{};
  };
  try {
    input::Bytes In(reinterpret_cast<const std::uint8_t*>(Data.constData()), std::size_t(Data.size()));
    const std::unique_ptr<input::Built> Made = input::read_proposal(In, input::OFFICE_FAMILIES);
    QTextDocument& Document = *Made->Document;
    // Makes each change as the rules' own runner does, past the deadline none.
    const print_layout::FormatChangeRunner Runner = [&](const std::function<void(QTextCursor&)>& Change) {
      check();
      QTextCursor Cursor(&Document);
      const qz::EditBlockGuard Guard(Cursor);
      Change(Cursor);
    };
    input::lay_out_as_the_editor(*Made, Runner);
    check();
    Result.Pages = Document.pageCount();
    input::make_edits(*Made, In, input::OFFICE_FAMILIES, check, Runner);
    const QStringList AfterEdits = qz::test::page_rule_state(Document);
    const QByteArray MarksAfterEdits = print_layout::detail::computed_marks(Document);
    Result.After = Document.pageCount();
    const Clock::time_point Reading = Clock::now();
    Result.Read = read_pages(Document, IsMapped);
    if (IsMapped) Result.Map = page_map(Document);
    const Clock::duration ReadFor = Clock::now() - Reading;
    print_layout::clear_computed_layout(Document, Runner);
    print_layout::lay_out_pages(Document, Runner);
    print_layout::keep_table_rows_whole(Document, Runner);
    check();
    Result.Whole = Document.pageCount();
    Result.Ms = std::chrono::duration<double, std::milli>(Clock::now() - Start - ReadFor).count();
    const QStringList Whole = qz::test::page_rule_state(Document);
    if (IsCutShort) {
      Result.Verdict = QStringLiteral("bound");
    } else if (AfterEdits != Whole) {
      Result.Verdict = QStringLiteral("mismatch");
      Result.Detail << differing(AfterEdits, Whole, QString())
                    << differing(QString::fromLatin1(MarksAfterEdits).split(u'|'),
                                 QString::fromLatin1(print_layout::detail::computed_marks(Document)).split(u'|'),
                                 QStringLiteral("marks "));
      if (IsMapped) Result.Map << QStringLiteral(" after the whole pass:") << page_map(Document);
    }
    return Result;
  } catch (const TooSlow&) {
    Result.Verdict = QStringLiteral("slow");
  } catch (const std::exception& Error) {
    Result.Verdict = QStringLiteral("exception");
    Result.Detail << QString::fromLocal8Bit(Error.what());
  } catch (...) {
    Result.Verdict = QStringLiteral("exception");
    Result.Detail << QStringLiteral("not a std::exception");
  }
  Result.Ms = std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
  return Result;
}

QString number_or_dash(int Value) { return Value < 0 ? QStringLiteral("-") : QString::number(Value); }

void print_line(const QString& Name, const Outcome& Result) {
  QString Line = QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(Name, Result.Verdict, number_or_dash(Result.Pages), number_or_dash(Result.After),
                          number_or_dash(Result.Whole))
                     .arg(Result.Ms, 0, 'f', 0);
  if (Result.Read) {
    const Counts& C = *Result.Read;
    Line += QStringLiteral(" cut=%1 past=%2 headfoot=%3 hdralone=%4 picpast=%5 headbrk=%6 runfoot=%7")
                .arg(C.Cut)
                .arg(C.Past)
                .arg(C.HeadFoot)
                .arg(C.HeaderAlone)
                .arg(C.PicturePast)
                .arg(C.HeadBreak)
                .arg(C.RunFoot);
  } else {
    Line += QStringLiteral(" cut=- past=- headfoot=- hdralone=- picpast=- headbrk=- runfoot=-");
  }
  if (Result.Verdict == QStringLiteral("exception"))
    Line += QStringLiteral(" what=\"%1\"").arg(Result.Detail.join(u' '));
  std::printf("%s\n", Line.toUtf8().constData());
  std::fflush(stdout);
}

[[noreturn]] void usage(const char* Why) {
  std::fprintf(stderr,
               "page_rule_sweep: %s\n"
               "usage: page_rule_sweep --kind shaped|nested|seeds [--seed S] [--count N] [--limit SECONDS]\n"
               "                       [--seeds DIR] [--only NAME] [--hex NAME]\n",
               Why);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  qz::bench::PrivateHome Home;
  QGuiApplication App(argc, argv);
  QString Kind;
  std::uint32_t Seed = 1;
  int Count = 100;
  double Limit = 60;
  QString SeedsDir = QStringLiteral("fuzz/seeds/page_rules");
  QString Only;
  bool IsHex = false;
  for (int Arg = 1; Arg < argc; ++Arg) {
    const QByteArray Flag(argv[Arg]);
    if (Arg + 1 >= argc) usage("a flag without its value");
    const QString Value = QString::fromLocal8Bit(argv[++Arg]);
    if (Flag == "--kind")
      Kind = Value;
    else if (Flag == "--seed")
      Seed = Value.toUInt();
    else if (Flag == "--count")
      Count = Value.toInt();
    else if (Flag == "--limit")
      Limit = Value.toDouble();
    else if (Flag == "--seeds")
      SeedsDir = Value;
    else if (Flag == "--only")
      Only = Value;
    else if (Flag == "--hex") {
      Only = Value;
      IsHex = true;
    } else
      usage("an unknown flag");
  }
  if (Kind.isEmpty() && !Only.isEmpty()) {
    const bool IsGenerated = Only.size() == 6 && (Only[0] == u's' || Only[0] == u'n') && Only.mid(1).toInt() >= 0;
    Kind = !IsGenerated      ? QStringLiteral("seeds")
           : Only[0] == u's' ? QStringLiteral("shaped")
                             : QStringLiteral("nested");
  }
  std::vector<Input> Inputs;
  if (Kind == QStringLiteral("seeds")) {
    const QDir Dir(SeedsDir);
    for (const QString& File : Dir.entryList(QDir::Files, QDir::Name)) {
      if (!Only.isEmpty() && File != Only) continue;
      QFile Seeded(Dir.filePath(File));
      if (!Seeded.open(QIODevice::ReadOnly)) usage("a seed that cannot be read");
      Inputs.push_back({File, Seeded.readAll()});
    }
  } else if (Kind == QStringLiteral("shaped") || Kind == QStringLiteral("nested")) {
    const bool IsNested = Kind == QStringLiteral("nested");
    if (!Only.isEmpty()) {
      Inputs.push_back({Only, generated(IsNested, Seed, Only.mid(1).toInt())});
    } else {
      for (int Index = 0; Index < Count; ++Index)
        Inputs.push_back({generated_name(IsNested, Index), generated(IsNested, Seed, Index)});
    }
  } else {
    usage("no --kind");
  }
  if (Inputs.empty()) usage("no input of that name");
  if (IsHex) {
    std::printf("%s\n", Inputs.front().Bytes.toHex().constData());
    return 0;
  }
  std::map<QString, int> ByVerdict;
  Counts Sums;
  for (const Input& Each : Inputs) {
    const Outcome Result = run(Each.Bytes, Limit, !Only.isEmpty());
    print_line(Each.Name, Result);
    if (!Only.isEmpty()) {
      for (const QString& Line : Result.Detail) std::printf("  %s\n", Line.toUtf8().constData());
      if (Result.Read)
        for (const QString& Line : Result.Read->Detail) std::printf("  %s\n", Line.toUtf8().constData());
      for (const QString& Line : Result.Map) std::printf("%s\n", Line.toUtf8().constData());
    }
    ++ByVerdict[Result.Verdict];
    if (Result.Read) {
      Sums.Cut += Result.Read->Cut;
      Sums.Past += Result.Read->Past;
      Sums.HeadFoot += Result.Read->HeadFoot;
      Sums.HeadBreak += Result.Read->HeadBreak;
      Sums.RunFoot += Result.Read->RunFoot;
      Sums.HeaderAlone += Result.Read->HeaderAlone;
      Sums.PicturePast += Result.Read->PicturePast;
    }
  }
  QStringList Verdicts;
  for (const auto& [Verdict, Many] : ByVerdict) Verdicts << QStringLiteral("%1=%2").arg(Verdict).arg(Many);
  std::printf("# %zu inputs: %s; sums cut=%d past=%d headfoot=%d hdralone=%d picpast=%d headbrk=%d runfoot=%d\n",
              Inputs.size(), Verdicts.join(u' ').toUtf8().constData(), Sums.Cut, Sums.Past, Sums.HeadFoot,
              Sums.HeaderAlone, Sums.PicturePast, Sums.HeadBreak, Sums.RunFoot);
  return 0;
}

#include "services/document/print_layout.h"
#include "services/document/print_layout_tracker.h"

#include "services/document/clone.h"
#include "services/document/print_page_rule_pass.h"
#include "services/document/proposal_text_format.h"
#include "services/document/stored_html.h"
#include "support/page_faults.h"
#include "support/page_rule_input.h"
#include "support/page_rule_state.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QStringList>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qz::print_layout {
namespace {

constexpr double PAGE_WIDTH = 600.0;
constexpr double PAGE_HEIGHT = 400.0;

// Words enough for a heading of several lines: the first Words of them, over and over.
QString heading_words(int Words) {
  const QStringList All =
      QStringLiteral("Strengthening community water committees and the district services that stand behind them")
          .split(QLatin1Char(' '));
  QStringList Taken;
  for (int Word = 0; Word < Words; ++Word) Taken << All[Word % All.size()];
  return Taken.join(QLatin1Char(' '));
}

// The blocks a template writes, a letter of Shape each: W a cover paragraph the writer breaks a
// page after, F Lead small lines that push what follows down, B a banner (a full-width coloured
// one-cell table of bold capitals over a section), H a heading, L a heading of LongWords words,
// T a paragraph of four lines. Every paragraph and heading at LineHeight %.
QString template_html(const std::string& Shape, int Lead, double LineHeight, int LongWords) {
  const QString Spacing = QStringLiteral("line-height:%1%;").arg(LineHeight);
  QString Html;
  int Number = 0;
  for (const char Letter : Shape) {
    ++Number;
    switch (Letter) {
      case 'W': Html += QStringLiteral("<p style='page-break-after:always'>Cover of the proposal.</p>"); break;
      case 'F':
        for (int Line = 0; Line < Lead; ++Line) Html += QStringLiteral("<p style='font-size:3pt; margin:0'>Filler</p>");
        break;
      case 'B':
        Html += QStringLiteral(
                    "<table border='0' cellpadding='6' width='100%' bgcolor='#1f4e79'><tr><td><b>PART %1: THE "
                    "PROGRAMME</b></td></tr></table>")
                    .arg(Number);
        break;
      case 'H':
        Html += QStringLiteral("<h2 style='%1 margin-top:16pt; margin-bottom:6pt'>Section %2 outcomes</h2>")
                    .arg(Spacing)
                    .arg(Number);
        break;
      case 'L':
        Html += QStringLiteral("<h2 style='%1 margin-top:16pt; margin-bottom:6pt'>Section %2 %3</h2>")
                    .arg(Spacing)
                    .arg(Number)
                    .arg(heading_words(LongWords));
        break;
      default:
        Html += QStringLiteral("<p style='%1 margin-bottom:8pt'>%2</p>")
                    .arg(Spacing)
                    .arg(QStringLiteral("The words of the section, which belong with the heading above them. ").repeated(4));
        break;
    }
  }
  return Html;
}

void write_template(QTextDocument& Document, const std::string& Shape, int Lead, double LineHeight, int LongWords) {
  Document.setDocumentMargin(0);
  Document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  Document.setHtml(template_html(Shape, Lead, LineHeight, LongWords));
  Document.setPageSize(QSizeF(PAGE_WIDTH, PAGE_HEIGHT));
}

int page_at(double Y) { return int(std::floor(Y / PAGE_HEIGHT)); }

// The first block behind Heading that is no heading: its text.
QTextBlock text_of(const QTextBlock& Heading) {
  QTextBlock Text = Heading.next();
  while (Text.isValid() && Text.blockFormat().headingLevel() > 0) Text = Text.next();
  return Text;
}

// Whether Heading, the headings behind it and the first line of their text share a page where a
// break before the heading opens one for them.
bool shares_a_page_with_its_text(const QTextDocument& Document, const QTextBlock& Heading) {
  const std::unique_ptr<QTextDocument> Copy(document_clone::clone_document(Document));
  Copy->setDocumentMargin(Document.documentMargin());
  Copy->setDefaultFont(Document.defaultFont());
  Copy->setPageSize(Document.pageSize());
  clear_computed_layout(*Copy);
  const QTextBlock Opening = Copy->findBlock(Heading.position());
  QTextBlockFormat Format = Opening.blockFormat();
  Format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  QTextCursor(Opening).setBlockFormat(Format);
  Copy->pageCount();
  return page_at(first_line_top(*Copy, Opening)) == page_at(first_line_top(*Copy, text_of(Opening)));
}

// The first heading that does not open its page and stands on another page than the first line
// of its text, where the two would share one: empty when there is none.
std::string heading_at_a_foot(QTextDocument& Document) {
  Document.pageCount();
  QAbstractTextDocumentLayout* Layout = Document.documentLayout();
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    if (Block.blockFormat().headingLevel() == 0 || !Block.previous().isValid() || !text_of(Block).isValid()) continue;
    const int Page = page_at(first_line_top(Document, Block));
    const int InFront = page_at(Layout->blockBoundingRect(Block.previous()).bottom() - 1);
    if (Page != page_at(first_line_top(Document, text_of(Block))) && InFront == Page &&
        shares_a_page_with_its_text(Document, Block))
      return Block.text().left(12).toStdString() + " ends page " + std::to_string(Page);
  }
  return {};
}

// The most words a heading at LineHeight % takes (in steps of five) that still shares a page with
// the first line of its text: a heading nearly as tall as a page's text, whatever the fonts.
int longest_heading_with_its_text(double LineHeight) {
  int Longest = 5;
  for (int Words = 10; Words <= 200; Words += 5) {
    QTextDocument Document;
    write_template(Document, "LT", 0, LineHeight, Words);
    Document.pageCount();
    if (page_at(first_line_top(Document, Document.begin().next())) != 0) break;
    Longest = Words;
  }
  return Longest;
}

// A heading goes on to the next page with the first line of its text wherever the two share a
// page: under a banner, or a heading, that would not share that page with them, the break goes
// before the heading and leaves what stands over it behind, as it does where the banner opens its
// page already (behind the writer's break, or at the document's top). A heading taller than a
// page's text, which shares no page with its text, stays where it is. So on the walk over one
// stretch and in the rounds over stretches side by side (behind a writer's break), after an edit
// in front as in a whole pass, which leave the same pages.
TEST(KeepWithNext, AHeadingGoesOnWithItsTextWhereverTheTwoShareAPage) {
  const struct {
    const char* Name;
    const char* Shape;
  } Cases[] = {
      {"a banner over a long heading", "FBLT"},
      {"a banner over a long heading behind a writer's break", "WFBLT"},
      {"a banner opening its page behind a writer's break over a long heading", "FWBLT"},
      {"a banner opening the document over a long heading", "BLT"},
      {"a heading over a long heading", "FHLT"},
      {"a banner and a heading over a long heading", "FBHLT"},
      {"a long heading", "FLT"},
      {"a long heading behind a writer's break", "WFLT"},
      {"a banner over a heading", "FBHTHT"},
      {"two headings", "FHHT"},
  };
  int AtAFoot = 0;
  for (const double LineHeight : {100.0, 138.0, 200.0}) {
    const int Longest = longest_heading_with_its_text(LineHeight);
    // As tall as that, and a few lines taller than a page's text.
    for (const int LongWords : {Longest, Longest * 2}) {
      for (const auto& C : Cases) {
        const bool IsPushed = std::string(C.Shape).find('F') != std::string::npos;
        for (int Lead = 0; Lead <= (IsPushed ? 80 : 0); ++Lead) {
          const std::string Name = std::string(C.Name) + " at " + std::to_string(int(LineHeight)) + " % of " +
                                   std::to_string(LongWords) + " words, " + std::to_string(Lead) + " lines in front";
          QTextDocument Document;
          write_template(Document, C.Shape, Lead, LineHeight, LongWords);
          AtAFoot += heading_at_a_foot(Document).empty() ? 0 : 1;
          PageRuleTracker Tracker;
          Tracker.lay_out_pages(Document);
          EXPECT_EQ(heading_at_a_foot(Document), "") << Name;
          // A line more in front, laid out after the edit.
          QTextCursor Cursor(&Document);
          Cursor.insertText(QStringLiteral("Title of the proposal, in words enough for a line of their own on the page. "));
          Tracker.lay_out_pages(Document);
          EXPECT_EQ(heading_at_a_foot(Document), "") << Name << ", after an edit in front";
          const QStringList AfterEdit = test::page_rule_state(Document);
          clear_computed_layout(Document);
          lay_out_pages_and_rows(Document);
          EXPECT_EQ(AfterEdit, test::page_rule_state(Document)) << Name << ", after an edit in front";
        }
      }
    }
  }
  EXPECT_GT(AtAFoot, 100) << "many headings end a page, as the text stands";
}

// The first block behind Heading that holds a picture.
QTextBlock picture_behind(const QTextBlock& Heading) {
  for (QTextBlock Block = Heading.next(); Block.isValid(); Block = Block.next())
    for (auto It = Block.begin(); !It.atEnd(); ++It)
      if (It.fragment().charFormat().isImageFormat()) return Block;
  return {};
}

// Generated proposals (page-rule fuzz inputs, as hex digits) with a heading right over a lone
// picture, lines only the editor shows between them at most, that ended its page alone once the
// edits were laid out: the run of headings and banners it closes, under other text on its page,
// does not share a page with the picture even with the picture at the size the picture rule gives
// it under them where a break opens a page for them, and the last of them does. The first of the
// run that does goes on with the picture, as over any other text, and the pages after the edits
// are those of a whole pass.
TEST(PageRules, AHeadingOverAPictureItsRunSharesNoPageWithGoesOnWithIt) {
  namespace input = test::page_rule_input;
  const struct {
    const char* Name;
    const char* Hex;
    const char* Heading;
  } Cases[] = {
      {"headings and a banner under prose over a picture as tall as a page",
       "66a8400f008e03a501da077b000d0cf902bd0a70031a0318031e031607d701e6031a0312050036a6061aa502b2ab01991807d119059d26",
       "Section 6 "},
      {"two headings under prose over a guide line and a picture sized to fit under the last",
       "66804c2320110d000769209a01d8029b28340a3303170176029c0c870af8062c00970c58330e06c30317030e031b0d00009c023e030e"
       "030b0318079f30690107231f1046030e0d000b423301030714f70470a80654c908612a",
       "Section 10 outcomes schools"},
      {"three headings under a table over a guide line and a picture",
       "ccb94b0d308b31483ca733043311331e3698331f31b6329d32f43c333a60362600014b77",
       "Section 10 outcomes schools partners access workers district"},
      {"three headings over a guide line and a picture",
       "9ba788130033010e02d93ce51305131e06c6080030100ce40a0a0307030e23750310277300e5031200f50cd405016df8002725098314066c"
       "ec098aee099602",
       "water budget"},
  };
  for (const auto& C : Cases) {
    const std::unique_ptr<input::Built> Made = input::edited_proposal(C.Hex, input::OFFICE_FAMILIES);
    QTextDocument& Document = *Made->Document;
    QTextBlock Heading = Document.begin();
    while (Heading.isValid() && (Heading.blockFormat().headingLevel() == 0 || Heading.text() != QLatin1String(C.Heading)))
      Heading = Heading.next();
    ASSERT_TRUE(Heading.isValid()) << C.Name;
    const QTextBlock Picture = picture_behind(Heading);
    ASSERT_TRUE(Picture.isValid()) << C.Name;
    const double PageHeight = Document.pageSize().height();
    EXPECT_EQ(page_index_at(first_line_top(Document, Heading), PageHeight),
              page_index_at(first_line_top(Document, Picture), PageHeight))
        << C.Name;
    const QStringList AfterEdits = test::page_rule_state(Document);
    clear_computed_layout(Document);
    lay_out_pages_and_rows(Document);
    EXPECT_EQ(AfterEdits, test::page_rule_state(Document)) << C.Name;
  }
}


// What is wrong with Heading, a heading whose paragraph holds a picture, as Document is laid
// out: its lines not all on one page; the picture's line past the foot of its page's text; the
// heading's words on a line of their own as tall as the picture beside the words' own height;
// or the picture made smaller than its size in the text column where the room under the
// heading's words on a page holds more. Empty when it stands as a reader expects.
std::string heading_and_picture_fault(const QTextDocument& Document, const QTextBlock& Heading) {
  const double PageHeight = Document.pageSize().height();
  const detail::PageBand Band = detail::page_band(Document);
  const double TextHeight = Band.Height - Band.Top - Band.Bottom;
  const QTextLayout& Lines = *Heading.layout();
  const double Top = Document.documentLayout()->blockBoundingRect(Heading).top();
  const QTextLine First = Lines.lineAt(0);
  const QTextLine Last = Lines.lineAt(Lines.lineCount() - 1);
  const int Page = page_index_at(Top + First.y(), PageHeight);
  const int LastPage = page_index_at(Top + Last.y(), PageHeight);
  if (LastPage != Page)
    return "the heading on page " + std::to_string(Page) + ", its picture on page " + std::to_string(LastPage);
  const double Foot = (Page + 1) * as_laid_out(PageHeight) - Band.Bottom;
  if (Top + Last.y() + Last.height() > Foot + 0.5)
    return "the picture's line runs " + std::to_string(Top + Last.y() + Last.height() - Foot) + " px past the foot";
  // The heading's words above the picture's line, as tall as their fonts make them.
  const QFontMetricsF Words(Heading.begin().fragment().charFormat().font());
  double Above = 0;
  for (int Line = 0; Line + 1 < Lines.lineCount(); ++Line) {
    if (Lines.lineAt(Line).height() > 2 * Words.height())
      return "the heading's line " + std::to_string(Line) + " is " + std::to_string(Lines.lineAt(Line).height()) +
             " px tall";
    Above += Heading.blockFormat().lineHeight(Lines.lineAt(Line).height(), 1.0);
  }
  const double Margin = std::max(Heading.blockFormat().topMargin(), Heading.previous().blockFormat().bottomMargin());
  const double Room = TextHeight - Margin - Above - 2 * Words.height();
  const double Column = Document.pageSize().width() - Document.rootFrame()->frameFormat().leftMargin() -
                        Document.rootFrame()->frameFormat().rightMargin();
  double InColumn = 0;
  for (auto It = Heading.begin(); !It.atEnd(); ++It)
    if (const QTextCharFormat Format = It.fragment().charFormat(); Format.isImageFormat())
      InColumn = Format.toImageFormat().height() * std::min(1.0, Column / Format.toImageFormat().width());
  if (Last.height() < std::min(Room, InColumn - 1))
    return "the picture's line is " + std::to_string(Last.height()) + " px tall, where " +
           std::to_string(std::min(Room, InColumn)) + " px fit";
  return {};
}

// The first heading of Document whose paragraph holds a picture.
QTextBlock heading_with_a_picture(const QTextDocument& Document) {
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next())
    if (Block.blockFormat().headingLevel() > 0 && Block.text().contains(QChar(0xFFFC))) return Block;
  return {};
}

// A picture joined into a heading's paragraph by an edit, taller than a page's text: on the
// heading's line beside its words, or too wide for that and under them. It stands whole on one
// page with the heading's words, opened by the heading where they do not fit in the rest of the
// page they start on; the words keep a line of their own height, and the picture is made no
// smaller than the page's text leaves it under them. Generated proposals (page-rule fuzz inputs, as
// hex digits) after their edits, as the walk after each edit leaves them; and a heading's paragraph
// with a picture at 100 and 138 % line height on A4 and US Letter, under prose of so many lines,
// behind a writer's break or not (the rounds over stretches side by side), laid out whole and after
// a paragraph added in front. The pages are those of a pass over the whole text, and the picture's
// own size stays in the text and what is stored.
TEST(PageRules, APictureJoinedIntoAHeadingStandsWholeOnOnePageWithTheHeading) {
  namespace input = test::page_rule_input;
  const struct {
    const char* Name;
    const char* Hex;
  } Inputs[] = {
      {"s00041, a heading of two lines over a picture on the small sheet",
       "66b1002600b803140301065f09e90ad006b6031f00920a5e03150112125a027b0c17064a010202fc02670399031e01280318036a031c03"
       "090112237101b53241026b0d00012b031e030b030b002a0157026c0407a8b9018e2f06889708538309a8a6"},
      {"s01371, under a heading at the top of its page",
       "667e4f1630df31bb3a9d36fa031f334237c5305a317933123d0031a3303731a8320736583b44371630523103331133123328050924d800"
       "28c0047da104927802320a080a62"},
      {"s00374, under prose that ends its page",
       "666c450b10d819d21358134c13161319130d104a03091a77131a3ac60607943506e1bf004a4109428f0390fd03bb0608a877"},
      {"s02999, a heading at 138 % under a banner", "54218305370d206d3ad836983650331b0108787508d6a5"},
  };
  for (const auto& C : Inputs) {
    const std::unique_ptr<input::Built> Made = input::edited_proposal(C.Hex, input::OFFICE_FAMILIES);
    QTextDocument& Document = *Made->Document;
    const QTextBlock Heading = heading_with_a_picture(Document);
    ASSERT_TRUE(Heading.isValid()) << C.Name;
    EXPECT_EQ(heading_and_picture_fault(Document, Heading), "") << C.Name;
    const QStringList AfterEdits = test::page_rule_state(Document);
    clear_computed_layout(Document);
    lay_out_pages_and_rows(Document);
    EXPECT_EQ(AfterEdits, test::page_rule_state(Document)) << C.Name;
  }
  const struct {
    const char* Name;
    QSizeF Size;
  } Papers[] = {{"A4", {793.7, 1122.5}}, {"US Letter", {816, 1056}}};
  const struct {
    const char* Name;
    int Width;
  } Pictures[] = {{"under the words", 900}, {"beside the words", 90}};
  constexpr int HEIGHT = 1500;
  for (const auto& Paper : Papers) {
    for (const int LineHeight : {100, 138}) {
      for (const auto& Picture : Pictures) {
        for (const bool BehindABreak : {false, true}) {
          for (const int Lead : {0, 20, 44}) {
            const std::string Name = std::string(Paper.Name) + ", " + std::to_string(LineHeight) + " %, " +
                                     Picture.Name + (BehindABreak ? ", behind a writer's break, " : ", ") +
                                     std::to_string(Lead) + " lines in front";
            QString Html = BehindABreak ? QStringLiteral("<p style='page-break-after:always'>Cover of the proposal.</p>")
                                        : QString();
            for (int Line = 0; Line < Lead; ++Line) Html += QStringLiteral("<p>Line %1 of the proposal.</p>").arg(Line);
            const QString Tag = QStringLiteral("<img src='chart.png' width='%1' height='%2'/>").arg(Picture.Width).arg(HEIGHT);
            Html += QStringLiteral("<h2 style='line-height:%1%'>Water points by district%2</h2>").arg(LineHeight).arg(Tag);
            Html += QStringLiteral("<p>Words behind the picture.</p><h2>Budget</h2><p>Words of the budget.</p>");
            QTextDocument Document;
            Document.setDocumentMargin(0);
            Document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
            Document.setHtml(Html);
            QTextFrameFormat Root = Document.rootFrame()->frameFormat();
            Root.setMargin(96);
            Document.rootFrame()->setFrameFormat(Root);
            Document.setPageSize(Paper.Size);
            PageRuleTracker Tracker;
            Tracker.lay_out_pages(Document);
            QTextBlock Heading = heading_with_a_picture(Document);
            ASSERT_TRUE(Heading.isValid()) << Name;
            ASSERT_EQ(Heading.layout()->lineCount(), Picture.Width > 100 ? 2 : 1) << Name;
            EXPECT_EQ(heading_and_picture_fault(Document, Heading), "") << Name;
            // A paragraph added in front, laid out after the edit.
            QTextCursor Cursor(&Document);
            Cursor.setPosition(BehindABreak ? Document.begin().next().position() : 0);
            Cursor.insertText(QStringLiteral("Title of the proposal, in words enough for a line of their own on the page."));
            Cursor.insertBlock();
            Tracker.lay_out_pages(Document);
            Heading = heading_with_a_picture(Document);
            EXPECT_EQ(heading_and_picture_fault(Document, Heading), "") << Name << ", after an edit in front";
            const QStringList AfterEdit = test::page_rule_state(Document);
            clear_computed_layout(Document);
            lay_out_pages_and_rows(Document);
            EXPECT_EQ(AfterEdit, test::page_rule_state(Document)) << Name << ", after an edit in front";
            QTextCursor Read(&Document);
            Read.setPosition(Heading.position() + int(Heading.text().indexOf(QChar(0xFFFC))) + 1);
            EXPECT_EQ(Read.charFormat().toImageFormat().height(), HEIGHT) << Name;
            EXPECT_TRUE(stored_html::write(Document).contains(
                QStringLiteral("width=\"%1\" height=\"%2\"").arg(Picture.Width).arg(HEIGHT)))
                << Name;
          }
        }
      }
    }
  }
}

// A cover the writer breaks a page after, then headings of the levels Levels gives (a digit each),
// of Words words after their number, over a lone picture as tall as a page's text, and a
// paragraph behind it.
void write_headings_over_a_picture(QTextDocument& Document, const std::string& Levels, int Words) {
  Document.setDocumentMargin(0);
  Document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  QImage Image(40, 60, QImage::Format_RGB32);
  Image.fill(Qt::blue);
  Document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("chart.png")), Image);
  QString Html = QStringLiteral("<p style='page-break-after:always'>Cover of the proposal.</p>");
  int Number = 0;
  for (const char Level : Levels)
    Html += QStringLiteral("<h%1>Section %2 %3</h%1>")
                .arg(QChar::fromLatin1(Level))
                .arg(++Number)
                .arg(heading_words(Words));
  Html += QStringLiteral("<p><img src='chart.png' width='260' height='%1'></p>").arg(PAGE_HEIGHT - 10);
  Html += QStringLiteral("<p>The words behind the picture.</p>");
  Document.setHtml(Html);
  Document.setPageSize(QSizeF(PAGE_WIDTH, PAGE_HEIGHT));
}

// A run of headings that opens its page over a lone picture it shares no page with, even at the
// size the picture rule gives it there: where the run's last section (from its last heading of no
// lower rank than the heading in front of it) shares a page with the picture at the rule's size,
// that section goes on with the picture, and the heading left at the foot ends a section with
// nothing printed under it, not the picture's own. A sub-heading is not parted from the heading
// over it, and no heading is left alone on its page: there the run stays whole over the picture,
// as any other split would only leave another of its headings at the foot. So on the walk after
// an edit in front as in a whole pass.
TEST(PageRules, ARunOfHeadingsOpeningItsPageSendsItsLastSectionOnWithAPicture) {
  const struct {
    const char* Name;
    std::string Levels;
    int Words;           // of each heading: the run leaves too little room for the picture
    int WithThePicture;  // the first heading, counted from 1, on the picture's page; 0 for none
  } Cases[] = {
      {"a heading of a section under an empty sub-section", "1232", 8, 4},
      {"a heading and its sub-heading under an empty section", "1223", 8, 3},
      {"two headings of sections under a heading", "122", 12, 3},
      {"a sub-heading under its heading", "123", 12, 0},
      {"a heading under one other", "22", 12, 0},
  };
  for (const auto& C : Cases) {
    QTextDocument Document;
    write_headings_over_a_picture(Document, C.Levels, C.Words);
    // The first heading, counted from 1, on the picture's page; 0 for none.
    const auto first_with_the_picture = [&Document] {
      const QTextBlock Picture = picture_behind(Document.begin());
      const int PicturePage = page_at(first_line_top(Document, Picture));
      int Heading = 0;
      for (QTextBlock Block = Document.begin(); Block.isValid() && Block != Picture; Block = Block.next()) {
        if (Block.blockFormat().headingLevel() == 0) continue;
        ++Heading;
        if (page_at(first_line_top(Document, Block)) == PicturePage) return Heading;
      }
      return 0;
    };
    ASSERT_TRUE(picture_behind(Document.begin()).isValid()) << C.Name;
    PageRuleTracker Tracker;
    Tracker.lay_out_pages(Document);
    EXPECT_EQ(first_with_the_picture(), C.WithThePicture) << C.Name;
    // The run opens the page the writer's break opens.
    EXPECT_EQ(page_at(first_line_top(Document, Document.begin().next())), 1) << C.Name;
    QTextCursor Cursor(&Document);
    Cursor.insertText(QStringLiteral("Title "));
    Tracker.lay_out_pages(Document);
    EXPECT_EQ(first_with_the_picture(), C.WithThePicture) << C.Name << ", after an edit in front";
    const QStringList AfterEdit = test::page_rule_state(Document);
    clear_computed_layout(Document);
    lay_out_pages_and_rows(Document);
    EXPECT_EQ(AfterEdit, test::page_rule_state(Document)) << C.Name << ", after an edit in front";
  }
}

// The sweep's heading check reads a heading against the next block that prints, as the rules keep
// it: a line only the editor shows between a heading and its text (an empty paragraph, a
// template's guide line, a generated text's banner) stays on the heading's page while the text
// opens the next one, and the heading is counted alone at the foot, which a reading of the next
// block misses. A break of the writer's behind the heading is counted and marked; where all share
// a page nothing is counted.
TEST(KeepWithNext, TheHeadingCheckReadsAHeadingAgainstTheNextBlockThatPrints) {
  const QString Words = QStringLiteral("The words of the section, which belong with the heading above them. ").repeated(4);
  enum class Behind { Text, Table, TextBehindTheWritersBreak };
  const struct {
    const char* Name;
    QString Between;
    Behind Kept;
  } Cases[] = {
      {"an empty paragraph", QString(), Behind::Text},
      {"a paragraph of a zero-width space", QString(QChar(0x200B)), Behind::Text},
      {"a paragraph of spaces", QStringLiteral("   "), Behind::Text},
      {"a template's guide line", proposal_text_format::TEMPLATE_GUIDE_PREFIX() + QStringLiteral(": the outcomes"),
       Behind::Text},
      {"a generated text's banner", proposal_text_format::AI_BANNER_PREFIX() + QStringLiteral(" the text below"),
       Behind::Text},
      {"a guide line over a table", proposal_text_format::TEMPLATE_GUIDE_PREFIX() + QStringLiteral(": the plan"),
       Behind::Table},
      {"an empty paragraph over a writer's break", QString(), Behind::TextBehindTheWritersBreak},
  };
  for (const auto& C : Cases) {
    // Lead, the heading's top margin, pushes it down its page: the heading and the line between on the first page,
    // the first line of what follows on the next (or, with Lead 0, on the first page too).
    const auto write = [&](QTextDocument& Document, int Lead) {
      Document.setDocumentMargin(0);
      Document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
      QTextCursor Cursor(&Document);
      QTextBlockFormat Plain;
      Plain.setBottomMargin(4);
      Cursor.setBlockFormat(Plain);
      Cursor.insertText(QStringLiteral("The summary."));
      QTextBlockFormat Heading = Plain;
      Heading.setHeadingLevel(2);
      Heading.setTopMargin(Lead);
      Cursor.insertBlock(Heading);
      Cursor.insertText(QStringLiteral("Section 2 outcomes"));
      Cursor.insertBlock(Plain);
      Cursor.insertText(C.Between);
      if (C.Kept == Behind::Table) {
        Cursor.insertTable(2, 2);
        Cursor.insertText(QStringLiteral("Activity"));
      } else {
        QTextBlockFormat Text = Plain;
        if (C.Kept == Behind::TextBehindTheWritersBreak) Text.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        Cursor.insertBlock(Text);
        Cursor.insertText(Words);
      }
      Document.setPageSize(QSizeF(PAGE_WIDTH, PAGE_HEIGHT));
      Document.pageCount();
    };
    const auto page_of = [](const QTextDocument& Document, int Block) {
      return page_at(first_line_top(Document, Document.findBlockByNumber(Block)));
    };
    int Lead = -1;
    for (int Tried = 0; Tried < int(PAGE_HEIGHT) && Lead < 0; ++Tried) {
      QTextDocument Document;
      write(Document, Tried);
      if (page_of(Document, 1) == 0 && page_of(Document, 2) == 0 && page_of(Document, 3) == 1) Lead = Tried;
    }
    ASSERT_GE(Lead, 0) << C.Name;
    QTextDocument Document;
    write(Document, Lead);
    // The block right behind the heading shares its page: read against it, the heading is not alone.
    ASSERT_EQ(page_of(Document, 2), page_of(Document, 1)) << C.Name;
    const QStringList Alone = test::headings_left_alone(Document, PAGE_HEIGHT);
    EXPECT_EQ(Alone.size(), 1) << C.Name;
    if (Alone.size() != 1) continue;
    EXPECT_TRUE(Alone.front().startsWith(QStringLiteral("Section 2 outcomes ends page 0"))) << C.Name;
    EXPECT_EQ(Alone.front().endsWith(test::WRITERS_BREAK_BEHIND), C.Kept == Behind::TextBehindTheWritersBreak)
        << C.Name;
    if (C.Kept != Behind::TextBehindTheWritersBreak) {
      QTextDocument Together;
      write(Together, 0);
      ASSERT_EQ(page_of(Together, 3), 0) << C.Name;
      EXPECT_EQ(test::headings_left_alone(Together, PAGE_HEIGHT), QStringList()) << C.Name << ", on one page";
    }
  }
}

// A run of Count headings, their levels from Levels over and over ("2": all of one level, "23": a
// heading and its sub-heading), a paragraph that prints nothing between each (an empty one, or a
// line only the editor shows), behind the writer's break of a cover, under a paragraph of text or
// opening the document (InFront: 'W', 'T' or 0), with a paragraph of text behind it or nothing
// (WithText).
struct RunOfHeadings {
  char InFront = 0;
  int Count = 0;
  std::string Levels = "2";
  bool EditorOnly = false;
  bool WithText = true;
};

const QString RUN_TEXT = QStringLiteral("The words of the section, which belong with the heading above them. ");

void write_run_of_headings(QTextDocument& Document, const RunOfHeadings& Run) {
  const QString Text = QStringLiteral("<p style='margin-bottom:8pt'>%1</p>").arg(RUN_TEXT.repeated(4));
  QString Html;
  if (Run.InFront == 'W') Html += QStringLiteral("<p style='page-break-after:always'>Cover of the proposal.</p>");
  if (Run.InFront == 'T') Html += Text;
  for (int Heading = 0; Heading < Run.Count; ++Heading) {
    Html += QStringLiteral("<h%1 style='margin-top:16pt; margin-bottom:6pt'>Section %2</h%1>")
                .arg(QChar::fromLatin1(Run.Levels[std::size_t(Heading) % Run.Levels.size()]))
                .arg(Heading + 1);
    Html += Run.EditorOnly ? QStringLiteral("<p>%1: what the section tells.</p>").arg(proposal_text_format::TEMPLATE_GUIDE_PREFIX())
                           : QStringLiteral("<p></p>");
  }
  if (Run.WithText) Html += Text;
  Document.setDocumentMargin(0);
  Document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  Document.setHtml(Html);
  Document.setPageSize(QSizeF(PAGE_WIDTH, PAGE_HEIGHT));
}

// The run's headings in Document, and last, where there is one, the paragraph of text behind it.
std::vector<QTextBlock> run_blocks(const QTextDocument& Document) {
  std::vector<QTextBlock> Blocks;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next())
    if (Block.blockFormat().headingLevel() > 0 ||
        (!Blocks.empty() && Block.text().startsWith(RUN_TEXT.left(20))))
      Blocks.push_back(Block);
  return Blocks;
}

std::vector<int> pages_of(const QTextDocument& Document, const std::vector<QTextBlock>& Blocks) {
  std::vector<int> Pages;
  for (const QTextBlock& Block : Blocks) Pages.push_back(page_at(first_line_top(Document, Block)));
  return Pages;
}

// What is wrong with the pages of the run of headings in Document as the page rules laid it out:
// a run that shares a page with the first line of its text (its last heading, with no text
// behind) where a break before its first heading opens one stands on one page; a longer run gets
// no break of the rules but before its last section (the last heading of no lower level than the
// one in front, and the headings under it), which goes on with its text, so that the run fills
// its pages as the text stands. Empty when nothing is.
std::string run_of_headings_fault(QTextDocument& Document, bool WithText) {
  Document.pageCount();
  const std::vector<QTextBlock> Blocks = run_blocks(Document);
  const std::vector<int> Pages = pages_of(Document, Blocks);
  if (Blocks.size() < 2) return "no run";
  const std::size_t Headings = WithText ? Blocks.size() - 1 : Blocks.size();
  const auto listed = [&] {
    std::string Said;
    for (const int Page : Pages) Said += (Said.empty() ? "" : " ") + std::to_string(Page);
    return " (the run's pages " + Said + ")";
  };
  const auto is_broken = [](const QTextBlock& Block) {
    return Block.blockFormat().hasProperty(COMPUTED_PAGE_BREAK_PROPERTY);
  };
  // Whether the run shares a page where a break before its first heading opens one.
  const std::unique_ptr<QTextDocument> Opened(document_clone::clone_document(Document));
  Opened->setDocumentMargin(Document.documentMargin());
  Opened->setDefaultFont(Document.defaultFont());
  Opened->setPageSize(Document.pageSize());
  clear_computed_layout(*Opened);
  const QTextBlock First = Opened->findBlock(Blocks.front().position());
  QTextBlockFormat Format = First.blockFormat();
  Format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  QTextCursor(First).setBlockFormat(Format);
  const std::vector<int> OnOnePage = pages_of(*Opened, run_blocks(*Opened));
  if (OnOnePage.front() == OnOnePage.back()) {
    for (std::size_t At = 0; At < Blocks.size(); ++At)
      if (Pages[At] != Pages.back()) return Blocks[At].text().toStdString() + " apart from the run" + listed();
    return {};
  }
  // The last section: from the last heading of no lower level than the one in front.
  std::size_t LastSection = Headings - 1;
  while (LastSection > 0 &&
         Blocks[LastSection].blockFormat().headingLevel() > Blocks[LastSection - 1].blockFormat().headingLevel())
    --LastSection;
  for (std::size_t At = 0; At < Headings; ++At)
    if (is_broken(Blocks[At]) && !(WithText && At == LastSection))
      return "a break before " + Blocks[At].text().toStdString() + listed();
  if (WithText)
    for (std::size_t At = LastSection; At < Headings; ++At)
      if (Pages[At] != Pages.back()) return Blocks[At].text().toStdString() + " apart from the text" + listed();
  return {};
}

// The headings of a run that open their page alone, the next heading of the run sent on to a later
// page by a break of the rules: one heading a page, where the rules sent on the rest.
QStringList run_headings_alone_on_their_page(const QTextDocument& Document) {
  const auto prints = [](const QTextBlock& Block) { return detail::prints({Block, nullptr}); };
  const double PageHeight = Document.pageSize().height();
  const auto page_of = [&](const QTextBlock& Block) { return page_index_at(first_line_top(Document, Block), PageHeight); };
  QStringList Alone;
  QTextBlock InFront;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    if (!prints(Block)) continue;
    if (test::is_run_heading(Document, Block) && (!InFront.isValid() || page_of(InFront) < page_of(Block))) {
      QTextBlock Next = Block.next();
      while (Next.isValid() && !prints(Next)) Next = Next.next();
      if (test::is_run_heading(Document, Next) && page_of(Next) > page_of(Block) &&
          Next.blockFormat().hasProperty(COMPUTED_PAGE_BREAK_PROPERTY))
        Alone << QStringLiteral("%1 alone on page %2").arg(Block.text()).arg(page_of(Block));
    }
    InFront = Block;
  }
  return Alone;
}

// A run of headings longer than a page, with nothing printed between them, fills its pages: only
// its last section goes on with the text behind it, where that text would open the next page,
// and no page holds one heading of the run alone. A run that shares a page with its text goes on
// whole with it. Whether the run follows a writer's break, text on its page or nothing, is one,
// one and a half, two or three pages long, with text behind it or none, its headings of one level
// or a heading and its sub-heading by turns. So in a whole pass and on the walk after an edit in
// front, which leave the pages of a whole pass.
TEST(KeepWithNext, ARunOfHeadingsLongerThanAPageFillsItsPages) {
  // The headings a page holds as the layout stands without the page rules.
  int PerPage = 0;
  {
    QTextDocument Document;
    write_run_of_headings(Document, {0, 100, "2", false, false});
    const std::vector<int> Pages = pages_of(Document, run_blocks(Document));
    PerPage = int(std::count(Pages.begin(), Pages.end(), 0));
  }
  ASSERT_GT(PerPage, 3);
  int Faults = 0;
  for (const char InFront : {'W', 'T', char(0)}) {
    for (const int Count : {PerPage / 2, PerPage - 1, PerPage, PerPage + PerPage / 2, 2 * PerPage, 3 * PerPage - 1, 3 * PerPage}) {
      for (const char* Levels : {"2", "23"}) {
        for (const bool EditorOnly : {false, true}) {
          for (const bool WithText : {true, false}) {
            const RunOfHeadings Run{InFront, Count, Levels, EditorOnly, WithText};
            const std::string Name = std::string(InFront == 'W' ? "behind a writer's break, " : InFront == 'T' ? "under text, " : "") +
                                     std::to_string(Count) + " headings of levels " + Levels + ", " +
                                     std::to_string(PerPage) + " a page, " + (EditorOnly ? "editor-only lines" : "empty paragraphs") +
                                     " between" + (WithText ? ", text behind" : "");
            QTextDocument Document;
            write_run_of_headings(Document, Run);
            PageRuleTracker Tracker;
            Tracker.lay_out_pages(Document);
            const std::string Fault = run_of_headings_fault(Document, WithText);
            Faults += Fault.empty() ? 0 : 1;
            EXPECT_EQ(Fault, "") << Name;
            EXPECT_EQ(run_headings_alone_on_their_page(Document).join(QStringLiteral("; ")).toStdString(), "") << Name;
            QTextCursor Cursor(&Document);
            Cursor.insertText(QStringLiteral("Title of the proposal, in words enough for a line of their own on the page. "));
            Tracker.lay_out_pages(Document);
            EXPECT_EQ(run_of_headings_fault(Document, WithText), "") << Name << ", after an edit in front";
            EXPECT_EQ(run_headings_alone_on_their_page(Document).join(QStringLiteral("; ")).toStdString(), "")
                << Name << ", after an edit in front";
            const QStringList AfterEdit = test::page_rule_state(Document);
            clear_computed_layout(Document);
            lay_out_pages_and_rows(Document);
            EXPECT_EQ(AfterEdit, test::page_rule_state(Document)) << Name << ", after an edit in front";
          }
        }
      }
    }
  }
  EXPECT_EQ(Faults, 0);
}

// Generated proposals (page-rule fuzz inputs, as hex digits) with a heading over a banner or a
// long table, where a rule that let every run of headings under text on its page fill its pages
// left the heading alone at the page's foot; and ones that end in a run of headings longer than a
// page under a banner and a long table, which the rules paged one heading a page. After the edits
// no heading stands alone at a page's foot (a heading ending a page of a run longer than a page
// is not alone), no heading of a run stands alone on its page, and the pages are those of a whole
// pass.
TEST(PageRules, HeadingsOverBannersAndLongTablesStayWithThemWhileALongRunFillsItsPages) {
  namespace input = test::page_rule_input;
  const struct {
    const char* Name;
    const char* Hex;
  } Cases[] = {
      {"a heading over a banner among sections",
       "664f8a1f20a62306230d230e2375235a230821be230d231a270b207833a8231923092318271d21fb230c2952206e031a231b29142349231223"
       "172003230e27fb104d2127030652ff06d6f004e97a02f9a9"},
      {"headings over long tables among sections",
       "94074b1e373b316b329532012c6e3303315137a6306531c13318331733123339330f10a4113f330226983311008731f2032f320d331302b3"
       "331d37a3303831b7320404042c9406737302003404e34e0072f5"},
      {"headings over banners and tables among sections",
       "66ab012511b01c5316e5176111c311b111bb130129d7174111821306130c130d16e81308130517041101328a1c9f1b73130a331813732769"
       "106f01b9121b16f93b611305101b1106234a130e171e10800309624004b56509d77301b329"},
      {"headings over long tables behind pictures",
       "1a190f25372b31fa32a332733c06331833013d00376c30913c93331933003305331b0348395d31fc32db3c053309331332bf37343116329d"
       "3cbc3397305b3c7f330b334e330a330d379f01033c6f3312070407c601306004881d07295002a57104520202a81f09c25c"},
      {"headings over banners behind a writer's break",
       "4d99c22427dd21713319230b228b23a71d0027c9202e2306238133b70335231d230f07d220f7214722ee21b92312231b203423ac0d002168"
       "2312279b10682303231a230e2306294421d722cc2304060717c007b60f007ab3076544037f5201af0007d3f5"},
      {"a run of headings behind a banner over a long table",
       "4b8c494690e0d6d4c26dd5d005a4de036074c3fb8a58bf0c817247f48d9ec81e1ec360da"},
      {"a run of headings behind a heading over a table that fits a page",
       "a38c799ef53236f5434a02c3666d82e51a304ad74f572160154e98e4e2bb997b529be8f7df"},
      {"a run of headings behind a long table behind a long table", "8f80ee6628662866"},
      {"a run of headings behind a long table sent on by its spaces", "8f80ec3cd82dc8e73b"},
  };
  for (const auto& C : Cases) {
    const std::unique_ptr<input::Built> Made = input::edited_proposal(C.Hex, input::OFFICE_FAMILIES);
    QTextDocument& Document = *Made->Document;
    const double PageHeight = Document.pageSize().height();
    // A heading with a break of the writer's behind it stays where the writer put it.
    QStringList Alone = test::headings_left_alone(Document, PageHeight);
    Alone.removeIf([](const QString& Line) { return Line.endsWith(test::WRITERS_BREAK_BEHIND); });
    EXPECT_EQ(Alone.join(QStringLiteral("; ")).toStdString(), "") << C.Name;
    EXPECT_EQ(run_headings_alone_on_their_page(Document).join(QStringLiteral("; ")).toStdString(), "") << C.Name;
    const QStringList AfterEdits = test::page_rule_state(Document);
    clear_computed_layout(Document);
    lay_out_pages_and_rows(Document);
    EXPECT_EQ(AfterEdits, test::page_rule_state(Document)) << C.Name;
  }
}

}  // namespace
}  // namespace qz::print_layout

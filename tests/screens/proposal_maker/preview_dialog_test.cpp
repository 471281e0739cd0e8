#include "screens/proposal_maker/editor.h"
#include "screens/proposal_maker/preview_dialog.h"
#include "services/template_document.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTextDocument>

namespace qz {
namespace {

QString u8(const char* Text) { return QString::fromUtf8(Text); }

TEST(PreviewSizingTest, FirstSizeAndTheA4Match) {
  EXPECT_EQ(preview::sheet_width_px(), 794);
  struct Case {
    int Chrome, WindowHeight, ScreenWidth;
    QSize Size;
  } Cases[] = {
      {20, 0, 0, {814, 600}},        // no visible parent
      {20, 1000, 1920, {814, 800}},  // 80 % of the window
      {20, 450, 1920, {814, 400}},   // never below the minimum height
      {20, 1001, 1920, {814, 800}},  // cut toward zero
      {20, 1000, 700, {668, 800}},   // the screen's width less 32
      {20, 1000, 400, {480, 800}},   // never below the minimum width
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(preview::first_size(C.Chrome, C.WindowHeight, C.ScreenWidth), C.Size) << C.WindowHeight << " " << C.ScreenWidth;
  }
  struct Match {
    int Dialog, Viewport, Screen, Width;
  } Matches[] = {
      {814, 794, 1920, 814},  // already one sheet wide
      {814, 770, 1920, 838},
      {814, 820, 0, 788},     // no screen: no limit
      {668, 648, 700, 668},   // the widened dialog would not fit
      {500, 200, 0, 1094},
      {485, 800, 1920, 485},  // would fall below the minimum width
  };
  for (const Match& M : Matches) EXPECT_EQ(preview::matched_width(M.Dialog, M.Viewport, M.Screen), M.Width) << M.Viewport;
}

TEST(PreviewDialogTest, ShowsACopyAndLeavesTheWritersDocumentAlone) {
  QTextDocument Source;
  Source.setHtml(u8("<h1>Contents</h1>") + template_document::contents_table_html({u8("Aims")}) +
                 u8("<h1>Aims</h1><p>Text.</p>"));
  Source.setModified(true);
  const QString Before = Source.toHtml();
  const int UndoSteps = Source.availableUndoSteps();
  Proposal Record;
  Record.ThemeName = u8("No such theme");
  {
    PreviewDialog Dialog(Record, Source);
    EXPECT_EQ(Dialog.windowTitle(), u8("\U0001F441 Preview \u00B7 No such theme"));
    EXPECT_NE(Dialog.viewer->document(), &Source);
    EXPECT_TRUE(Dialog.viewer->isReadOnly());
    EXPECT_GE(Dialog.page_count(), 1);
    Dialog.show();
    EXPECT_EQ(Dialog.viewer->document()->defaultFont().family(),
              proposal::lookup_theme(u8("Classic")).BodyFontFamily);
    EXPECT_EQ(Dialog.refresh_contents_numbers(), 0);  // already written on show
    EXPECT_EQ(Dialog.viewer->verticalScrollBar()->value(), 0);
  }
  EXPECT_EQ(Source.toHtml(), Before);
  EXPECT_TRUE(Source.isModified());
  EXPECT_EQ(Source.availableUndoSteps(), UndoSteps);

  QTextDocument Plain;
  Plain.setHtml(u8("<p>No Contents here.</p>"));
  PreviewDialog Quiet(Record, Plain);
  EXPECT_EQ(Quiet.refresh_contents_numbers(), 0);
}

}  // namespace
}  // namespace qz

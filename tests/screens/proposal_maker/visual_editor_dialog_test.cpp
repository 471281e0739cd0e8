/*
 * Drives the visual editor dialog directly, without showing it. A spec goes in through the
 * constructor, the test changes the dialog's widgets or calls its slots, and the outcome is read
 * from spec() for the working state or from result_spec after on_save(). Charts are edited as a
 * table of labels and series, pictures as either a photo or a seeded pattern. The photo choice
 * comes from a prompter installed for the whole process, so the picture test puts it in place
 * before it asks and takes it away at the end.
 */
#include "screens/proposal_maker/dialogs/visual_editor.h"
#include "widgets/feedback.h"
#include "widgets/prompter.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

namespace qz {
namespace {

QString u8(const char* Text) { return QString::fromUtf8(Text); }

VisualSpec donut(const char* Title, QList<QStringList> Rows) {
  VisualSpec Spec;
  Spec.Kind = u8("donut");
  Spec.Title = u8(Title);
  Spec.Rows = std::move(Rows);
  // Starts out marked, so that a test can see whether a save keeps the mark or clears it.
  Spec.IsSample = true;
  return Spec;
}

class PhotoPrompter : public Prompter {
 public:
  // Empty until a test sets it, which the dialog takes as a cancelled choice.
  QString Path;
  QString get_open_file_name(QWidget*, const QString&, const QString&, const QString&) override { return Path; }
};

TEST(VisualEditorDialogTest, AnUnchangedSaveKeepsTheSampleMarkAndAnEditClearsIt) {
  struct Case {
    const char* What;
    VisualSpec Spec;
    std::function<void(VisualEditorDialog&)> Edit;
    bool IsSample;
  } Cases[] = {
      {"tidy record", donut("Reach", {{u8("Staff"), u8("10")}}), [](VisualEditorDialog&) {}, true},
      // Stored with a padded title, a short row and a blank row: the same chart once shaped.
      {"untidy record", donut(" Reach ", {{u8("Staff")}, {u8(" "), u8("")}, {u8(" Rent "), u8("5")}}),
       [](VisualEditorDialog&) {}, true},
      {"edited cell", donut(" Reach ", {{u8("Staff")}}),
       [](VisualEditorDialog& D) { D.table->item(0, 1)->setText(u8("12")); }, false},
      {"edited title", donut("Reach", {{u8("Staff"), u8("10")}}),
       [](VisualEditorDialog& D) { D.title_field->setText(u8("Budget")); }, false},
  };
  for (Case& C : Cases) {
    const VisualSpec Opened = C.Spec;
    VisualEditorDialog Dialog(C.Spec);
    EXPECT_EQ(Dialog.windowTitle(), u8("Edit budget breakdown"));
    C.Edit(Dialog);
    Dialog.on_save();
    ASSERT_TRUE(Dialog.result_spec.has_value()) << C.What;
    EXPECT_EQ(Dialog.result_spec->IsSample, C.IsSample) << C.What;
    EXPECT_EQ(C.Spec, Opened) << C.What;  // the caller's record is never changed
  }
  VisualEditorDialog Tidy(donut("Reach", {{u8("Staff"), u8("10")}}));
  Tidy.on_save();
  EXPECT_EQ(*Tidy.result_spec, donut("Reach", {{u8("Staff"), u8("10")}}));
}

TEST(VisualEditorDialogTest, SeriesAndRowsFollowTheTable) {
  VisualSpec Bar;
  Bar.Kind = u8("bar");
  Bar.Series = {u8("2024"), u8("2025")};
  Bar.Rows = {{u8("Wells"), u8("3"), u8("4")}};
  VisualEditorDialog Dialog(Bar);
  EXPECT_EQ(Dialog.windowTitle(), u8("Edit bar chart"));
  ASSERT_NE(Dialog.series_field, nullptr);
  EXPECT_EQ(Dialog.series_field->text(), u8("2024, 2025"));
  Dialog.on_add_row();
  // Replaces the label "Wells" in the first row; the row just added stays blank.
  Dialog.table->setItem(0, 0, new QTableWidgetItem(u8("  Pumps ")));
  // Split at its commas this gives six parts, three of them blank; the blank ones drop out and the
  // spaces round the names go.
  Dialog.series_field->setText(u8(", 2024 ,, 2025, 2026,"));
  Dialog.on_series_edited();
  EXPECT_EQ(Dialog.spec().Series, (QStringList{u8("2024"), u8("2025"), u8("2026")}));
  // One column for the row labels and one for each of the three series.
  EXPECT_EQ(Dialog.table->columnCount(), 4);
  EXPECT_EQ(Dialog.table->rowCount(), 1);  // the empty added row is gone
  EXPECT_EQ(Dialog.table->item(0, 0)->text(), u8("Pumps"));
  EXPECT_EQ(Dialog.table->item(0, 2)->text(), u8("4"));

  for (int I = 0; I < 20; ++I) Dialog.on_add_row();
  EXPECT_EQ(Dialog.table->rowCount(), visual_editor::MAX_ROWS);
  // With no current cell, on_remove_row has no chosen row to go by and falls back to the last one.
  Dialog.table->setCurrentCell(-1, -1);
  Dialog.on_remove_row();
  EXPECT_EQ(Dialog.table->rowCount(), visual_editor::MAX_ROWS - 1);
  EXPECT_EQ(Dialog.table->item(0, 0)->text(), u8("Pumps"));  // the last row went

  VisualSpec Long = donut("", {});
  for (int I = 0; I < 15; ++I) Long.Rows << QStringList{QString::number(I), u8("1")};
  VisualEditorDialog Many(Long);
  // Rows already stored are shown in full; with fifteen there, asking for another leaves the count
  // as it is.
  EXPECT_EQ(Many.table->rowCount(), 15);
  Many.on_add_row();
  EXPECT_EQ(Many.table->rowCount(), 15);
  EXPECT_EQ(Many.series_field, nullptr);
  VisualSpec Odd;
  Odd.Kind = u8("mystery");
  EXPECT_EQ(VisualEditorDialog(Odd).windowTitle(), u8("Edit visual"));
}

TEST(VisualEditorDialogTest, PicturesSwitchBetweenPhotoAndPattern) {
  auto Ask = std::make_shared<PhotoPrompter>();
  prompter::set_current(Ask);
  VisualSpec Cover;
  Cover.Kind = u8("art_cover");
  Cover.Seed = 7;
  Cover.IsSample = true;
  VisualEditorDialog Dialog(Cover);
  EXPECT_TRUE(Dialog.is_picture());
  EXPECT_FALSE(Dialog.findChildren<Banner*>().isEmpty());
  EXPECT_EQ(Dialog.picture_status->text(), u8("Pattern 7"));
  Dialog.on_choose_photo();  // cancelled
  EXPECT_EQ(Dialog.spec().Kind, u8("art_cover"));
  Ask->Path = u8("/photos/well.jpg");
  Dialog.on_choose_photo();
  EXPECT_EQ(Dialog.spec().Kind, u8("photo"));
  EXPECT_EQ(Dialog.picture_status->text(), u8("Photo: /photos/well.jpg"));
  Dialog.on_new_pattern();
  EXPECT_EQ(Dialog.spec().Kind, u8("art_cover"));
  EXPECT_EQ(Dialog.spec().PhotoPath, QString());
  // The new seed follows from the old one and not from chance, so the text can be compared
  // exactly.
  EXPECT_EQ(Dialog.picture_status->text(), u8("Pattern 7926"));
  Dialog.on_save();
  // Going to a photo and back to a pattern has not cleared the mark.
  EXPECT_TRUE(Dialog.result_spec->IsSample);

  VisualEditorDialog Cancelled(Cover);
  // The prompter still holds the path, so a photo is chosen here, and reject() must drop it.
  Cancelled.on_choose_photo();
  Cancelled.reject();
  EXPECT_FALSE(Cancelled.result_spec.has_value());
  prompter::set_current(nullptr);
}

}  // namespace
}  // namespace qz

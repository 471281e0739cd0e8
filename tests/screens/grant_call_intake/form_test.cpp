/*
 * Drives the grant call form through its own widgets and checks what the user sees, which signals
 * go out and what reaches the store. The form tests get their form from make_form, and those that
 * type into the long boxes mostly end the typing pause with fire_debounce before looking at cards,
 * goals or the dirty state. Imports and pastes get their dialogs answered by the scripted Answers,
 * then wait until is_reading_import turns false, because the work runs on a worker. Several tests
 * put a lambda in place of the text reader or field extractor and hold it on a flag, so the form
 * can be examined halfway through. Requirement cards are also tested on their own at the end.
 */
#include "screens/grant_call_intake/form.h"

#include "core/background_task.h"
#include "core/locale_service.h"
#include "core/db.h"
#include "core/theme.h"
#include "screens/grant_call_intake/intake_fixture.h"
#include "screens/grant_call_intake/requirement_card.h"
#include "core/stylesheet.h"
#include "support/fonts.h"
#include "screens/ngo_profile/widgets_common.h"
#include "screens/proposal_maker/import/overlay.h"
#include "services/calls/extractor.h"
#include "services/import/readers/file_types.h"
#include "support/screenshots.h"
#include "support/wait.h"
#include "widgets/card_grid.h"
#include "widgets/chip_field.h"
#include "widgets/currency_input.h"
#include "widgets/file_dialog_folder.h"
#include "widgets/feedback.h"
#include "support/screenshots.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QTextDocument>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTextEdit>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>

#include <QImage>

#include <atomic>
#include <memory>
#include <optional>

namespace qz {
namespace {

using test::IntakeTest;

// Adds nothing to the fixture; the derived class gives these tests a suite name of their own,
// which is the name a gtest filter has to use.
class GrantCallFormTest : public IntakeTest {};

TEST_F(GrantCallFormTest, NewFormIsBlankCleanAndHasNoDeadline) {
  auto Form = make_form();
  EXPECT_FALSE(Form->is_dirty());
  EXPECT_TRUE(Form->is_empty());
  EXPECT_FALSE(Form->grant_call_id());
  EXPECT_EQ(Form->tab_title(), QStringLiteral("Untitled call"));
  EXPECT_EQ(Form->organization_id(), QStringLiteral("default"));
  // A new call has no deadline rather than today's.
  EXPECT_FALSE(Form->deadline());
  EXPECT_EQ(Form->deadline_date_edit->text(), QStringLiteral("No deadline"));
  EXPECT_EQ(Form->active_filter_category(), QStringLiteral("All"));
  EXPECT_EQ(Form->checklist_filter_buttons.value(QStringLiteral("Budget"))->text(), QStringLiteral("Budget (0)"));
  // This form is never shown, so isVisible would be false for each of its children. isHidden tells
  // whether the widget itself was hidden, which is why it is used here.
  EXPECT_FALSE(Form->checklist_empty_label->isHidden());
  EXPECT_TRUE(Form->checklist_summary_label->isHidden());
  EXPECT_TRUE(Form->ngo_profile().has_value());
  EXPECT_TRUE(Form->currency_banner->isHidden());
  const auto [Frame, Body, Subtitle] = GrantCallForm::make_section(QStringLiteral("x"), QStringLiteral("T"));
  EXPECT_EQ(Subtitle, nullptr);
  // No layout or parent has taken this section, so the test has to delete the frame itself.
  delete Frame;
}

// The calendar of a call without a deadline opens on today's month (the test's today is
// 1 March 2026), not on the month of the "No deadline" sentinel; opened on a call with a deadline
// it shows the deadline's month; picking nothing keeps "No deadline".
TEST_F(GrantCallFormTest, TheCalendarOpensOnTodayWithoutADeadlineAndOnTheDeadlineWithOne) {
  auto Form = make_form();
  Form->resize(900, 700);
  Form->show();
  // The layout has to run first, because the position of the arrow is worked out from the field's
  // real width and height.
  QCoreApplication::processEvents();
  QDateEdit* Edit = Form->deadline_date_edit;
  const auto open_calendar = [Edit] {
    // A press on the field's arrow, as a person opens it.
    const QPointF Arrow(Edit->width() - 6, Edit->height() / 2);
    QMouseEvent Press(QEvent::MouseButtonPress, Arrow, Edit->mapToGlobal(Arrow), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(Edit, &Press);
    QCoreApplication::processEvents();
    QCalendarWidget* Calendar = Edit->calendarWidget();
    // An ASSERT macro returns without a value, which a lambda returning a pointer can't do. The
    // check is therefore an EXPECT here, and the caller asserts on the pointer before using it.
    EXPECT_TRUE(Calendar != nullptr && Calendar->isVisible());
    return Calendar;
  };
  // The first case comes back as the third, so that a calendar left on August 2027 by the second
  // case would be caught when the deadline is taken away again.
  const struct {
    std::optional<QDate> Deadline;
    int Year, Month;
  } Cases[] = {{std::nullopt, 2026, 3}, {QDate(2027, 8, 15), 2027, 8}, {std::nullopt, 2026, 3}};
  for (const auto& Case : Cases) {
    Form->set_deadline(Case.Deadline);
    QCalendarWidget* Calendar = open_calendar();
    ASSERT_NE(Calendar, nullptr);
    EXPECT_EQ(Calendar->yearShown(), Case.Year);
    EXPECT_EQ(Calendar->monthShown(), Case.Month);
    // Hiding the popup closes it without a date being picked. The deadline check after it then
    // proves that opening the calendar sets nothing by itself.
    Calendar->window()->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->deadline(), Case.Deadline);
  }
  EXPECT_EQ(Edit->text(), QStringLiteral("No deadline"));
}

TEST_F(GrantCallFormTest, DirtyFollowsTheSnapshotNotTheEdits) {
  auto Form = make_form();
  test::SignalLog Dirty(Form.get(), &GrantCallForm::DirtyChanged);
  test::SignalLog Titles(Form.get(), &GrantCallForm::TitleChanged);
  Form->title_input->setText(QStringLiteral("   "));
  // A title of spaces alone counts as blank: the change is announced, but the tab keeps its
  // placeholder and the form stays clean.
  EXPECT_EQ(Titles.last().at(0).toString(), QStringLiteral("Untitled call"));
  EXPECT_FALSE(Form->is_dirty());
  Form->title_input->setText(QStringLiteral("Water"));
  Form->title_input->setText(QString());
  // The signal goes out when the state flips, not for each edit. The three spaces gave none,
  // "Water" gave true and the empty title gave false, which makes two.
  ASSERT_EQ(Dirty.count(), 2);
  EXPECT_TRUE(Dirty.at(0).at(0).toBool());
  EXPECT_FALSE(Dirty.at(1).at(0).toBool());
  EXPECT_TRUE(Form->is_empty());
  // The long boxes are compared after the pause; has_unsaved_changes does not wait.
  Form->key_points_text_edit->setPlainText(QStringLiteral("x"));
  // is_dirty still gives the answer from before the edit, since the long boxes wait for their
  // timer. has_unsaved_changes compares at once, so it is the one to ask when an answer can't wait
  // for the pause.
  EXPECT_FALSE(Form->is_dirty());
  EXPECT_TRUE(Form->key_points_timer()->isActive());
  EXPECT_TRUE(Form->has_unsaved_changes());
  Form->key_points_text_edit->clear();
  fire_debounce(*Form);
  EXPECT_FALSE(Form->is_dirty());
  // Unlike the title, a long text is compared without trimming, so a single line break already
  // differs from the empty snapshot.
  Form->description_text_edit->setPlainText(QStringLiteral("\n"));
  fire_debounce(*Form);
  EXPECT_TRUE(Form->is_dirty()) << "a trailing line break counts";
  // Clearing the deadline after setting one is a change too.
  Form->description_text_edit->clear();
  Form->set_deadline(QDate(2026, 5, 1));
  EXPECT_TRUE(Form->is_dirty());
  Form->deadline_clear_button_->click();
  // Clearing the description has started a pause that has not run out, so the question goes to
  // has_unsaved_changes, which compares the present texts.
  EXPECT_FALSE(Form->has_unsaved_changes());
}

TEST_F(GrantCallFormTest, SaveValidatesTitleAndForSavedCallsTheDonor) {
  // Stored is both the result expected from save and whether one Saved signal goes out. The two
  // error flags say which messages are visible afterwards.
  struct Case {
    const char* Status;
    const char* Title;
    const char* Donor;
    bool Stored;
    bool TitleError;
    bool DonorError;
  };
  // A draft needs a title and nothing more; a saved call needs a donor too. With both missing,
  // both errors show at once instead of one after the other. " Water " is expected back from the
  // store as "Water", so the title is trimmed on its way there.
  const Case Cases[] = {
      {"draft", "", "", false, true, false},
      {"draft", " Water ", "", true, false, false},
      {"saved", "Water", "", false, false, true},
      {"saved", "", "", false, true, true},
      {"saved", "Water", "Fund", true, false, false},
  };
  for (const Case& C : Cases) {
    auto Form = make_form();
    // The error labels are checked with isVisible, which is true for a child widget only when its
    // window is shown.
    Form->show();
    test::SignalLog Saved(Form.get(), &GrantCallForm::Saved);
    Form->title_input->setText(QString::fromUtf8(C.Title));
    Form->donor_combo->setCurrentText(QString::fromUtf8(C.Donor));
    EXPECT_EQ(Form->save(QString::fromLatin1(C.Status), false), C.Stored) << C.Status << C.Title;
    EXPECT_EQ(Saved.count(), C.Stored ? 1 : 0);
    EXPECT_EQ(Form->title_error->isVisible(), C.TitleError) << C.Status << C.Title;
    EXPECT_EQ(Form->donor_error->isVisible(), C.DonorError) << C.Status << C.Title;
    if (C.TitleError) {
      // Focus depends on the window being active. Where the platform activates no window there is
      // no focus widget at all, and the check lets that pass.
      EXPECT_TRUE(Form->title_input->hasFocus() || !QApplication::focusWidget());
    }
    if (C.Stored) {
      const auto Row = Calls->get_by_id(*Form->grant_call_id());
      ASSERT_TRUE(Row);
      EXPECT_EQ(Row->Title, QStringLiteral("Water"));
      EXPECT_EQ(Row->Status, QString::fromLatin1(C.Status));
      // A successful save makes the stored state the new snapshot, so the same contents now count
      // as clean.
      EXPECT_FALSE(Form->is_dirty());
    }
  }
}

TEST_F(GrantCallFormTest, TicksDeadlineAndGoalsSurviveSaveAndLoad) {
  auto Form = make_form();
  Form->title_input->setText(QStringLiteral("Clinics"));
  // Each line of the key points becomes one card, so these two lines give two cards.
  Form->key_points_text_edit->setPlainText(QStringLiteral("Field staff speak the local language\nShare a safeguarding policy"));
  fire_debounce(*Form);
  auto Cards = Form->checklist_card_grid->cards();
  ASSERT_EQ(Cards.size(), 2);
  auto* First = qobject_cast<RequirementCard*>(Cards.at(0));
  ASSERT_TRUE(First && First->confirm_checkbox);
  First->confirm_checkbox->setChecked(true);
  EXPECT_TRUE(Form->is_dirty()) << "a tick counts at once";
  // A ticked point is counted as met, not as a group of its own. Both points began as ones to
  // check, and the tick moved one of them over, which leaves 1 met and 1 to check.
  EXPECT_EQ(Form->checklist_summary_label->text(),
            QStringLiteral("\u2714 1 met   \u00B7   \u2716 0 not met   \u00B7   ? 1 to check"));
  Form->sdg_picker->set_values({QStringLiteral("3 Good Health and Well-being")});
  // Setting the picker's values counts as the user's own choice, and that fact has to be stored
  // along with the goals. Otherwise the loaded form would go back to suggesting goals from the
  // text.
  EXPECT_TRUE(Form->is_sdg_selection_manual());
  ASSERT_TRUE(Form->save());
  const auto Row = Calls->get_by_id(*Form->grant_call_id());
  ASSERT_TRUE(Row);
  EXPECT_FALSE(Row->Deadline) << "no deadline is stored as none, never as today";
  ASSERT_EQ(Row->Checklist.size(), 2u);
  EXPECT_TRUE(Row->Checklist.at(0).at("IsConfirmed").get<bool>());

  auto Again = make_form();
  test::SignalLog Dirty(Again.get(), &GrantCallForm::DirtyChanged);
  Again->load(*Row);
  // Filling the fields from a stored row sets them one after another, but none of those steps may
  // be reported as an edit.
  EXPECT_EQ(Dirty.count(), 0);
  EXPECT_EQ(Again->grant_call_id(), Row->Id);
  EXPECT_EQ(Again->deadline_date_edit->text(), QStringLiteral("No deadline"));
  EXPECT_TRUE(Again->is_sdg_selection_manual());
  EXPECT_EQ(Again->confirmed_keys().size(), 1);
  auto* Reloaded = qobject_cast<RequirementCard*>(Again->checklist_card_grid->cards().at(0));
  EXPECT_TRUE(Reloaded->is_confirmed());
  // Loading could leave a delayed comparison behind. Running it now shows that the refreshed
  // checklist and goals still match the snapshot taken from the row.
  fire_debounce(*Again);
  EXPECT_FALSE(Again->is_dirty());
}

TEST_F(GrantCallFormTest, SaveRightAfterAnEditStoresTheCurrentChecklist) {
  auto Form = make_form();
  Form->title_input->setText(QStringLiteral("Quick"));
  Form->key_points_text_edit->setPlainText(QStringLiteral("Provide a budget narrative"));
  // The timer must still be running here, or the test would not cover a save that comes in the
  // middle of the pause.
  ASSERT_TRUE(Form->key_points_timer()->isActive());
  ASSERT_TRUE(Form->save());
  // save has to bring the checklist up to date itself before it writes. If it left that to the
  // timer, the row would be stored without the point just typed.
  EXPECT_EQ(Calls->get_by_id(*Form->grant_call_id())->Checklist.size(), 1u);
  // The pending refresh was dealt with by the save, so its timer is stopped and doesn't run a
  // second time.
  EXPECT_FALSE(Form->key_points_timer()->isActive());
}

TEST_F(GrantCallFormTest, CeilingInAnotherCurrencyIsStoredUnderItsOwnCode) {
  LocaleService& Locale = LocaleService::instance();
  // LocaleService is one instance shared by the whole program. Its code is noted before the
  // extraction and compared at the end, because a call in euros must not change the currency the
  // program is set to.
  const QString Before = Locale.currency_code();
  auto Form = make_form();
  Form->title_input->setText(QStringLiteral("Euro call"));
  // "up to EUR 50,000" has to give the code EUR and the amount 50000, with the comma read as a
  // group separator and not as a decimal point.
  Form->apply_extraction(QStringLiteral("Euro call\nGrants of up to EUR 50,000 are available.\n"));
  const QString Configured = Locale.currency_code();
  ASSERT_EQ(Form->authored_currency_code(), Configured == u"EUR" ? Configured : QStringLiteral("EUR"));
  ASSERT_TRUE(Form->save());
  const auto Row = Calls->get_by_id(*Form->grant_call_id());
  EXPECT_EQ(Row->MaxFundingCurrency, QStringLiteral("EUR"));
  EXPECT_EQ(Row->MaxFundingAmount, 50000.0);
  // The prefixed text and the banner are expected when the call's currency differs from the
  // program's own, so both checks are left out if the program is already set to EUR.
  if (Configured != u"EUR") {
    EXPECT_EQ(Row->MaxFunding, QStringLiteral("EUR ") + Locale.format_amount_for_editing(50000.0));
    EXPECT_FALSE(Form->currency_banner->isHidden());
  }
  EXPECT_EQ(Locale.currency_code(), Before);
}

TEST_F(GrantCallFormTest, CancelAsksOnlyWhenTitleOrTextsHoldSomething) {
  auto Form = make_form();
  Form->donor_combo->setCurrentText(QStringLiteral("Fund"));
  Form->cancel_button->click();
  // A donor alone is not worth a question: the form is cleared at once, as the empty donor box on
  // the following line shows.
  EXPECT_TRUE(Answers->Asked.isEmpty());
  EXPECT_EQ(Form->donor_combo->currentText(), QString());
  Form->title_input->setText(QStringLiteral("Keep me"));
  Answers->QuestionAnswer = QMessageBox::No;
  Form->cancel_button->click();
  EXPECT_EQ(Form->title_input->text(), QStringLiteral("Keep me"));
  Answers->QuestionAnswer = QMessageBox::Yes;
  Form->cancel_button->click();
  EXPECT_EQ(Form->tab_title(), QStringLiteral("Untitled call"));
  // Three clicks on Cancel gave two questions: none for the donor alone, one answered No that kept
  // the title, and one answered Yes that cleared the form.
  EXPECT_EQ(Answers->Asked.size(), 2);
}

TEST_F(GrantCallFormTest, FilterChipsNarrowTheCardsButCountEverything) {
  auto Form = make_form();
  // The line of two spaces is no point, so four lines give three cards and "All (3)".
  Form->key_points_text_edit->setPlainText(
      QStringLiteral("Submit audited financial statements\n  \nBudget must not exceed the ceiling\nApply before the deadline"));
  fire_debounce(*Form);
  EXPECT_EQ(Form->checklist_filter_buttons.value(QStringLiteral("All"))->text(), QStringLiteral("All (3)"));
  QPushButton* Budget = Form->checklist_filter_buttons.value(QStringLiteral("Budget"));
  Budget->click();
  EXPECT_EQ(Form->active_filter_category(), QStringLiteral("Budget"));
  const int Shown = int(Form->checklist_card_grid->cards().size());
  // The number on a chip is worked out over all the points, while the grid holds just the cards of
  // the chosen category. For the chosen chip the two must agree.
  EXPECT_EQ(Budget->text(), QStringLiteral("Budget (") + QString::number(Shown) + QStringLiteral(")"));
  EXPECT_TRUE(Form->checklist_empty_label->isHidden());
  // A second click on the chosen chip must not release it, or the list would be left with no
  // filter chosen.
  Budget->click();
  EXPECT_TRUE(Budget->isChecked()) << "the chip that is down stays down";
}

// A chosen chip is drawn bold: each chip keeps room for its whole bold text and padding, so "All (3)"
// keeps its closing bracket whichever chip is down.
TEST_F(GrantCallFormTest, FilterChipsHaveRoomForTheirBoldText) {
  auto Form = make_form();
  Form->show();
  Form->key_points_text_edit->setPlainText(QStringLiteral("Submit audited financial statements\nApply before the deadline"));
  fire_debounce(*Form);
  QCoreApplication::processEvents();
  for (QPushButton* Chip : Form->checklist_filter_buttons) {
    // The font is a copy, so making it bold for the measurement leaves the chip as it is. With
    // bold text 60 px wide, for example, the chip must be at least 84 px wide.
    QFont Bold = Chip->font();
    Bold.setBold(true);
    EXPECT_GE(Chip->width(), QFontMetrics(Bold).horizontalAdvance(Chip->text()) + 24) << Chip->text().toStdString();
  }
}

// Every chip of a card's top row (the category, each goal tag, the status) is drawn whole inside
// the card and over no other, at the card widths the grid gives in a window 1400 or 1920 px wide
// and in a narrow one: chips that do not fit beside each other go on to a further line.
TEST_F(GrantCallFormTest, ACardsGoalTagsAndStatusAreWholeAtEveryWidth) {
  // Chip widths follow from font metrics, so the fonts are registered before any card is built and
  // measured.
  test::register_dejavu_fonts();
  // The style sheet applies to the whole application. The destructor takes it off even when an
  // ASSERT leaves the test early, so later tests don't inherit it. The form is declared after this
  // object and is therefore destroyed before the sheet is removed.
  struct ProgramLook {
    ProgramLook() { qApp->setStyleSheet(stylesheet::app_stylesheet()); }
    ~ProgramLook() { qApp->setStyleSheet(QString()); }
  } Look;
  auto Form = make_form();
  Form->key_points_text_edit->setPlainText(
      QStringLiteral("Applicants must provide safe drinking water and sanitation in girls' schools.\n"
                     "Projects must build climate resilience for smallholder farmers facing hunger.\n"
                     "Proposals must improve maternal health and reduce poverty in rural districts."));
  fire_debounce(*Form);
  for (const QSize Size : {QSize(1400, 900), QSize(1920, 1080), QSize(560, 900)}) {
    const int Width = Size.width();
    Form->resize(Size);
    Form->show();
    // Qt lays out through posted events, and one layout can post another, as when a card grows
    // taller because its chips wrapped. Several passes let the sizes settle before they are
    // measured.
    for (int Pass = 0; Pass < 3; ++Pass) QCoreApplication::processEvents();
    int Tagged = 0;
    for (QWidget* Each : Form->checklist_card_grid->cards()) {
      auto* Card = qobject_cast<RequirementCard*>(Each);
      ASSERT_NE(Card, nullptr);
      if (!Card->sdg_tags.isEmpty()) ++Tagged;
      // The goal tags have no pointers of their own here, so they are found among the card's
      // labels by their text and added to the category and the status.
      std::vector<QLabel*> Chips{Card->category_label, Card->status_label};
      for (QLabel* Label : Card->findChildren<QLabel*>()) {
        if (Card->sdg_tags.contains(Label->text())) Chips.push_back(Label);
      }
      // This makes sure that each tag was found exactly once. A card with two tags must give four
      // chips; fewer would mean that a tag is not drawn, and the checks below would pass without
      // noticing.
      ASSERT_EQ(Chips.size(), std::size_t(Card->sdg_tags.size() + 2));
      const QRect Inside = Card->contentsRect();
      for (QLabel* Chip : Chips) {
        // Chips may sit in different parent widgets, so their corners are mapped to the card.
        // After that the rectangles can be compared with each other and with the card's inside.
        const QRect Place(Chip->mapTo(Card, QPoint(0, 0)), Chip->size());
        // A label narrower than its size hint cuts off its text.
        EXPECT_GE(Chip->width(), Chip->sizeHint().width()) << Width << " " << Chip->text().toStdString();
        EXPECT_TRUE(Inside.contains(Place)) << Width << " " << Chip->text().toStdString();
        for (QLabel* Other : Chips) {
          if (Other != Chip) {
            EXPECT_FALSE(Place.intersects(QRect(Other->mapTo(Card, QPoint(0, 0)), Other->size())))
                << Width << " " << Chip->text().toStdString() << " over " << Other->text().toStdString();
          }
        }
        // A chip on a further line has to push the point's text down and not run into it, so the
        // text must begin below the lowest chip.
        EXPECT_LT(Place.bottom(), Card->text_label->mapTo(Card, QPoint(0, 0)).y()) << "above the point's text";
      }
      // The status keeps to the right edge, on whichever line it stands.
      EXPECT_EQ(Card->status_label->mapTo(Card, QPoint(Card->status_label->width(), 0)).x(),
                Card->text_label->mapTo(Card, QPoint(Card->text_label->width(), 0)).x())
          << Width;
    }
    // Without this the loop would also pass on cards that have no goal tags, where nothing of
    // interest was measured.
    EXPECT_EQ(Tagged, 3) << Width;
    // The narrow width is there for the checks above; pictures are taken at the two wide sizes.
    if (Width < 1400) continue;
    if (auto* Scroll = Form->findChild<QScrollArea*>()) Scroll->ensureWidgetVisible(Form->checklist_card_grid);
    test::grab_for_review(*Form, QStringLiteral("intake_goal_tags_"), QString::number(Width));
  }
}

TEST_F(GrantCallFormTest, ARefreshRebuildsOnlyTheCardsOfChangedOrTickedPoints) {
  auto Form = make_form();
  const QStringList Points{QStringLiteral("Submit audited financial statements"),
                           QStringLiteral("Budget must not exceed the ceiling"),
                           QStringLiteral("Share a safeguarding policy")};
  Form->key_points_text_edit->setPlainText(Points.join(u'\n'));
  fire_debounce(*Form);
  // The addresses of the cards are kept to be compared later. The same address after a refresh
  // means that the card was reused, a different one that it was built again.
  const QList<QWidget*> Before = Form->checklist_card_grid->cards();
  ASSERT_EQ(Before.size(), 3);
  // The middle point alone gets new words. Its neighbours keep their text and place, so their
  // cards must survive.
  Form->key_points_text_edit->setPlainText(
      QStringList{Points[0], QStringLiteral("Budget must not exceed 50 lakh"), Points[2]}.join(u'\n'));
  fire_debounce(*Form);
  const QList<QWidget*> After = Form->checklist_card_grid->cards();
  ASSERT_EQ(After.size(), 3);
  EXPECT_EQ(After[0], Before[0]);
  EXPECT_NE(After[1], Before[1]);
  EXPECT_EQ(After[2], Before[2]);
  // A ticked card no longer says what it said when it was built: the next refresh builds it anew
  // from the stored tick, so the tick shows either way.
  auto* Unknown = qobject_cast<RequirementCard*>(After[2]);
  ASSERT_NE(Unknown, nullptr);
  // A tick box exists when the verdict is unknown. Should this point be judged met or not met,
  // there is nothing to tick and the rest is skipped.
  if (Unknown->confirm_checkbox != nullptr) {
    Unknown->confirm_checkbox->click();
    fire_debounce(*Form);
    // The card is fetched from the grid again, because the refresh may have replaced the one that
    // was clicked and the old pointer must not be used.
    auto* Again = qobject_cast<RequirementCard*>(Form->checklist_card_grid->cards().at(2));
    ASSERT_NE(Again, nullptr);
    EXPECT_TRUE(Again->is_confirmed());
  }
}

// Not a check: the box of an import that could not be read, as a user sees it, for a person to
// look at. Run on a screen of the size to look at, for example
//   QZ_SCREENSHOT_DIR=<folder> xvfb-run -s '-screen 0 1400x900x24' build/tests/test_ui -platform xcb
//     --gtest_also_run_disabled_tests --gtest_filter='GrantCallFormTest.DISABLED_ImportFailureScreenshot'
TEST_F(GrantCallFormTest, DISABLED_ImportFailureScreenshot) {
  auto Form = make_form();
  Answers->OpenPath = test::corpus_path(QStringLiteral("pdf/pdfplumber_password-example.pdf"));
  // The screen width becomes part of the file name, such as "message_box_1400_", so runs on
  // screens of different widths don't overwrite each other's pictures.
  const QString Prefix =
      QStringLiteral("message_box_") + QString::number(QApplication::primaryScreen()->geometry().width()) + QLatin1Char('_');
  int Shown = 0;
  Answers->OnDialog = [&](QDialog& Dialog) {
    ++Shown;
    test::grab_for_review(Dialog, Prefix, QStringLiteral("call_intake_import"));
    // The returned value stands for the user's answer, so the box doesn't wait for a click and the
    // import can finish.
    return int(QDialog::Rejected);
  };
  Form->import_file_button->click();
  ASSERT_TRUE(test::poll_until([&Form] { return !Form->is_reading_import(); }));
  EXPECT_EQ(Shown, 1);
}

TEST_F(GrantCallFormTest, ImportsAndRefusalsFromTheCorpus) {
  struct Case {
    const char* File;
    const char* Box;  // the first words of what was asked, empty for none
    bool Filled;
  };
  // One readable document and three refusals: a PDF behind a password, a damaged .docx and the old
  // .doc format, which gets a message of its own that tells the user what to do instead.
  const Case Cases[] = {
      {"docx/hhs-nofo_lists.docx", "", true},
      {"pdf/pdfplumber_password-example.pdf", "Import|Couldn't read \u201Cpdfplumber_password-example.pdf\u201D.", false},
      {"docx/poi_truncated62886.docx", "Import|Couldn't read \u201Cpoi_truncated62886.docx\u201D.", false},
      {"doc/poi_53379_application-guidance.doc", "Unsupported File|Legacy .doc files are not supported. Please save the file as .docx or .pdf, or "
                       "use Paste text\u2026 instead.", false},
  };
  for (const Case& C : Cases) {
    auto Form = make_form();
    // The form is new in each round but Answers is shared, so what an earlier file asked has to be
    // cleared out.
    Answers->Asked.clear();
    Answers->OpenPath = test::corpus_path(QString::fromUtf8(C.File));
    // Box texts are read from the box itself; the scripted prompter only records titles.
    QString Shown;
    Answers->OnDialog = [&Shown](QDialog& Dialog) {
      // Title and text are joined with a bar, the same shape that Asked uses for message boxes, so
      // either source can be compared with the expected words.
      if (auto* Box = qobject_cast<QMessageBox*>(&Dialog)) Shown = Dialog.windowTitle() + u'|' + Box->text();
      return int(QDialog::Rejected);
    };
    Form->import_file_button->click();
    ASSERT_TRUE(test::poll_until([&Form] { return !Form->is_reading_import(); })) << C.File;
    // value(0) gives an empty string when nothing was asked, where at(0) would fail on the empty
    // list.
    const QString Asked = Shown.isEmpty() ? Answers->Asked.value(0) : Shown;
    const QString Expected = QString::fromUtf8(C.Box);
    // Every string starts with the empty one, so a plain startsWith would accept a box nobody
    // expected. The case without a box is therefore checked as empty.
    EXPECT_TRUE(Expected.isEmpty() ? Asked.isEmpty() : Asked.startsWith(Expected)) << C.File << " " << Asked.toStdString();
    EXPECT_EQ(!Form->title_input->text().isEmpty(), C.Filled) << C.File;
    if (C.Filled) {
      EXPECT_EQ(Form->import_status_label->text(),
                QStringLiteral("Imported hhs-nofo_lists.docx \u2014 requirements extracted offline."));
      EXPECT_EQ(Form->title_input->toolTip(), QString::fromUtf16(grant_call_form::AUTOFILL_TOOLTIP));
      EXPECT_TRUE(Form->is_dirty());
      // Each new extraction adds its own suffix to the status line, so two clicks leave two. The
      // wait inside the loop matters because Re-extract is disabled while a reading runs.
      for (int Again = 0; Again < 2; ++Again) {
        Form->reextract_button->click();
        ASSERT_TRUE(test::poll_until([&Form] { return !Form->is_reading_import(); })) << C.File;
      }
      EXPECT_TRUE(Form->import_status_label->text().endsWith(QStringLiteral(" (re-extracted) (re-extracted)")));
    } else {
      // A refused file leaves the status line as it was on a new form and doesn't name the file.
      EXPECT_EQ(Form->import_status_label->text(), QStringLiteral("No file imported yet \u2014 fully offline extraction."));
    }
  }
}

// A file over the proposal import's size limit is refused with that import's message, from its
// size on disk: nothing of it is read and nothing changes.
TEST_F(GrantCallFormTest, AFileOverTheImportLimitIsRefusedUnread) {
  const QString Large = path(QStringLiteral("large call.pdf"));
  {
    QFile File(Large);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    // One byte past the limit is enough to be refused, so this tests the limit itself and not just
    // a very large file.
    ASSERT_TRUE(File.resize(import_file_types::MAX_IMPORT_FILE_BYTES + 1));  // sparse: no data written
  }
  // The reader may be called on a worker thread while the test reads the count, hence the atomic.
  std::atomic<int> Reads{0};
  grant_call_form::set_text_reader([&Reads](const QString&) {
    ++Reads;
    return QString();
  });
  auto Form = make_form();
  const QString Status = Form->import_status_label->text();
  Answers->OpenPath = Large;
  Form->import_file_button->click();
  // There is no waiting here on purpose: the refusal comes during the click itself, before any
  // reading is started.
  EXPECT_FALSE(Form->is_reading_import());
  EXPECT_EQ(Reads.load(), 0);
  EXPECT_EQ(Answers->Asked, QStringList{QStringLiteral("Import|That file is larger than 50 MB. Save a copy without large "
                                                       "pictures, or split it, and import that.")});
  EXPECT_EQ(Form->import_status_label->text(), Status);
  EXPECT_FALSE(Form->last_raw_text().has_value());
}

// While a file is read the three intake buttons are disabled and look it: the sunken ground of a
// disabled control, and none of their enabled ink left (the accent of Import and Paste, the muted
// grey of Re-extract). Once the reading ends they look as before.
TEST_F(GrantCallFormTest, TheIntakeButtonsLookDisabledWhileAFileIsRead) {
  // The colours under test come from the application's style sheet, so it has to be set while the
  // buttons are drawn. The destructor removes it again on every way out of the test.
  struct ProgramLook {
    ProgramLook() { qApp->setStyleSheet(stylesheet::app_stylesheet()); }
    ~ProgramLook() { qApp->setStyleSheet(QString()); }
  } Look;
  const QString File = write_file(QStringLiteral("call.docx"), "read by the stand-in");
  // The reader holds its own share of the flag. If an ASSERT ends the test early, a worker still
  // in the reader doesn't touch a destroyed local.
  auto IsReleased = std::make_shared<std::atomic<bool>>(false);
  grant_call_form::set_text_reader([IsReleased](const QString&) {
    // The wait also ends on a cancel request, so closing the form doesn't have to sit out the
    // whole wait.
    test::poll_until([&IsReleased] { return IsReleased->load() || background::is_cancel_requested(); });
    return QStringLiteral("Applicants must be registered NGOs.");
  });
  auto Form = make_form();
  Form->resize(1400, 900);
  Form->show();
  // Gives two answers about the drawn button: whether its ground is the sunken colour, sampled 5
  // px from the left edge at half height, and whether no pixel of the enabled ink is left.
  const auto looks_disabled = [](QPushButton* Button, const QColor& Ink) {
    const QImage Picture = Button->grab().toImage();
    const QColor Ground = Picture.pixelColor(5, Picture.height() / 2);
    bool HasInk = false;
    for (int Y = 0; Y < Picture.height(); ++Y) {
      for (int X = 0; X < Picture.width(); ++X) {
        const QColor P = Picture.pixelColor(X, Y);
        // Smoothed text has few pixels of the exact ink colour, so near ones count too. The
        // differences of the three channels are added: 10, 10 and 10 make 30, which is ink, while
        // 20, 10 and 15 make 45, which is not.
        HasInk = HasInk || std::abs(P.red() - Ink.red()) + std::abs(P.green() - Ink.green()) + std::abs(P.blue() - Ink.blue()) < 40;
      }
    }
    return std::pair(Ground == QColor(ThemeManager::color(QStringLiteral("surface_sunken"))), !HasInk);
  };
  // Each button is paired with the colour name of its enabled text, since Re-extract is drawn in
  // another ink than the other two.
  const std::pair<QPushButton*, const char*> Buttons[] = {
      {Form->import_file_button, "accent"}, {Form->paste_button, "accent"}, {Form->reextract_button, "text_muted"}};
  Answers->OpenPath = File;
  Form->import_file_button->click();
  // If the reading were already over, the buttons would be enabled again and the checks below
  // would mean nothing, so the test stops here.
  ASSERT_TRUE(Form->is_reading_import());
  for (const auto& [Button, Ink] : Buttons) {
    EXPECT_FALSE(Button->isEnabled()) << Button->text().toStdString();
    EXPECT_EQ(looks_disabled(Button, QColor(ThemeManager::color(QString::fromLatin1(Ink)))), std::pair(true, true))
        << Button->text().toStdString();
  }
  test::grab_at_window_sizes(*Form, QStringLiteral("intake_reading_"));
  *IsReleased = true;
  ASSERT_TRUE(test::poll_until([&Form] { return !Form->is_reading_import(); }));
  for (const auto& [Button, Ink] : Buttons) {
    EXPECT_TRUE(Button->isEnabled());
    // Both answers must turn round: the ground is no longer the sunken one and the ink can be
    // found again. This also proves that the search for the ink can find it at all.
    EXPECT_EQ(looks_disabled(Button, QColor(ThemeManager::color(QString::fromLatin1(Ink)))), std::pair(false, false))
        << Button->text().toStdString();
  }
}

// The reading runs on a worker: the window goes on answering while a slow read runs, the reading
// shows in the status line and over the funder's text, the result fills the form, and closing the
// form stops the reading and drops it.
TEST_F(GrantCallFormTest, AFileIsReadOffTheInterfaceThreadAndClosingTheFormStopsIt) {
  const QString File = write_file(QStringLiteral("call.docx"), "read by the stand-in");
  const QString Text = QStringLiteral("River Restoration Fund\nDeadline: 30 June 2026\nApplicants must be registered NGOs.");
  // The worker and the test both use these fields while the read runs, so each one is atomic.
  struct Reading {
    std::atomic<bool> IsStarted{false};
    std::atomic<bool> IsReleased{false};
    std::atomic<bool> SawStop{false};
    std::atomic<QThread*> On{nullptr};
  };
  auto State = std::make_shared<Reading>();
  // A slow read that waits for the test (or its stop); it gives up by itself as a safety net, so
  // a read on the interface thread fails the checks instead of hanging them.
  grant_call_form::set_text_reader([State, Text](const QString&) {
    // The thread is stored before IsStarted is set. A test that has seen IsStarted can therefore
    // rely on On holding the worker's thread.
    State->On = QThread::currentThread();
    State->IsStarted = true;
    test::poll_until([&State] { return State->IsReleased || background::is_cancel_requested(); });
    // Noted before the throw on the next line, which leaves the reader at once. The test reads it
    // after the form is gone.
    if (background::is_cancel_requested()) State->SawStop = true;
    background::throw_if_cancel_requested();
    return Text;
  });
  // The same reader serves both rounds: the first lets the read finish, the second destroys the
  // form in the middle of it.
  for (const bool IsClosed : {false, true}) {
    SCOPED_TRACE(IsClosed ? "closed while reading" : "read to the end");
    // State outlives a round because the reader was installed once with it, so flags left over
    // from the first round would release the second read at once.
    State->IsStarted = false;
    State->IsReleased = false;
    State->SawStop = false;
    Answers->Asked.clear();
    auto Form = make_form();
    Form->resize(1400, 900);
    Form->show();
    int Ticks = 0;
    QTimer Ticker;
    Ticker.setInterval(5);
    // The timer belongs to the interface thread, so Ticks grows only while that thread's event
    // loop is running. Ten ticks of 5 ms need about 50 ms of a responsive window.
    qz::connect(&Ticker, &QTimer::timeout, &Ticker, [&Ticks] { ++Ticks; });
    Ticker.start();
    Answers->OpenPath = File;
    Form->import_file_button->click();
    EXPECT_TRUE(Form->is_reading_import());
    EXPECT_FALSE(Form->import_file_button->isEnabled());
    EXPECT_FALSE(Form->paste_button->isEnabled());
    EXPECT_FALSE(Form->reextract_button->isEnabled());
    EXPECT_EQ(Form->import_status_label->text(), QStringLiteral("Importing call.docx\u2026"));
    // Checked before the pointer is used in the lines below, where a null one would crash the test
    // run.
    ASSERT_NE(Form->import_progress(), nullptr);
    EXPECT_EQ(Form->import_progress()->phase(), QStringLiteral("reading"));
    EXPECT_TRUE(Form->import_progress()->isVisible());
    // The event loop goes on while the read runs.
    EXPECT_TRUE(test::wait_until([&] { return State->IsStarted && Ticks >= 10; }, test::GENEROUS_WAIT_MS));
    EXPECT_FALSE(State->IsReleased) << "the window waited for the read";
    // The application object lives on the interface thread, so its thread is the one the read must
    // not have run on.
    EXPECT_NE(State->On.load(), QCoreApplication::instance()->thread());
    if (!IsClosed) test::grab_at_window_sizes(*Form, QStringLiteral("intake_reading_"));
    if (IsClosed) {
      Form.reset();
      // Read straight after the form's destruction with no wait, so it can only be true if the
      // destructor asked for the stop and the reader noticed it before the destructor returned.
      EXPECT_TRUE(State->SawStop.load()) << "the close waited for the read's own end";
      // A result or error that the worker had posted would be delivered now. It must find no form
      // to fill and raise no message box.
      QCoreApplication::processEvents();
      EXPECT_TRUE(Answers->Asked.isEmpty()) << Answers->Asked.join('\n').toStdString();
      continue;
    }
    State->IsReleased = true;
    ASSERT_TRUE(test::poll_until([&Form] { return !Form->is_reading_import(); }));
    // The form keeps the text exactly as the reader gave it, which is what a later re-extraction
    // starts from.
    EXPECT_EQ(Form->last_raw_text(), std::optional<QString>(Text));
    EXPECT_EQ(Form->import_status_label->text(), QStringLiteral("Imported call.docx \u2014 requirements extracted offline."));
    EXPECT_TRUE(Form->import_file_button->isEnabled());
    EXPECT_TRUE(Form->paste_button->isEnabled());
    EXPECT_EQ(Form->import_progress()->phase(), QStringLiteral("idle"));
    EXPECT_FALSE(Form->import_progress()->isVisible());
  }
}

// The fields of a text are taken on a worker too, whether the text was imported, pasted or is
// extracted again: the window goes on answering while they are taken, and the form fills once
// they are ready.
TEST_F(GrantCallFormTest, FieldsAreTakenOffTheInterfaceThread) {
  const QString File = write_file(QStringLiteral("call.docx"), "read by the stand-in");
  const QString Text = QStringLiteral("River Restoration Fund\nApplicants must be registered NGOs.");
  // The read returns at once, so the time the form spends busy in this test is spent in the
  // extraction.
  grant_call_form::set_text_reader([Text](const QString&) { return Text; });
  struct Extraction {
    std::atomic<bool> IsStarted{false};
    std::atomic<bool> IsReleased{false};
    std::atomic<QThread*> On{nullptr};
  };
  auto State = std::make_shared<Extraction>();
  // It waits for the test; it gives up by itself as a safety net, so that an extraction on the
  // interface thread fails the checks instead of hanging them.
  grant_call_form::set_field_extractor([State](const QString& Raw, const QString& Format) {
    State->On = QThread::currentThread();
    State->IsStarted = true;
    test::poll_until([&State] { return State->IsReleased || background::is_cancel_requested(); });
    return grant_call_extractor::extract_grant_call_fields(Raw, Format);
  });
  auto Form = make_form();
  Form->resize(1400, 900);
  Form->show();
  Answers->OpenPath = File;
  // Used by the paste button: the dialog's text box is found by its object name, filled and
  // accepted, as if the user had typed there and pressed OK.
  Answers->OnDialog = [&Text](QDialog& Dialog) {
    Dialog.findChild<QTextEdit*>(QStringLiteral("pasteTextBox"))->setPlainText(Text);
    return int(QDialog::Accepted);
  };
  // The order matters. Re-extract works on the text that came last, which is the pasted one, so
  // its final status is the paste's status with the suffix added.
  const struct {
    QPushButton* Button;
    const char* Busy;
    const char* Done;
  } Cases[] = {
      {Form->import_file_button, "Importing call.docx\u2026", "Imported call.docx \u2014 requirements extracted offline."},
      {Form->paste_button, "Reading the pasted text\u2026", "Pasted text \u2014 requirements extracted offline."},
      {Form->reextract_button, "Extracting the requirements again\u2026",
       "Pasted text \u2014 requirements extracted offline. (re-extracted)"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Done);
    State->IsStarted = false;
    State->IsReleased = false;
    // Cleared so that the thread checked below belongs to this round and not to the one before.
    State->On = nullptr;
    // The text is the same in all three cases, so a title left from the last round would hide both
    // a form filled too early and one not filled at all.
    Form->title_input->clear();
    int Ticks = 0;
    QTimer Ticker;
    Ticker.setInterval(5);
    qz::connect(&Ticker, &QTimer::timeout, &Ticker, [&Ticks] { ++Ticks; });
    Ticker.start();
    C.Button->click();
    EXPECT_TRUE(test::wait_until([&] { return State->IsStarted && Ticks >= 10; }, test::GENEROUS_WAIT_MS));
    EXPECT_FALSE(State->IsReleased) << "the window waited for the extraction";
    EXPECT_NE(State->On.load(), QCoreApplication::instance()->thread());
    EXPECT_TRUE(Form->is_reading_import());
    EXPECT_FALSE(Form->paste_button->isEnabled());
    EXPECT_EQ(Form->import_status_label->text(), QString::fromUtf8(C.Busy));
    // The title stays empty while the extractor is held, so the fields arrive together with the
    // finished result.
    EXPECT_TRUE(Form->title_input->text().isEmpty());
    State->IsReleased = true;
    ASSERT_TRUE(test::poll_until([&Form] { return !Form->is_reading_import(); }));
    EXPECT_EQ(Form->title_input->text(), QStringLiteral("River Restoration Fund"));
    EXPECT_EQ(Form->import_status_label->text(), QString::fromUtf8(C.Done));
    EXPECT_TRUE(Form->paste_button->isEnabled());
  }
  // Message boxes are logged as title, bar and text, so the filter picks out those and passes over
  // entries that have no bar.
  EXPECT_TRUE(Answers->Asked.filter(QStringLiteral("|")).isEmpty()) << Answers->Asked.join('\n').toStdString();
}

// A text past the limit of a call's text, imported or pasted, is cut to the limit with a note
// that names it; the fields come from what was kept.
TEST_F(GrantCallFormTest, ATextPastTheLimitIsCutWithANote) {
  const QString File = write_file(QStringLiteral("long call.pdf"), "read by the stand-in");
  // The title stands at the very start, inside the part that is kept, so it can still be extracted
  // after the cut.
  QString Text = QStringLiteral("Title: River Restoration Fund\n");
  while (Text.size() < grant_call_extractor::MAX_CALL_TEXT_CHARS + 1234) Text += QStringLiteral("Rivers and wells. ");
  Text += QStringLiteral("End.");  // nothing for the paste box to trim
  // The first line has 30 characters and each repeat adds 18. With a limit of 500,000 the loop
  // runs until 501,234 is reached, which takes 27,845 repeats and gives 501,240. "End." makes it
  // 501,244, the number the note must show.
  const qsizetype Over = Text.size();
  grant_call_form::set_text_reader([Text](const QString&) { return Text; });
  Answers->OpenPath = File;
  Answers->OnDialog = [&Text](QDialog& Dialog) {
    Dialog.findChild<QTextEdit*>(QStringLiteral("pasteTextBox"))->setPlainText(Text);
    return int(QDialog::Accepted);
  };
  // The note groups digits in the English way whatever the system's locale is. The cast picks the
  // integer overload of toString.
  const QString Held = QLocale(QLocale::English).toString(static_cast<qlonglong>(Over));
  const QString Note = QStringLiteral(" holds ") + Held +
                       QStringLiteral(" characters of text, more than the 500,000 a grant call's text may hold. Only its "
                                      "first 500,000 characters were read; the rest was left out, and the file itself is "
                                      "unchanged.\n\nIf the call's requirements come later, copy that part and use Paste "
                                      "text\u2026 instead.");
  for (const bool IsPasted : {false, true}) {
    SCOPED_TRACE(IsPasted ? "pasted" : "imported");
    auto Form = make_form();
    Answers->Asked.clear();
    (IsPasted ? Form->paste_button : Form->import_file_button)->click();
    ASSERT_TRUE(test::poll_until([&Form] { return !Form->is_reading_import(); }));
    ASSERT_TRUE(Form->last_raw_text().has_value());
    // The length and the prefix check after it belong together: a prefix of exactly this length
    // can only be the first part of the text, with nothing dropped from its middle.
    EXPECT_EQ(Form->last_raw_text()->size(), grant_call_extractor::MAX_CALL_TEXT_CHARS);
    EXPECT_TRUE(Text.startsWith(*Form->last_raw_text()));
    EXPECT_EQ(Form->title_input->text(), QStringLiteral("River Restoration Fund"));
    EXPECT_EQ(Form->import_status_label->text(),
              IsPasted ? QStringLiteral("Pasted the first 500,000 characters of the text \u2014 requirements extracted offline.")
                       : QStringLiteral("Imported the first 500,000 characters of long call.pdf \u2014 requirements "
                                        "extracted offline."));
    if (!IsPasted) {
      test::grab_at_window_sizes(*Form, QStringLiteral("intake_long_text_"));
      // The note as its box shows it.
      QMessageBox Box(QMessageBox::Warning, QStringLiteral("Long Call Text"),
                      Answers->Asked.filter(QStringLiteral("Long Call Text|")).value(0).section(u'|', 1), QMessageBox::Ok);
      prompter::style_message_box(Box);
      test::grab_for_review(Box, QStringLiteral("intake_long_text_"), QStringLiteral("note"));
    }
    // The entries are joined before comparing, so a second note for the same text would fail as
    // well. Both sides become std::string so that a failure prints readable text.
    EXPECT_EQ(Answers->Asked.filter(QStringLiteral("Long Call Text|")).join(u'\n').toStdString(),
              QString(QStringLiteral("Long Call Text|") +
                      (IsPasted ? QStringLiteral("The pasted text") : QStringLiteral("\u201Clong call.pdf\u201D")) + Note)
                  .toStdString());
  }
}

// Import opens its file dialog in the home folder, then in the folder of the file last chosen in
// any of the program's file dialogs; never in the folder the program was started from.
TEST_F(GrantCallFormTest, TheImportDialogOpensAtHomeThenWhereTheLastFileWasChosen) {
  auto Form = make_form();
  // An empty path plays a file dialog that was cancelled. Nothing is read and no folder is
  // remembered, so the next dialog depends on the remember call alone.
  Answers->OpenPath.clear();
  Form->import_file_button->click();
  // It takes the path of a file and the dialog opens in that file's folder: "calls/fund.pdf" leads
  // to "calls". The file itself isn't created here, just its folder on the next line.
  file_dialog_folder::remember(path(QStringLiteral("calls/fund.pdf")));
  ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("calls"))));
  Form->import_file_button->click();
  // One entry for each click, in order: home while nothing has been remembered, then the
  // remembered folder.
  EXPECT_EQ(Answers->OpenedIn, (QStringList{QDir::homePath(), path(QStringLiteral("calls"))}));
  EXPECT_TRUE(Answers->Asked.isEmpty());
}

TEST_F(GrantCallFormTest, PasteFillsFromTextAndIgnoresBlankText) {
  QFile Html(test::corpus_path(QStringLiteral("html/hhs-nofo_step_one.html")));
  ASSERT_TRUE(Html.open(QIODevice::ReadOnly));
  QTextDocument Doc;
  // The document turns the page into plain text, so the form gets what a user would have after
  // copying the page's words and none of its tags.
  Doc.setHtml(QString::fromUtf8(Html.readAll()));
  for (const QString& Pasted : {QStringLiteral("  \n\n "), Doc.toPlainText()}) {
    auto Form = make_form();
    // Set again in each round, because it holds a reference to that round's text.
    Answers->OnDialog = [&Pasted](QDialog& Dialog) {
      Dialog.findChild<QTextEdit*>(QStringLiteral("pasteTextBox"))->setPlainText(Pasted);
      return int(QDialog::Accepted);
    };
    Form->paste_button->click();
    // With blank text no reading is going on and this returns at once; with real text it waits for
    // the worker.
    ASSERT_TRUE(test::poll_until([&Form] { return !Form->is_reading_import(); }));
    const bool Blank = Pasted.trimmed().isEmpty();
    // Accepting the dialog with nothing but whitespace acts like not pasting: no text is kept and
    // the status line stays that of a new form.
    EXPECT_EQ(Form->last_raw_text().has_value(), !Blank);
    EXPECT_EQ(Form->import_status_label->text(),
              Blank ? QStringLiteral("No file imported yet \u2014 fully offline extraction.")
                    : QStringLiteral("Pasted text \u2014 requirements extracted offline."));
    if (!Blank) {
      EXPECT_FALSE(Form->title_input->text().isEmpty());
    }
  }
  auto Fresh = make_form();
  Answers->Asked.clear();
  // A new form has no text to work on, so the button explains what to do first and starts no
  // reading.
  Fresh->reextract_button->click();
  EXPECT_EQ(Answers->Asked, QStringList{QStringLiteral("Nothing to Re-extract|Import a document or paste text first.")});
}

TEST_F(GrantCallFormTest, AStoreFailureAtTheFooterWarnsAndKeepsTheEdits) {
  auto Form = make_form();
  Form->title_input->setText(QStringLiteral("Kept"));
  // Renaming the table makes the next write fail with a real database error, while the form and
  // its open store know nothing of it beforehand.
  db::Connection(Db).exec(QStringLiteral("ALTER TABLE grant_calls RENAME TO grant_calls_gone"));
  test::SignalLog Saved(Form.get(), &GrantCallForm::Saved);
  Form->save_draft_button->click();
  ASSERT_EQ(Answers->Asked.size(), 1);
  // The words after "in" name a place that differs between runs, so only the start of the message
  // is compared.
  EXPECT_TRUE(Answers->Asked.at(0).startsWith(QStringLiteral("Save|Couldn't save \u201CKept\u201D in ")))
      << Answers->Asked.at(0).toStdString();
  // The database's own error would name the missing table, so finding that name here would mean
  // the raw error had been passed on.
  EXPECT_FALSE(Answers->Asked.at(0).contains(QStringLiteral("grant_calls"))) << "no database wording reaches the user";
  EXPECT_EQ(Saved.count(), 0);
  // A failed save must change nothing in the form: it stays dirty and gets no id, so the user can
  // try again without typing anything anew.
  EXPECT_TRUE(Form->is_dirty());
  EXPECT_FALSE(Form->grant_call_id());
}

TEST_F(GrantCallFormTest, GoalsFollowTheTextUntilTheUserChooses) {
  auto Form = make_form();
  Form->description_text_edit->setPlainText(
      QStringLiteral("Safe drinking water, sanitation and hygiene for rural schools and clinics."));
  fire_debounce(*Form);
  const QStringList Suggested = Form->sdg_picker->values();
  // Which goals are suggested is left open. It matters that there are some, since the later steps
  // compare against this state.
  ASSERT_FALSE(Suggested.isEmpty());
  EXPECT_FALSE(Form->is_sdg_selection_manual());
  EXPECT_EQ(Form->sdg_status_label->text(),
            QStringLiteral("Suggested from the description and requirements. Click a goal to add or remove it."));
  EXPECT_FALSE(Form->sdg_group_label->isHidden());
  EXPECT_TRUE(Form->sdg_group_label->text().startsWith(QStringLiteral("SDG ")));
  // From here on the goals are the user's, so the button that offers to suggest again appears.
  Form->sdg_picker->set_values({QStringLiteral("1 No Poverty")});
  EXPECT_TRUE(Form->is_sdg_selection_manual());
  EXPECT_FALSE(Form->sdg_resuggest_button->isHidden());
  // This text speaks of water and sanitation, so a form still following the text would replace the
  // chosen goal at the refresh.
  Form->description_text_edit->setPlainText(QStringLiteral("Clean water again, with more sanitation."));
  fire_debounce(*Form);
  EXPECT_EQ(Form->sdg_picker->values(), QStringList{QStringLiteral("1 No Poverty")}) << "a hand-made choice stays";
  Form->sdg_resuggest_button->click();
  EXPECT_FALSE(Form->is_sdg_selection_manual());
  EXPECT_TRUE(Form->sdg_resuggest_button->isHidden());
  // Following the text again, the picker must have dropped the goal set by hand, which the new
  // description gives no reason for.
  EXPECT_NE(Form->sdg_picker->values(), QStringList{QStringLiteral("1 No Poverty")});
}

TEST_F(GrantCallFormTest, DonorListIsEachStoredDonorOnceByCodePoint) {
  // Seven calls with a repeated donor, an empty one, both letter cases and two characters far
  // apart in Unicode. The repeat and the empty name drop out, which leaves five entries.
  for (const char* Donor : {"zeta Trust", "Ärzte Fund", "Alpha", "Alpha", "", "\xF0\x9F\x8C\x8A Wave", "\xEF\xBD\x81 Wide"}) {
    GrantCall Call;
    Call.Title = QStringLiteral("c");
    Call.DonorName = QString::fromUtf8(Donor);
    Calls->save(Call);
  }
  auto Form = make_form();
  Form->donor_combo->setCurrentText(QStringLiteral("typed"));
  // The log starts after the typed donor, which is an edit, so it records the refill alone.
  test::SignalLog Dirty(Form.get(), &GrantCallForm::DirtyChanged);
  Form->refresh_donor_suggestions();
  QStringList Listed;
  for (int I = 0; I < Form->donor_combo->count(); ++I) Listed << Form->donor_combo->itemText(I);
  // U+FF41 sorts before U+1F30A by code point, though not by UTF-16 unit.
  EXPECT_EQ(Listed, (QStringList{QStringLiteral("Alpha"), QStringLiteral("zeta Trust"), QString::fromUtf8("\xC3\x84rzte Fund"),
                                 QString::fromUtf8("\xEF\xBD\x81 Wide"), QString::fromUtf8("\xF0\x9F\x8C\x8A Wave")}));
  // Refilling a combo box can replace what stands in its edit field, so the typed donor has to be
  // kept through it.
  EXPECT_EQ(Form->donor_combo->currentText(), QStringLiteral("typed"));
  EXPECT_EQ(Dirty.count(), 0) << "refilling the list is no edit";
}

TEST(RequirementCardTest, LooksFollowVerdictAndTick) {
  struct Case {
    const char* Status;
    bool Confirmed;
    const char* Word;
    const char* BorderToken;
    bool HasBox;
  };
  // The tick matters for an unknown verdict alone, and its box stays after ticking so that it can
  // be undone. A status the card doesn't know looks like an unknown one, but it gets no box and
  // its tick is ignored.
  const Case Cases[] = {
      {"met", false, "\u2714 Meets", "success", false},
      {"not_met", false, "\u2716 Not met", "status_not_met", false},
      {"unknown", false, "? Check", "border_strong", true},
      {"unknown", true, "\u2714 Confirmed", "success", true},
      {"odd", true, "? Check", "border_strong", false},
  };
  for (const Case& C : Cases) {
    RequirementCard Card(QStringLiteral("k"), QStringLiteral("Point <b>x</b>"), QStringLiteral("Budget"),
                         QStringLiteral("#777777"), QString::fromLatin1(C.Status), QStringLiteral("Because."), C.Confirmed);
    EXPECT_EQ(Card.status_label->text(), QString::fromUtf8(C.Word)) << C.Status;
    EXPECT_EQ(Card.border_color(), ThemeManager::color(QString::fromLatin1(C.BorderToken))) << C.Status;
    EXPECT_EQ(Card.confirm_checkbox != nullptr, C.HasBox);
    // The point's text comes from a document, so markup in it must be shown as typed and not
    // interpreted.
    EXPECT_EQ(Card.text_label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(Card.accessibleName().contains(QStringLiteral(": Point <b>x</b>. "))) << Card.accessibleName().toStdString();
  }
  RequirementCard Neutral(QStringLiteral("k"), QStringLiteral("T"), QStringLiteral("Budget"), QString(),
                          QStringLiteral("unknown"), QStringLiteral("Why."), false);
  test::SignalLog Toggled(&Neutral, &RequirementCard::ConfirmationToggled);
  // Ticking sends one signal and also rewrites the reason and the accessible name, so a screen
  // reader hears the new state and not "Why." from before.
  Neutral.confirm_checkbox->setChecked(true);
  ASSERT_EQ(Toggled.count(), 1);
  EXPECT_EQ(Neutral.reason_label->text(), QStringLiteral("Confirmed by you."));
  EXPECT_EQ(Neutral.accessibleName(), QStringLiteral("Confirmed: T. Confirmed by you."));
}

}  // namespace
}  // namespace qz

#include "screens/grant_call_intake/form.h"

#include "core/locale_service.h"
#include "core/db.h"
#include "core/theme.h"
#include "screens/grant_call_intake/intake_fixture.h"
#include "screens/grant_call_intake/requirement_card.h"
#include "screens/ngo_profile/widgets_common.h"
#include "widgets/card_grid.h"
#include "widgets/chip_field.h"
#include "widgets/currency_input.h"
#include "widgets/file_dialog_folder.h"
#include "widgets/feedback.h"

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
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QMouseEvent>

#include <optional>

namespace qz {
namespace {

using test::IntakeTest;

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
  EXPECT_FALSE(Form->checklist_empty_label->isHidden());
  EXPECT_TRUE(Form->checklist_summary_label->isHidden());
  EXPECT_TRUE(Form->ngo_profile().has_value());
  EXPECT_TRUE(Form->currency_banner->isHidden());
  const auto [Frame, Body, Subtitle] = GrantCallForm::make_section(QStringLiteral("x"), QStringLiteral("T"));
  EXPECT_EQ(Subtitle, nullptr);
  delete Frame;
}

// The calendar of a call without a deadline opens on today's month (the test's today is
// 1 March 2026), not on the month of the "No deadline" sentinel; opened on a call with a deadline
// it shows the deadline's month; picking nothing keeps "No deadline".
TEST_F(GrantCallFormTest, TheCalendarOpensOnTodayWithoutADeadlineAndOnTheDeadlineWithOne) {
  auto Form = make_form();
  Form->resize(900, 700);
  Form->show();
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
    EXPECT_TRUE(Calendar != nullptr && Calendar->isVisible());
    return Calendar;
  };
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
  EXPECT_EQ(Titles.last().at(0).toString(), QStringLiteral("Untitled call"));
  EXPECT_FALSE(Form->is_dirty());
  Form->title_input->setText(QStringLiteral("Water"));
  Form->title_input->setText(QString());
  ASSERT_EQ(Dirty.count(), 2);
  EXPECT_TRUE(Dirty.at(0).at(0).toBool());
  EXPECT_FALSE(Dirty.at(1).at(0).toBool());
  EXPECT_TRUE(Form->is_empty());
  // The long boxes are compared after the pause; has_unsaved_changes does not wait.
  Form->key_points_text_edit->setPlainText(QStringLiteral("x"));
  EXPECT_FALSE(Form->is_dirty());
  EXPECT_TRUE(Form->key_points_timer()->isActive());
  EXPECT_TRUE(Form->has_unsaved_changes());
  Form->key_points_text_edit->clear();
  fire_debounce(*Form);
  EXPECT_FALSE(Form->is_dirty());
  Form->description_text_edit->setPlainText(QStringLiteral("\n"));
  fire_debounce(*Form);
  EXPECT_TRUE(Form->is_dirty()) << "a trailing line break counts";
  // Clearing the deadline after setting one is a change too.
  Form->description_text_edit->clear();
  Form->set_deadline(QDate(2026, 5, 1));
  EXPECT_TRUE(Form->is_dirty());
  Form->deadline_clear_button->click();
  EXPECT_FALSE(Form->has_unsaved_changes());
}

TEST_F(GrantCallFormTest, SaveValidatesTitleAndForSavedCallsTheDonor) {
  struct Case {
    const char* Status;
    const char* Title;
    const char* Donor;
    bool Stored;
    bool TitleError;
    bool DonorError;
  };
  const Case Cases[] = {
      {"draft", "", "", false, true, false},
      {"draft", " Water ", "", true, false, false},
      {"saved", "Water", "", false, false, true},
      {"saved", "", "", false, true, true},
      {"saved", "Water", "Fund", true, false, false},
  };
  for (const Case& C : Cases) {
    auto Form = make_form();
    Form->show();
    test::SignalLog Saved(Form.get(), &GrantCallForm::Saved);
    Form->title_input->setText(QString::fromUtf8(C.Title));
    Form->donor_combo->setCurrentText(QString::fromUtf8(C.Donor));
    EXPECT_EQ(Form->save(QString::fromLatin1(C.Status), false), C.Stored) << C.Status << C.Title;
    EXPECT_EQ(Saved.count(), C.Stored ? 1 : 0);
    EXPECT_EQ(Form->title_error->isVisible(), C.TitleError) << C.Status << C.Title;
    EXPECT_EQ(Form->donor_error->isVisible(), C.DonorError) << C.Status << C.Title;
    if (C.TitleError) {
      EXPECT_TRUE(Form->title_input->hasFocus() || !QApplication::focusWidget());
    }
    if (C.Stored) {
      const auto Row = Calls->get_by_id(*Form->grant_call_id());
      ASSERT_TRUE(Row);
      EXPECT_EQ(Row->Title, QStringLiteral("Water"));
      EXPECT_EQ(Row->Status, QString::fromLatin1(C.Status));
      EXPECT_FALSE(Form->is_dirty());
    }
  }
}

TEST_F(GrantCallFormTest, TicksDeadlineAndGoalsSurviveSaveAndLoad) {
  auto Form = make_form();
  Form->title_input->setText(QStringLiteral("Clinics"));
  Form->key_points_text_edit->setPlainText(QStringLiteral("Field staff speak the local language\nShare a safeguarding policy"));
  fire_debounce(*Form);
  auto Cards = Form->checklist_card_grid->cards();
  ASSERT_EQ(Cards.size(), 2);
  auto* First = qobject_cast<RequirementCard*>(Cards.at(0));
  ASSERT_TRUE(First && First->confirm_checkbox);
  First->confirm_checkbox->setChecked(true);
  EXPECT_TRUE(Form->is_dirty()) << "a tick counts at once";
  EXPECT_EQ(Form->checklist_summary_label->text(),
            QStringLiteral("\u2714 1 met   \u00B7   \u2716 0 not met   \u00B7   ? 1 to check"));
  Form->sdg_picker->set_values({QStringLiteral("3 Good Health and Well-being")});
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
  EXPECT_EQ(Dirty.count(), 0);
  EXPECT_EQ(Again->grant_call_id(), Row->Id);
  EXPECT_EQ(Again->deadline_date_edit->text(), QStringLiteral("No deadline"));
  EXPECT_TRUE(Again->is_sdg_selection_manual());
  EXPECT_EQ(Again->confirmed_keys().size(), 1);
  auto* Reloaded = qobject_cast<RequirementCard*>(Again->checklist_card_grid->cards().at(0));
  EXPECT_TRUE(Reloaded->is_confirmed());
  fire_debounce(*Again);
  EXPECT_FALSE(Again->is_dirty());
}

TEST_F(GrantCallFormTest, SaveRightAfterAnEditStoresTheCurrentChecklist) {
  auto Form = make_form();
  Form->title_input->setText(QStringLiteral("Quick"));
  Form->key_points_text_edit->setPlainText(QStringLiteral("Provide a budget narrative"));
  ASSERT_TRUE(Form->key_points_timer()->isActive());
  ASSERT_TRUE(Form->save());
  EXPECT_EQ(Calls->get_by_id(*Form->grant_call_id())->Checklist.size(), 1u);
  EXPECT_FALSE(Form->key_points_timer()->isActive());
}

TEST_F(GrantCallFormTest, CeilingInAnotherCurrencyIsStoredUnderItsOwnCode) {
  LocaleService& Locale = LocaleService::instance();
  const QString Before = Locale.currency_code();
  auto Form = make_form();
  Form->title_input->setText(QStringLiteral("Euro call"));
  Form->apply_extraction(QStringLiteral("Euro call\nGrants of up to EUR 50,000 are available.\n"));
  const QString Configured = Locale.currency_code();
  ASSERT_EQ(Form->authored_currency_code(), Configured == u"EUR" ? Configured : QStringLiteral("EUR"));
  ASSERT_TRUE(Form->save());
  const auto Row = Calls->get_by_id(*Form->grant_call_id());
  EXPECT_EQ(Row->MaxFundingCurrency, QStringLiteral("EUR"));
  EXPECT_EQ(Row->MaxFundingAmount, 50000.0);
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
  EXPECT_TRUE(Answers->Asked.isEmpty());
  EXPECT_EQ(Form->donor_combo->currentText(), QString());
  Form->title_input->setText(QStringLiteral("Keep me"));
  Answers->QuestionAnswer = QMessageBox::No;
  Form->cancel_button->click();
  EXPECT_EQ(Form->title_input->text(), QStringLiteral("Keep me"));
  Answers->QuestionAnswer = QMessageBox::Yes;
  Form->cancel_button->click();
  EXPECT_EQ(Form->tab_title(), QStringLiteral("Untitled call"));
  EXPECT_EQ(Answers->Asked.size(), 2);
}

TEST_F(GrantCallFormTest, FilterChipsNarrowTheCardsButCountEverything) {
  auto Form = make_form();
  Form->key_points_text_edit->setPlainText(
      QStringLiteral("Submit audited financial statements\n  \nBudget must not exceed the ceiling\nApply before the deadline"));
  fire_debounce(*Form);
  EXPECT_EQ(Form->checklist_filter_buttons.value(QStringLiteral("All"))->text(), QStringLiteral("All (3)"));
  QPushButton* Budget = Form->checklist_filter_buttons.value(QStringLiteral("Budget"));
  Budget->click();
  EXPECT_EQ(Form->active_filter_category(), QStringLiteral("Budget"));
  const int Shown = int(Form->checklist_card_grid->cards().size());
  EXPECT_EQ(Budget->text(), QStringLiteral("Budget (") + QString::number(Shown) + QStringLiteral(")"));
  EXPECT_TRUE(Form->checklist_empty_label->isHidden());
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
    QFont Bold = Chip->font();
    Bold.setBold(true);
    EXPECT_GE(Chip->width(), QFontMetrics(Bold).horizontalAdvance(Chip->text()) + 24) << Chip->text().toStdString();
  }
}

TEST_F(GrantCallFormTest, ARefreshRebuildsOnlyTheCardsOfChangedOrTickedPoints) {
  auto Form = make_form();
  const QStringList Points{QStringLiteral("Submit audited financial statements"),
                           QStringLiteral("Budget must not exceed the ceiling"),
                           QStringLiteral("Share a safeguarding policy")};
  Form->key_points_text_edit->setPlainText(Points.join(u'\n'));
  fire_debounce(*Form);
  const QList<QWidget*> Before = Form->checklist_card_grid->cards();
  ASSERT_EQ(Before.size(), 3);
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
  if (Unknown->confirm_checkbox != nullptr) {
    Unknown->confirm_checkbox->click();
    fire_debounce(*Form);
    auto* Again = qobject_cast<RequirementCard*>(Form->checklist_card_grid->cards().at(2));
    ASSERT_NE(Again, nullptr);
    EXPECT_TRUE(Again->is_confirmed());
  }
}

TEST_F(GrantCallFormTest, ImportsAndRefusalsFromTheCorpus) {
  struct Case {
    const char* File;
    const char* Box;  // the first words of what was asked, empty for none
    bool Filled;
  };
  const Case Cases[] = {
      {"docx/hhs-nofo_lists.docx", "", true},
      {"pdf/pdfplumber_password-example.pdf", "Import|Couldn't read \u201Cpdfplumber_password-example.pdf\u201D.", false},
      {"docx/poi_truncated62886.docx", "Import|Couldn't read \u201Cpoi_truncated62886.docx\u201D.", false},
      {"doc/poi_53379_application-guidance.doc", "Unsupported File|Legacy .doc files are not supported. Please save the file as .docx or .pdf, or "
                       "use Paste text\u2026 instead.", false},
  };
  for (const Case& C : Cases) {
    auto Form = make_form();
    Answers->Asked.clear();
    Answers->OpenPath = test::corpus_path(QString::fromUtf8(C.File));
    // Box texts are read from the box itself; the scripted prompter only records titles.
    QString Shown;
    Answers->OnDialog = [&Shown](QDialog& Dialog) {
      if (auto* Box = qobject_cast<QMessageBox*>(&Dialog)) Shown = Dialog.windowTitle() + u'|' + Box->text();
      return int(QDialog::Rejected);
    };
    Form->import_file_button->click();
    const QString Asked = Shown.isEmpty() ? Answers->Asked.value(0) : Shown;
    const QString Expected = QString::fromUtf8(C.Box);
    EXPECT_TRUE(Expected.isEmpty() ? Asked.isEmpty() : Asked.startsWith(Expected)) << C.File << " " << Asked.toStdString();
    EXPECT_EQ(!Form->title_input->text().isEmpty(), C.Filled) << C.File;
    if (C.Filled) {
      EXPECT_EQ(Form->import_status_label->text(),
                QStringLiteral("Imported hhs-nofo_lists.docx \u2014 requirements extracted offline."));
      EXPECT_EQ(Form->title_input->toolTip(), QString::fromUtf16(grant_call_form::AUTOFILL_TOOLTIP));
      EXPECT_TRUE(Form->is_dirty());
      Form->reextract_button->click();
      Form->reextract_button->click();
      EXPECT_TRUE(Form->import_status_label->text().endsWith(QStringLiteral(" (re-extracted) (re-extracted)")));
    } else {
      EXPECT_EQ(Form->import_status_label->text(), QStringLiteral("No file imported yet \u2014 fully offline extraction."));
    }
  }
}

// Import opens its file dialog in the home folder, then in the folder of the file last chosen in
// any of the program's file dialogs; never in the folder the program was started from.
TEST_F(GrantCallFormTest, TheImportDialogOpensAtHomeThenWhereTheLastFileWasChosen) {
  auto Form = make_form();
  Answers->OpenPath.clear();
  Form->import_file_button->click();
  file_dialog_folder::remember(path(QStringLiteral("calls/fund.pdf")));
  ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("calls"))));
  Form->import_file_button->click();
  EXPECT_EQ(Answers->OpenedIn, (QStringList{QDir::homePath(), path(QStringLiteral("calls"))}));
  EXPECT_TRUE(Answers->Asked.isEmpty());
}

TEST_F(GrantCallFormTest, PasteFillsFromTextAndIgnoresBlankText) {
  QFile Html(test::corpus_path(QStringLiteral("html/hhs-nofo_step_one.html")));
  ASSERT_TRUE(Html.open(QIODevice::ReadOnly));
  QTextDocument Doc;
  Doc.setHtml(QString::fromUtf8(Html.readAll()));
  for (const QString& Pasted : {QStringLiteral("  \n\n "), Doc.toPlainText()}) {
    auto Form = make_form();
    Answers->OnDialog = [&Pasted](QDialog& Dialog) {
      Dialog.findChild<QTextEdit*>(QStringLiteral("pasteTextBox"))->setPlainText(Pasted);
      return int(QDialog::Accepted);
    };
    Form->paste_button->click();
    const bool Blank = Pasted.trimmed().isEmpty();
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
  Fresh->reextract_button->click();
  EXPECT_EQ(Answers->Asked, QStringList{QStringLiteral("Nothing to Re-extract|Import a document or paste text first.")});
}

TEST_F(GrantCallFormTest, AStoreFailureAtTheFooterWarnsAndKeepsTheEdits) {
  auto Form = make_form();
  Form->title_input->setText(QStringLiteral("Kept"));
  db::Connection(Db).exec(QStringLiteral("ALTER TABLE grant_calls RENAME TO grant_calls_gone"));
  test::SignalLog Saved(Form.get(), &GrantCallForm::Saved);
  Form->save_draft_button->click();
  ASSERT_EQ(Answers->Asked.size(), 1);
  EXPECT_TRUE(Answers->Asked.at(0).startsWith(QStringLiteral("Save|Couldn't save \u201CKept\u201D.")));
  EXPECT_FALSE(Answers->Asked.at(0).contains(QStringLiteral("grant_calls"))) << "no database wording reaches the user";
  EXPECT_EQ(Saved.count(), 0);
  EXPECT_TRUE(Form->is_dirty());
  EXPECT_FALSE(Form->grant_call_id());
}

TEST_F(GrantCallFormTest, GoalsFollowTheTextUntilTheUserChooses) {
  auto Form = make_form();
  Form->description_text_edit->setPlainText(
      QStringLiteral("Safe drinking water, sanitation and hygiene for rural schools and clinics."));
  fire_debounce(*Form);
  const QStringList Suggested = Form->sdg_picker->values();
  ASSERT_FALSE(Suggested.isEmpty());
  EXPECT_FALSE(Form->is_sdg_selection_manual());
  EXPECT_EQ(Form->sdg_status_label->text(),
            QStringLiteral("Suggested from the description and requirements. Click a goal to add or remove it."));
  EXPECT_FALSE(Form->sdg_group_label->isHidden());
  EXPECT_TRUE(Form->sdg_group_label->text().startsWith(QStringLiteral("SDG ")));
  Form->sdg_picker->set_values({QStringLiteral("1 No Poverty")});
  EXPECT_TRUE(Form->is_sdg_selection_manual());
  EXPECT_FALSE(Form->sdg_resuggest_button->isHidden());
  Form->description_text_edit->setPlainText(QStringLiteral("Clean water again, with more sanitation."));
  fire_debounce(*Form);
  EXPECT_EQ(Form->sdg_picker->values(), QStringList{QStringLiteral("1 No Poverty")}) << "a hand-made choice stays";
  Form->sdg_resuggest_button->click();
  EXPECT_FALSE(Form->is_sdg_selection_manual());
  EXPECT_TRUE(Form->sdg_resuggest_button->isHidden());
  EXPECT_NE(Form->sdg_picker->values(), QStringList{QStringLiteral("1 No Poverty")});
}

TEST_F(GrantCallFormTest, DonorListIsEachStoredDonorOnceByCodePoint) {
  for (const char* Donor : {"zeta Trust", "Ärzte Fund", "Alpha", "Alpha", "", "\xF0\x9F\x8C\x8A Wave", "\xEF\xBD\x81 Wide"}) {
    GrantCall Call;
    Call.Title = QStringLiteral("c");
    Call.DonorName = QString::fromUtf8(Donor);
    Calls->save(Call);
  }
  auto Form = make_form();
  Form->donor_combo->setCurrentText(QStringLiteral("typed"));
  test::SignalLog Dirty(Form.get(), &GrantCallForm::DirtyChanged);
  Form->refresh_donor_suggestions();
  QStringList Listed;
  for (int I = 0; I < Form->donor_combo->count(); ++I) Listed << Form->donor_combo->itemText(I);
  // U+FF41 sorts before U+1F30A by code point, though not by UTF-16 unit.
  EXPECT_EQ(Listed, (QStringList{QStringLiteral("Alpha"), QStringLiteral("zeta Trust"), QString::fromUtf8("\xC3\x84rzte Fund"),
                                 QString::fromUtf8("\xEF\xBD\x81 Wide"), QString::fromUtf8("\xF0\x9F\x8C\x8A Wave")}));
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
    EXPECT_EQ(Card.text_label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(Card.accessibleName().contains(QStringLiteral(": Point <b>x</b>. "))) << Card.accessibleName().toStdString();
  }
  RequirementCard Neutral(QStringLiteral("k"), QStringLiteral("T"), QStringLiteral("Budget"), QString(),
                          QStringLiteral("unknown"), QStringLiteral("Why."), false);
  test::SignalLog Toggled(&Neutral, &RequirementCard::ConfirmationToggled);
  Neutral.confirm_checkbox->setChecked(true);
  ASSERT_EQ(Toggled.count(), 1);
  EXPECT_EQ(Neutral.reason_label->text(), QStringLiteral("Confirmed by you."));
  EXPECT_EQ(Neutral.accessibleName(), QStringLiteral("Confirmed: T. Confirmed by you."));
}

}  // namespace
}  // namespace qz

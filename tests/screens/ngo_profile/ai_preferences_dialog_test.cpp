/*
 * Drives the AI writing preferences dialog offscreen and checks what it shows, what it refuses and
 * what it saves. Most tests build the dialog from a profile, set its public controls, fire the
 * debounce timer by hand through the probe, then read the rail, meter, previews or draft. Modal
 * windows never block: a recording prompter notes each warning and answers a dialog with the next
 * queued script, which must therefore be queued before the click that opens it. The fixture gives
 * each test its own database path and a fresh shared locale service.
 */
#include "core/config.h"
#include "core/font_manager.h"
#include "core/locale_service.h"
#include "core/stylesheet.h"
#include "core/theme.h"
#include "repositories/db_location.h"
#include "repositories/ngo_profile_repository.h"
#include "screens/ngo_profile/dialogs_ai_preferences.h"
#include "screens/ngo_profile/ngo_profile_screen.h"
#include "screens/ngo_profile/widgets_common.h"
#include "services/ai/budgets.h"
#include "services/ai/ngo_profile_ai.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"
#include "utils/record_json.h"
#include "widgets/chip_field.h"
#include "widgets/choice_field.h"
#include "widgets/prompter.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace qz {

// Reaches the dialog's private workings the way the dialog itself uses them.
struct AIPreferencesDialogProbe {
  static QTimer* timer(AIPreferencesDialog& D) { return D.preview_timer_; }
  static std::vector<ChangeSignal> change_signals(const AIPreferencesDialog& D) { return D.change_signals(); }
  static AIWritingPreferences draft(const AIPreferencesDialog& D) { return D.draft_preferences(); }
  static QMap<QString, QString> annotations(const AIPreferencesDialog& D, const AIWritingPreferences& P) {
    return D.rail_annotations(P);
  }
  static QString request_json(const AIPreferencesDialog& D, const AIWritingPreferences& P, const QString& Section) {
    return D.request_json(P, Section);
  }
  // The debounce ran out: what the timer's timeout does, without waiting.
  static void time_out(AIPreferencesDialog& D) {
    // A failed ASSERT leaves only this helper, not the calling test. It makes each call also prove
    // that something had scheduled a refresh since the timer last stopped.
    ASSERT_TRUE(D.preview_timer_->isActive());
    // Stopped first, so a later processEvents cannot deliver a second timeout and a following
    // isActive check sees only new changes.
    D.preview_timer_->stop();
    // QTimer's timeout signal is private and cannot be emitted from outside the class, so it is
    // raised by name through the meta-object. With sender and receiver in one thread the refresh
    // has finished when this returns.
    QMetaObject::invokeMethod(D.preview_timer_, "timeout");
  }
};

namespace {

using Probe = AIPreferencesDialogProbe;

// Stands in for real message boxes and modal loops. Warnings are stored for the test to read, and
// a dialog is handed, already built but not executed, to the script at the front of the queue,
// whose return value becomes the dialog's result.
class RecordingPrompter : public Prompter {
 public:
  struct Asked {
    QString Title, Text;
  };
  std::vector<Asked> Warnings;
  std::deque<std::function<int(QDialog&)>> Dialogs;

  QMessageBox::StandardButton warning(QWidget*, const QString& Title, const QString& Text,
                                      QMessageBox::StandardButtons) override {
    Warnings.push_back({Title, Text});
    return QMessageBox::Ok;
  }
  int exec_dialog(QDialog& Dialog) override {
    // With no script queued the dialog counts as cancelled, so an unplanned dialog neither hangs
    // the run nor saves anything.
    if (Dialogs.empty()) return QDialog::Rejected;
    // The script leaves the queue before it runs, so a dialog opened from inside it would take the
    // next entry and not the same one again.
    auto Script = std::move(Dialogs.front());
    Dialogs.pop_front();
    return Script(Dialog);
  }
};

// Holds the globals that the dialog and the profile screen reach indirectly: database path, locale
// service and prompter. All three are process-wide, so what SetUp installs TearDown has to take
// out again.
class AIPreferencesDialogTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    const QString DbPath = path(QStringLiteral("proposals.db"));
    // The path is captured by value because the lookup is called long after SetUp has returned.
    db_location::set_preferences_db_path_lookup([DbPath] { return DbPath; });
    locale_service::reset_shared_instance();
    // The prompter is shared between the global slot and the fixture, which lets a test queue
    // scripts and read warnings while the code under test uses the same object.
    Ask = std::make_shared<RecordingPrompter>();
    prompter::set_current(Ask);
  }
  void TearDown() override {
    prompter::set_current(nullptr);
    db_location::set_preferences_db_path_lookup(nullptr);
    locale_service::reset_shared_instance();
  }
  static QStringList rail_texts(const AIPreferencesDialog& D) {
    QStringList Texts;
    for (int I = 0; I < D.rail->count(); ++I) Texts << D.rail->item(I)->text();
    return Texts;
  }
  static QStringList rail_tips(const AIPreferencesDialog& D) {
    QStringList Tips;
    for (int I = 0; I < D.rail->count(); ++I) Tips << D.rail->item(I)->toolTip();
    return Tips;
  }
  // Presses the remove button of one table row. The button sits beside the row widget, not inside
  // it, hence the search from the parent. Every ✕ found there is clicked, so the parent must hold
  // no more than this row's. The row index has to exist.
  static void click_remove(DynamicRowsTable* Table, int Row) {
    QWidget* Widget = Table->row_widgets().at(Row);
    for (QPushButton* Button : Widget->parentWidget()->findChildren<QPushButton*>()) {
      if (Button->text() == QStringLiteral("✕")) Button->click();
    }
  }
  // Enters a chip without focus or key events: the text is set directly, then the line edit's
  // returnPressed signal is raised by name.
  static void type_chip(ChipField* Field, const QString& Text) {
    auto* Entry = Field->findChild<QLineEdit*>();
    Entry->setText(Text);
    QMetaObject::invokeMethod(Entry, "returnPressed");
  }

  std::shared_ptr<RecordingPrompter> Ask;
};

// The expanded rail for an empty profile: icon, label and, where a pane has one, its annotation
// after three spaces. The index in this list is also the index of the pane in the stack.
const QStringList LABELS_ONLY = {"🗣  Voice", "🌐  Language", "📐  Structure", "🔤  Vocabulary   0/3",
                                 "📌  Facts   0/6", "🛡  Guardrails   🔒", "⚙  Model", "👁  Preview"};
const QStringList ICONS_ONLY = {"🗣", "🌐", "📐", "🔤", "📌", "🛡", "⚙", "👁"};
// Tooltips stay the same in both rail widths and carry no counts. With the rail collapsed to icons
// they are the only place where the pane names remain.
const QStringList TIPS = {"Voice", "Language", "Structure", "Vocabulary", "Facts", "Guardrails", "Model", "Preview"};

TEST_F(AIPreferencesDialogTest, OpensOnTheVoicePaneAndTheRailFollowsTheWidthAfterTheDebounce) {
  AIPreferencesDialog Dialog{NGOProfile{}};
  EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("🤖 Edit: AI Writing Preferences"));
  Dialog.show();
  // Showing only queues the resize and layout work; the sizes below are right once those events
  // have been delivered.
  QCoreApplication::processEvents();
  EXPECT_EQ(Dialog.size(), QSize(980, 660));
  // The expanded width is asked of the dialog and not fixed here, because it may exceed the
  // constant, which is only its lower bound.
  const int Expanded = Dialog.expanded_rail_width();
  EXPECT_GE(Expanded, AIPreferencesDialog::RAIL_EXPANDED_WIDTH);
  EXPECT_EQ(Dialog.rail->width(), Expanded);
  EXPECT_EQ(Dialog.rail->currentRow(), 0);
  EXPECT_EQ(Dialog.stack->count(), 8);
  EXPECT_EQ(rail_texts(Dialog), LABELS_ONLY);
  Dialog.rail->setCurrentRow(4);
  EXPECT_EQ(Dialog.stack->currentIndex(), 4);

  struct Case {
    int Width, RailWidth;
    QStringList Texts;
  };
  // The rail collapses below 900 px: 899 gives 46 px and icons, 900 gives the full width again.
  // The order matters, since each width flips the mode left by the one before, starting from 980.
  // Two neighbours in the same mode would fail the check that the row texts are still the old
  // ones.
  for (const Case& C : std::vector<Case>{{899, 46, ICONS_ONLY}, {900, Expanded, LABELS_ONLY}, {760, 46, ICONS_ONLY}}) {
    Dialog.resize(C.Width, 660);
    QCoreApplication::processEvents();
    EXPECT_EQ(Dialog.rail->width(), C.RailWidth) << C.Width;
    // The rows follow only once the quiet period has passed.
    EXPECT_TRUE(Probe::timer(Dialog)->isActive());
    EXPECT_NE(rail_texts(Dialog), C.Texts) << C.Width;
    Probe::time_out(Dialog);
    EXPECT_EQ(rail_texts(Dialog), C.Texts) << C.Width;
    EXPECT_EQ(rail_tips(Dialog), TIPS);
  }
}

// Under the application's sheet and font every rail row reads on one line, its annotation beside
// its label ("Vocabulary   0/3", "Guardrails   🔒"), also with the widest count a row can show.
TEST_F(AIPreferencesDialogTest, RailRowsStayOnOneLineUnderTheApplicationLook) {
  // Font and style sheet belong to the whole application, so the font is kept for restoring at the
  // end; otherwise the measurements of later tests would shift. The inner block destroys the
  // dialog before both are put back.
  const QFont Font = QApplication::font();
  qApp->setStyleSheet(stylesheet::app_stylesheet());
  QApplication::setFont(FontManager::create_default_font());
  {
    AIPreferencesDialog Dialog{NGOProfile{}};
    Dialog.show();
    QCoreApplication::processEvents();
    Probe::time_out(Dialog);
    Dialog.rail->setCurrentRow(3);
    test::grab_for_review(Dialog, "ai_preferences_", "rail_application_look");
    QFont Bold = Dialog.rail->font();
    Bold.setWeight(QFont::DemiBold);  // the selected row's weight, the widest a row gets
    const QFontMetrics Metrics(Bold);
    // The first row has no annotation and serves as the height of a single line. A row that
    // wrapped would be taller than this.
    const int SingleLine = Dialog.rail->visualItemRect(Dialog.rail->item(0)).height();
    ASSERT_EQ(Dialog.rail->item(3)->text(), QStringLiteral("🔤  Vocabulary   0/3"));
    ASSERT_EQ(Dialog.rail->item(5)->text(), QStringLiteral("🛡  Guardrails   🔒"));
    for (int I = 0; I < Dialog.rail->count(); ++I) {
      QListWidgetItem* Item = Dialog.rail->item(I);
      const QString Text = Item->text();
      QString Widest = Text;
      // Digits differ in width in many fonts, so each one is measured as an 8: "0/3" is checked as
      // "8/8", which leaves room for other counts of the same length.
      for (QChar& C : Widest) {
        if (C.isDigit()) C = u'8';
      }
      // The item's padding (8 px a side) and the style's text margins come off the row's width.
      const int Room = Dialog.rail->visualItemRect(Item).width() - 16 - 6;
      EXPECT_LE(Metrics.horizontalAdvance(Widest), Room) << Text.toStdString();
      EXPECT_EQ(Dialog.rail->visualItemRect(Item).height(), SingleLine) << Text.toStdString();
    }
  }
  qApp->setStyleSheet(QString());
  QApplication::setFont(Font);
}

// Feeds preference structs straight to the annotation function, without the panes. Vocabulary
// counts filled lists out of three, Facts filled sources out of six, Structure the number of
// section rules.
TEST_F(AIPreferencesDialogTest, RailAnnotationsCountFilledListsAndVisibleText) {
  AIPreferencesDialog Dialog{NGOProfile{}};
  struct Case {
    const char* Name;
    std::function<void(AIWritingPreferences&)> Change;
    QString Vocabulary, Facts, Structure;
  };
  // An empty Structure text also matches a missing key, because QMap::value then returns a null
  // QString, which compares equal to "". Text fields count only when they hold a visible
  // character, so line breaks, tabs and a no-break space still give 0/6.
  const std::vector<Case> Cases = {
      {"nothing", [](AIWritingPreferences&) {}, "0/3", "0/6", ""},
      {"white space only", [](AIWritingPreferences& P) { P.ExtraFacts = " \n\t\n "; P.StyleExemplar = "\u00A0"; }, "0/3",
       "0/6", ""},
      {"one visible character", [](AIWritingPreferences& P) { P.ExtraFacts = " \n.\n"; }, "0/3", "1/6", ""},
      {"never-mention is no fact", [](AIWritingPreferences& P) { P.DoNotMention = {"X"}; }, "0/3", "0/6", ""},
      {"every fact",
       [](AIWritingPreferences& P) {
         // One entry is enough for a list to count, even one whose texts are blank. Together the
         // six assignments fill each source once and give 6/6.
         P.Programmes = {{"", ""}};
         P.ProofPoints = {{"", ""}};
         P.ApprovedFigures = {"1"};
         P.NameablePartners = {"A"};
         P.ExtraFacts = "x";
         P.StyleExemplar = "y";
       },
       "0/3", "6/6", ""},
      {"two lists and one rule",
       [](AIWritingPreferences& P) {
         P.PreferredTerms = {"a"};
         P.Glossary = {{"A", "B"}};
         // A single rule gives "1 set". The next case shows that rules are counted as they stand:
         // three default-constructed ones give "3 set", although they set nothing.
         P.SectionRules = {{.SectionName = "Budget", .MinWords = 400}};
       },
       "2/3", "0/6", "1 set"},
      {"three rules", [](AIWritingPreferences& P) { P.SectionRules = {{}, {}, {}}; }, "0/3", "0/6", "3 set"},
  };
  for (const Case& C : Cases) {
    AIWritingPreferences P;
    C.Change(P);
    const QMap<QString, QString> A = Probe::annotations(Dialog, P);
    EXPECT_EQ(A.value("vocabulary"), C.Vocabulary) << C.Name;
    EXPECT_EQ(A.value("facts"), C.Facts) << C.Name;
    EXPECT_EQ(A.value("structure"), C.Structure) << C.Name;
    EXPECT_EQ(A.value("guardrails"), QStringLiteral("🔒")) << C.Name;
    // These panes must have no entry at all, so that their rail rows show the bare label.
    for (const char* Key : {"voice", "language", "model", "preview"}) EXPECT_FALSE(A.contains(Key)) << C.Name;
  }
  // A matrix row set on screen shows in the rail after the refresh.
  Dialog.section_rule_matrix->rows().at(0).MinWordsSpin->setValue(300);
  type_chip(Dialog.preferred_terms_chip_field, "community");
  Dialog.add_glossary_button->click();
  Probe::time_out(Dialog);
  EXPECT_EQ(Dialog.rail->item(2)->text(), QStringLiteral("📐  Structure   1 set"));
  EXPECT_EQ(Dialog.rail->item(3)->text(), QStringLiteral("🔤  Vocabulary   1/3"));
}

// Pins both the wording and the order of the checks made on saving: words, paragraphs, sentences,
// seed. Only the first failure is reported, in one warning.
TEST_F(AIPreferencesDialogTest, SaveShowsTheFirstFailedCheckAndStaysOpenUntilCorrected) {
  struct Case {
    int MinWords, Target, MinPara, MaxPara, MinSent, MaxSent;
    bool Lock;
    int Seed;
    QString Message;
  };
  const QString Words = "Target words cannot be lower than the minimum words per section.";
  const QString Paragraphs = "Maximum paragraphs cannot be lower than the minimum.";
  const QString Sentences = "Maximum sentences per paragraph cannot be lower than the minimum.";
  const QString Seed = "Reproducible drafts need a seed. Enter any number, or turn the setting off.";
  // Each failing case also breaks every later rule, so the message proves the order. With 290
  // words against a minimum of 300, the paragraph, sentence and seed entries are wrong too, yet
  // only the words message appears. The first case shows that equal values pass, and the last that
  // 1 is enough as a seed. Seed 0 is refused only while the lock is on.
  const std::vector<Case> Cases = {
      {300, 300, 4, 4, 5, 5, true, 7, ""},
      {300, 290, 5, 4, 6, 5, true, 0, Words},
      {300, 310, 5, 4, 6, 5, true, 0, Paragraphs},
      {300, 310, 4, 5, 6, 5, true, 0, Sentences},
      {300, 310, 4, 5, 5, 6, true, 0, Seed},
      {300, 310, 4, 5, 5, 6, false, 0, ""},
      {300, 310, 4, 5, 5, 6, true, 1, ""},
  };
  for (const Case& C : Cases) {
    AIPreferencesDialog Dialog{NGOProfile{}};
    Dialog.min_words_spin->setValue(C.MinWords);
    Dialog.target_words_spin->setValue(C.Target);
    Dialog.min_paragraphs_spin->setValue(C.MinPara);
    Dialog.max_paragraphs_spin->setValue(C.MaxPara);
    Dialog.min_sentences_spin->setValue(C.MinSent);
    Dialog.max_sentences_spin->setValue(C.MaxSent);
    Dialog.lock_seed_checkbox->setChecked(C.Lock);
    Dialog.seed_spin->setValue(C.Seed);
    // validate() gives no value when all is well. value_or turns that into a null string, which
    // equals the empty message of the passing cases.
    EXPECT_EQ(Dialog.validate().value_or(QString()), C.Message);
    // The prompter outlives the dialogs of this loop, so warnings from an earlier case have to go
    // before they are counted.
    Ask->Warnings.clear();
    Dialog.save_button->click();
    if (C.Message.isEmpty()) {
      EXPECT_EQ(Dialog.result(), QDialog::Accepted);
      EXPECT_TRUE(Ask->Warnings.empty());
    } else {
      EXPECT_NE(Dialog.result(), QDialog::Accepted) << C.Message.toStdString();
      ASSERT_EQ(Ask->Warnings.size(), 1u);
      EXPECT_EQ(Ask->Warnings[0].Title, QStringLiteral("Check your entries"));
      EXPECT_EQ(Ask->Warnings[0].Text, C.Message);
      // A refused save must leave the entries as typed, so the user can correct them.
      EXPECT_EQ(Dialog.target_words_spin->value(), C.Target);
      // After the correction the same dialog saves.
      Dialog.target_words_spin->setValue(400);
      // These values cure all the failing cases at once: 400 words against a minimum of 300, 6
      // paragraphs against at most 5, 8 sentences against at most 6, and a seed other than 0.
      Dialog.max_paragraphs_spin->setValue(6);
      Dialog.max_sentences_spin->setValue(8);
      Dialog.seed_spin->setValue(5);
      Dialog.save_button->click();
      EXPECT_EQ(Dialog.result(), QDialog::Accepted);
    }
  }
}

// Walks through the dialog's whole list of change signals and triggers each one from its own
// control. A control added to that list needs an action here at the same position.
TEST_F(AIPreferencesDialogTest, EveryWiredChangeRestartsTheDebounceAndRowTypingDoesNot) {
  NGOProfile Profile;
  // Each table starts with one stored row, since the removal actions below need something to
  // remove.
  Profile.AIPreferences.BannedTerms = {{"a", "b"}};
  Profile.AIPreferences.Glossary = {{"A", "B"}};
  Profile.AIPreferences.Programmes = {{"P", "D"}};
  Profile.AIPreferences.ProofPoints = {{"C", "1"}};
  AIPreferencesDialog Dialog{Profile};
  QTimer* Timer = Probe::timer(Dialog);
  const std::vector<ChangeSignal> Signals = Probe::change_signals(Dialog);
  // 40 single controls plus 15 matrix rows of 4 cells make 100. This is an ASSERT because the loop
  // below indexes both lists together.
  ASSERT_EQ(Signals.size(), 100u);
  // Qt setters emit nothing when the value stays the same, so these three helpers always move to a
  // different value: another index, the far end of the range, or the opposite check state. The
  // choice helper needs at least two options.
  const auto other = [](ChoiceField* Choice) { Choice->setCurrentIndex(Choice->currentIndex() == 0 ? 1 : 0); };
  const auto bump = [](QSpinBox* Spin) { Spin->setValue(Spin->value() == Spin->maximum() ? Spin->minimum() : Spin->maximum()); };
  const auto toggle = [](QCheckBox* Box) { Box->setChecked(!Box->isChecked()); };
  // The order must equal that of change_signals(), as entries are matched by position. A table is
  // the sender for a removed row, while an added row is announced by its button, which is why
  // tables and add buttons have separate entries. Within a table the removal comes first, so row 0
  // is still the stored row.
  const std::vector<std::pair<QObject*, std::function<void()>>> Actions = {
      {Dialog.tone_choice, [&] { other(Dialog.tone_choice); }},
      {Dialog.reader_choice, [&] { other(Dialog.reader_choice); }},
      {Dialog.narrative_voice_choice, [&] { other(Dialog.narrative_voice_choice); }},
      {Dialog.claim_strength_choice, [&] { other(Dialog.claim_strength_choice); }},
      {Dialog.sentence_length_choice, [&] { other(Dialog.sentence_length_choice); }},
      {Dialog.jargon_choice, [&] { other(Dialog.jargon_choice); }},
      {Dialog.language_input, [&] { Dialog.language_input->setText("Hindi"); }},
      {Dialog.english_variant_choice, [&] { other(Dialog.english_variant_choice); }},
      {Dialog.spelling_choice, [&] { other(Dialog.spelling_choice); }},
      {Dialog.number_format_choice, [&] { other(Dialog.number_format_choice); }},
      {Dialog.date_format_choice, [&] { other(Dialog.date_format_choice); }},
      {Dialog.currency_style_choice, [&] { other(Dialog.currency_style_choice); }},
      {Dialog.min_words_spin, [&] { bump(Dialog.min_words_spin); }},
      {Dialog.target_words_spin, [&] { bump(Dialog.target_words_spin); }},
      {Dialog.min_paragraphs_spin, [&] { bump(Dialog.min_paragraphs_spin); }},
      {Dialog.max_paragraphs_spin, [&] { bump(Dialog.max_paragraphs_spin); }},
      {Dialog.min_sentences_spin, [&] { bump(Dialog.min_sentences_spin); }},
      {Dialog.max_sentences_spin, [&] { bump(Dialog.max_sentences_spin); }},
      {Dialog.list_marker_choice, [&] { other(Dialog.list_marker_choice); }},
      {Dialog.heading_echo_checkbox, [&] { toggle(Dialog.heading_echo_checkbox); }},
      {Dialog.preferred_terms_chip_field, [&] { type_chip(Dialog.preferred_terms_chip_field, "community"); }},
      {Dialog.banned_terms_table, [&] { click_remove(Dialog.banned_terms_table, 0); }},
      {Dialog.glossary_table, [&] { click_remove(Dialog.glossary_table, 0); }},
      {Dialog.add_banned_term_button, [&] { Dialog.add_banned_term_button->click(); }},
      {Dialog.add_glossary_button, [&] { Dialog.add_glossary_button->click(); }},
      {Dialog.programmes_table, [&] { click_remove(Dialog.programmes_table, 0); }},
      {Dialog.proof_points_table, [&] { click_remove(Dialog.proof_points_table, 0); }},
      {Dialog.add_programme_button, [&] { Dialog.add_programme_button->click(); }},
      {Dialog.add_proof_point_button, [&] { Dialog.add_proof_point_button->click(); }},
      {Dialog.approved_figures_chip_field, [&] { type_chip(Dialog.approved_figures_chip_field, "12,400"); }},
      {Dialog.nameable_partners_chip_field, [&] { type_chip(Dialog.nameable_partners_chip_field, "Tata Trusts"); }},
      {Dialog.do_not_mention_chip_field, [&] { type_chip(Dialog.do_not_mention_chip_field, "Ravi"); }},
      {Dialog.extra_facts_edit, [&] { Dialog.extra_facts_edit->setPlainText("Works in 40 villages."); }},
      {Dialog.style_exemplar_edit, [&] { Dialog.style_exemplar_edit->setPlainText("We listen first."); }},
      {Dialog.dignity_checkbox, [&] { toggle(Dialog.dignity_checkbox); }},
      {Dialog.creativity_choice, [&] { other(Dialog.creativity_choice); }},
      {Dialog.on_failure_choice, [&] { other(Dialog.on_failure_choice); }},
      {Dialog.token_budget_spin, [&] { bump(Dialog.token_budget_spin); }},
      {Dialog.seed_spin, [&] { Dialog.seed_spin->setValue(2000000000); }},
      {Dialog.lock_seed_checkbox, [&] { toggle(Dialog.lock_seed_checkbox); }},
  };
  std::vector<std::pair<QObject*, std::function<void()>>> All = Actions;
  // The lambdas keep references to the matrix rows and run only in the later loop, so rows() has
  // to refer to a list that lives as long as the dialog.
  for (const SectionRuleMatrix::Row& Row : Dialog.section_rule_matrix->rows()) {
    All.push_back({Row.ShapeCombo, [&Row, other] { other(Row.ShapeCombo); }});
    All.push_back({Row.MinWordsSpin, [&Row] { Row.MinWordsSpin->setValue(Row.MinWordsSpin->value() + 10); }});
    All.push_back({Row.ToneCombo, [&Row, other] { other(Row.ToneCombo); }});
    All.push_back({Row.CreativityCombo, [&Row, other] { other(Row.CreativityCombo); }});
  }
  ASSERT_EQ(All.size(), Signals.size());
  for (std::size_t I = 0; I < All.size(); ++I) {
    EXPECT_EQ(Signals[I].Sender, All[I].first) << "signal " << I;
    // Stopped before each action, so an active timer afterwards can only come from this one
    // signal.
    Timer->stop();
    All[I].second();
    EXPECT_TRUE(Timer->isActive()) << "signal " << I;
    EXPECT_EQ(Timer->interval(), 250) << "signal " << I;
  }
  // Typing inside a row, old or new, schedules nothing.
  Timer->stop();
  // The stored programme was removed above, so the last row is the blank one made by the add
  // button.
  auto* NewRow = Dialog.programmes_table->rows_of<ProgrammeRowWidget>().back();
  NewRow->name_input->setText("Jal Shakti");
  Dialog.banned_terms_table->rows_of<BannedTermRowWidget>().back()->phrase_input->setText("victims");
  EXPECT_FALSE(Timer->isActive());
  // Added rows, typed into, reach the preview with the next wired change.
  Dialog.dignity_checkbox->toggle();
  Probe::time_out(Dialog);
  // Five of six: the named programme, approved figures, partners, extra facts and the style
  // example. The added proof point is still blank and is dropped, and the do-not-mention list is
  // not a fact.
  EXPECT_EQ(Dialog.rail->item(4)->text(), QStringLiteral("📌  Facts   5/6"));
}

// Loads values that the controls cannot show as stored, edits some panes and compares the whole
// draft. It covers unknown options, numbers out of range, duplicates, blank rows, and fields
// without a control, which must pass through unchanged.
TEST_F(AIPreferencesDialogTest, TheDraftIsReadFromThePanesAndCarriesTheFieldsWithoutControls) {
  NGOProfile Profile;
  AIWritingPreferences& Stored = Profile.AIPreferences;
  Stored.ClaimStrength = "Boastful";  // not an option: shown and saved as the first
  Stored.Tone = "Chatty";
  Stored.ListMarker = "* ";
  // Numbers outside a control's range end at its nearest limit: 20 becomes 50, 4000 becomes 3000
  // and 11 sentences become 10. The token budget of 45 lies within its range and is kept.
  Stored.MinWords = 20;
  Stored.TargetWords = 4000;
  Stored.MinSentencesPerParagraph = 11;
  Stored.TokenBudget = 45;
  // A stored false does not survive: the draft always reports this protection as on.
  Stored.ProtectChildAndHealthData = false;
  Stored.FieldPriorityOrder = {"rest", "mission"};
  Stored.ModelProfileId = "custom:tag";
  Stored.ApprovedFigures = {"40", "40"};
  // "Objectives" is not among the matrix's section names and disappears. Of the two Budget rules
  // only the first one's minimum comes through, cut from 5000 to 2000.
  Stored.SectionRules = {{.SectionName = "Objectives", .Shape = "List"},
                         {.SectionName = "Budget", .Shape = "Table", .MinWords = 5000},
                         {.SectionName = "Budget", .Tone = "Simple"},
                         {.SectionName = "Timeline", .Tone = "Academic"}};
  AIPreferencesDialog Dialog{Profile};
  EXPECT_EQ(Dialog.token_budget_spin->value(), 45);

  Dialog.language_input->setText("  Hindi  ");
  // Only the outer white space is trimmed; the blank line between the two paragraphs has to stay.
  Dialog.extra_facts_edit->setPlainText("  \nLine one.\n\nLine two.\n  ");
  Dialog.dignity_checkbox->setChecked(false);
  // A banned term needs its phrase, so this row is dropped although it has a replacement. The next
  // row has a phrase and no replacement, and is kept with its spaces trimmed.
  Dialog.banned_terms_table->add_row(new BannedTermRowWidget({" ", "participants"}));
  Dialog.banned_terms_table->add_row(new BannedTermRowWidget({" beneficiaries ", ""}));
  // A glossary entry needs both halves, so this one goes. In the next one the outer spaces are
  // trimmed, but the double space inside "Self Help  Group" is left alone.
  Dialog.glossary_table->add_row(new GlossaryRowWidget({"FLN", " "}));
  Dialog.glossary_table->add_row(new GlossaryRowWidget({" SHG ", " Self Help  Group "}));
  // A programme without a name is dropped even if it is described. Likewise a proof point needs
  // its claim, while its figure may be blank.
  Dialog.programmes_table->add_row(new ProgrammeRowWidget({"  ", "only a description"}));
  Dialog.proof_points_table->add_row(new ProofPointRowWidget({"", "12,400"}));
  Dialog.proof_points_table->add_row(new ProofPointRowWidget({"children enrolled", ""}));
  Dialog.lock_seed_checkbox->setChecked(true);
  Dialog.seed_spin->setValue(42);

  // Starts from the defaults, so a field not named below is expected to keep its default value in
  // the draft.
  AIWritingPreferences Expected;
  Expected.ClaimStrength = "Conservative";
  Expected.Tone = "Formal";
  Expected.Language = "Hindi";
  Expected.MinWords = 50;
  Expected.TargetWords = 3000;
  Expected.MinSentencesPerParagraph = 10;
  Expected.ListMarker = "- ";
  Expected.BannedTerms = {{"beneficiaries", ""}};
  Expected.Glossary = {{"SHG", "Self Help  Group"}};
  Expected.ExtraFacts = "Line one.\n\nLine two.";
  Expected.ProofPoints = {{"children enrolled", ""}};
  Expected.ApprovedFigures = {"40"};
  Expected.FieldPriorityOrder = {"rest", "mission"};
  Expected.UseDignityLanguage = false;
  Expected.ProtectChildAndHealthData = true;
  Expected.ModelProfileId = "custom:tag";
  Expected.TokenBudget = 45;
  Expected.LockSeed = true;
  Expected.Seed = 42;
  // Rules come back in the order of the matrix rows, Timeline before Budget, and not in the order
  // they were stored.
  Expected.SectionRules = {{.SectionName = "Timeline", .Tone = "Academic"},
                           {.SectionName = "Budget", .MinWords = 2000}};
  // Compared as JSON, so that a mismatch prints readable field values.
  EXPECT_EQ(record_json::to_json_safe(Probe::draft(Dialog)), record_json::to_json_safe(Expected));
  // Reading the draft twice must give equal results, which shows that reading changes nothing in
  // the panes.
  EXPECT_EQ(Probe::draft(Dialog), Probe::draft(Dialog));
  EXPECT_EQ(Dialog.get_values(), json_text::Json::object({{"AIPreferences", record_json::to_json_safe(Expected)}}));
  // Blank language reads as English.
  Dialog.language_input->setText(" \t ");
  EXPECT_EQ(Probe::draft(Dialog).Language, QStringLiteral("English"));
}

TEST_F(AIPreferencesDialogTest, TheMatrixStoresOnlyRowsWithASetCell) {
  // The names and their order fix both the matrix rows and the order of the saved rules. Index 9,
  // used below, relies on Budget being tenth.
  EXPECT_EQ(ngo_profile_dialogs::section_names_for_rules(),
            (QStringList{"Cover Letter", "Executive Summary", "Project Overview", "Problem Statement", "General Objective",
                         "Specific Objectives", "Beneficiaries", "Methodology", "Timeline", "Budget", "Risk Analysis",
                         "M&E", "Sustainability", "Conclusion", "Annexures"}));
  AIWritingPreferences Stored;
  SectionRuleMatrix Matrix(Stored);
  EXPECT_TRUE(Matrix.to_model().isEmpty());
  ASSERT_EQ(Matrix.rows().size(), 15);
  EXPECT_EQ(Matrix.change_signals().size(), 60u);
  const SectionRuleMatrix::Row& Budget = Matrix.rows().at(9);
  ASSERT_EQ(Budget.Name, QStringLiteral("Budget"));
  EXPECT_FALSE(Budget.ShapeCombo->is_capsule());
  EXPECT_EQ(Budget.ShapeCombo->itemText(0), QStringLiteral("(default)"));
  // At its minimum of 0 the spin box shows the placeholder text instead of a number, so 0 means
  // that no minimum is set.
  EXPECT_EQ(Budget.MinWordsSpin->text(), QStringLiteral("(default)"));
  Budget.MinWordsSpin->setValue(400);
  EXPECT_EQ(Matrix.to_model(), (QList<SectionRule>{{.SectionName = "Budget", .MinWords = 400}}));
  // Clearing a cell has to remove the rule again. Back at 0 and at the first option nothing is
  // set, and the model is empty even though the row was edited.
  Budget.MinWordsSpin->setValue(0);
  Budget.CreativityCombo->setCurrentText("High");
  Budget.CreativityCombo->setCurrentIndex(0);
  EXPECT_TRUE(Matrix.to_model().isEmpty());
}

TEST_F(AIPreferencesDialogTest, MeterShowsTheRoomyBudgetAndMovesWhenPastWorkAppears) {
  AIPreferencesDialog Dialog{NGOProfile{}};
  // The label is read without showing the dialog or firing the timer, so the constructor must
  // already have filled the meter and the previews.
  const QString Meter = Dialog.token_meter_label->text();
  EXPECT_TRUE(Meter.startsWith("About you: ")) << Meter.toStdString();
  EXPECT_TRUE(Meter.contains(" / 190 tokens ✔  ·  grant call gets 594  ·  full prompt ")) << Meter.toStdString();
  EXPECT_TRUE(Meter.endsWith(" tokens")) << Meter.toStdString();
  EXPECT_TRUE(Dialog.token_meter_label->styleSheet().contains(widgets_common::PALETTE().at("ok")));
  EXPECT_EQ(Dialog.trim_report_label->text(), QStringLiteral("Everything in your profile fitted inside the budget."));
  EXPECT_EQ(Dialog.voice_effect_label->text(),
            QStringLiteral("The model is told: “Tone: formal English. You are writing for: Institutional donor.”"));
  EXPECT_TRUE(Dialog.system_prompt_preview->toPlainText().contains("up to 594 tokens›"));

  // A blank programme row is dropped from the draft and does not count as past work, so the split
  // stays at 190 and 594.
  Dialog.add_programme_button->click();
  Probe::time_out(Dialog);
  EXPECT_TRUE(Dialog.token_meter_label->text().contains(" / 190 tokens ✔  ·  grant call gets 594"));
  // Typing the name schedules nothing by itself. The tone and language changes below start the
  // timer, and that refresh then picks up the name too.
  Dialog.programmes_table->rows_of<ProgrammeRowWidget>().at(0)->name_input->setText("Remedial Learning Centres");
  Dialog.tone_choice->setCurrentText("Persuasive");
  Dialog.language_input->setText("  Hindi ");
  Probe::time_out(Dialog);
  // With a named programme 150 tokens move from the grant call to the organisation: 190 + 150 =
  // 340 and 594 - 150 = 444. The sum stays at 784.
  EXPECT_TRUE(Dialog.token_meter_label->text().contains(" / 340 tokens ✔  ·  grant call gets 444")) <<
      Dialog.token_meter_label->text().toStdString();
  EXPECT_EQ(Dialog.voice_effect_label->text(),
            QStringLiteral("The model is told: “Tone: persuasive Hindi. You are writing for: Institutional donor.”"));
}

TEST_F(AIPreferencesDialogTest, MeterNamesWhatTheBudgetLeftOutAndWarnsOverBudget) {
  NGOProfile Profile;
  Profile.Mission = QString("Mission words. ").repeated(80);
  Profile.ApproachDescription = QString("Approach words. ").repeated(80);
  Profile.Awards = {QString("An award of note. ").repeated(30)};
  Profile.AIPreferences.PreferredTerms = {};
  // Sixty terms, together with the long texts above, aim for two results at once: fields are left
  // out, and the remaining prompt is still over its share. The two ASSERTs below confirm both
  // before the label is examined.
  for (int I = 0; I < 60; ++I) Profile.AIPreferences.PreferredTerms << QStringLiteral("preferred term %1").arg(I);
  AIPreferencesDialog Dialog{Profile};
  // The expected report is compiled from the draft and not from the stored preferences, because
  // the dialog builds its own preview from what the panes hold.
  NGOProfile Preview = Profile;
  Preview.AIPreferences = Probe::draft(Dialog);
  const PromptBudget Budget = ai_budgets::default_budget(std::nullopt, false);
  const auto Report = ngo_profile_ai::compile_system_prompt_report(Preview, Budget, LocaleService::instance().region());
  ASSERT_FALSE(Report.TrimmedKeys.isEmpty());
  ASSERT_GT(ngo_profile_ai::estimate_tokens(Report.PromptText), Budget.Organisation());
  // The names are taken from the report, so this test does not depend on which fields the compiler
  // drops, only on the dialog listing them in the same order.
  const QString Keys = Report.TrimmedKeys.join(", ");
  const QString Meter = Dialog.token_meter_label->text();
  EXPECT_TRUE(Meter.contains(" / 190 tokens ⚠ over budget  ·  grant call gets 594")) << Meter.toStdString();
  EXPECT_TRUE(Meter.endsWith(" tokens  ·  left out: " + Keys)) << Meter.toStdString();
  EXPECT_TRUE(Dialog.token_meter_label->styleSheet().contains(widgets_common::PALETTE().at("danger")));
  EXPECT_EQ(Dialog.trim_report_label->text(),
            "Left out to stay inside the budget: " + Keys +
                ". Shorten these fields, or reorder them on the Facts pane so the ones that matter most are kept. Where "
                "you work is never left out.");
}

TEST_F(AIPreferencesDialogTest, RequestJsonShowsTheShapeWithoutPromptsOrMachineFigures) {
  AIPreferencesDialog Dialog{NGOProfile{}};
  AIWritingPreferences P;
  P.ModelProfileId = "qwen2.5:1.5b";
  // The full text is compared once, so key order and indentation count as well. The prompts and
  // the context size appear as notes in brackets, and the model as a display name instead of its
  // tag.
  const QString Golden = QString::fromUtf8(R"json({
  "model": "Verbanel Plus",
  "stream": false,
  "messages": [
    {
      "role": "system",
      "content": "(System prompt tab)"
    },
    {
      "role": "user",
      "content": "(User prompt tab — Problem Statement)"
    }
  ],
  "options": {
    "temperature": 0.3,
    "num_predict": 900,
    "num_ctx": "(from the machine's RAM profile)"
  },
  "keep_alive": "5m"
})json");
  EXPECT_EQ(Probe::request_json(Dialog, P, "Problem Statement"), Golden);
  struct Case {
    const char* Name;
    std::function<void(AIWritingPreferences&)> Change;
    QString Section, Options;
  };
  // Each case looks for one fragment. A locked seed of 0 is sent as 1, and an unlocked seed is
  // left out even when a number is stored, so num_ctx then closes the options. Low, unknown and
  // unset levels give 0.3, Medium 0.45 and High 0.6. A section's own level applies to that section
  // alone.
  const std::vector<Case> Cases = {
      {"seed auto", [](AIWritingPreferences& P) { P.LockSeed = true; }, "Budget",
       "\"temperature\": 0.3,\n    \"num_predict\": 900,\n    \"num_ctx\": \"(from the machine's RAM profile)\",\n    "
       "\"seed\": 1\n  }"},
      {"seed 42", [](AIWritingPreferences& P) { P.LockSeed = true; P.Seed = 42; }, "Budget", "\"seed\": 42\n  }"},
      {"seed off", [](AIWritingPreferences& P) { P.Seed = 42; }, "Budget", "\"(from the machine's RAM profile)\"\n  }"},
      {"section high", [](AIWritingPreferences& P) { P.SectionRules = {{.SectionName = "Budget", .Creativity = "High"}}; },
       "Budget", "\"temperature\": 0.6,"},
      {"other section", [](AIWritingPreferences& P) { P.SectionRules = {{.SectionName = "Budget", .Creativity = "High"}}; },
       "Timeline", "\"temperature\": 0.3,"},
      {"medium", [](AIWritingPreferences& P) { P.Creativity = "Medium"; }, "Timeline", "\"temperature\": 0.45,"},
      {"unknown level", [](AIWritingPreferences& P) { P.Creativity = "Wild"; }, "Timeline", "\"temperature\": 0.3,"},
      {"quoted section", [](AIWritingPreferences&) {}, "A \"B\" \\ C", "(User prompt tab — A \\\"B\\\" \\\\ C)"},
      {"unknown tag", [](AIWritingPreferences& P) { P.ModelProfileId = "nobody:1b"; }, "Budget",
       "\"model\": \"Quillora Verbanel\","},
  };
  for (const Case& C : Cases) {
    AIWritingPreferences Each;
    C.Change(Each);
    const QString Json = Probe::request_json(Dialog, Each, C.Section);
    EXPECT_TRUE(Json.contains(C.Options)) << C.Name << "\n" << Json.toStdString();
  }
  // The tab shows the request of the chosen section.
  Dialog.preview_section_combo->setCurrentText("Budget");
  EXPECT_TRUE(Dialog.request_json_preview->toPlainText().contains("(User prompt tab — Budget)"));
  EXPECT_TRUE(Dialog.user_prompt_preview->toPlainText().contains("Budget"));
  // With no section left to choose, the preview falls back to Problem Statement.
  Dialog.preview_section_combo->clear();
  EXPECT_TRUE(Dialog.request_json_preview->toPlainText().contains("(User prompt tab — Problem Statement)"));
}

TEST_F(AIPreferencesDialogTest, SavedFromTheProfileScreenTheCardShowsTheNewValues) {
  // The screen and the later lookups need a stored profile; this one is found again under
  // "default".
  NGOProfileRepository().save(NGOProfile{});
  NGOProfileScreen Screen;
  Screen.resize(1450, 900);
  Screen.show();
  QCoreApplication::processEvents();
  // The click runs the queued script before it returns, so the repository can be checked straight
  // after open_card.
  const auto open_card = [&] {
    for (auto* Card : Screen.findChildren<ProfileCard*>()) {
      if (Card->key() != QStringLiteral("🤖 AI Writing Preferences")) continue;
      for (QPushButton* Button : Card->findChildren<QPushButton*>()) {
        if (Button->text() == QStringLiteral("✏️ Edit")) Button->click();
      }
    }
  };
  Ask->Dialogs.push_back([](QDialog& Opened) {
    auto* Dialog = dynamic_cast<AIPreferencesDialog*>(&Opened);
    EXPECT_NE(Dialog, nullptr);
    // An ASSERT cannot be used in a lambda that returns a value, hence the plain check. Both
    // returns are cast to int so that the lambda has a single return type.
    if (Dialog == nullptr) return int(QDialog::Rejected);
    Dialog->tone_choice->setCurrentText("Academic");
    return int(QDialog::Rejected);
  });
  open_card();
  // The cancelled dialog had its tone changed, yet the stored preferences must still equal the
  // defaults.
  EXPECT_EQ(NGOProfileRepository().get_by_organization("default")->AIPreferences, AIWritingPreferences{});
  Ask->Dialogs.push_back([](QDialog& Opened) {
    auto& Dialog = dynamic_cast<AIPreferencesDialog&>(Opened);
    Dialog.tone_choice->setCurrentText("Academic");
    Dialog.add_programme_button->click();
    Dialog.programmes_table->rows_of<ProgrammeRowWidget>().at(0)->name_input->setText("Jal");
    // Goes through the real save button, so validation runs, and the script passes on whatever
    // result the dialog then has.
    Dialog.save_button->click();
    return Dialog.result();
  });
  open_card();
  // Read back through a new repository object, so the check covers what was stored and not what
  // the screen still holds.
  const AIWritingPreferences Saved = NGOProfileRepository().get_by_organization("default")->AIPreferences;
  EXPECT_EQ(Saved.Tone, QStringLiteral("Academic"));
  EXPECT_EQ(Saved.Programmes, (QList<FlagshipProgramme>{{"Jal", ""}}));
  EXPECT_EQ(Saved.TokenBudget, 60);
}

TEST_F(AIPreferencesDialogTest, FormKitBuildsItsPiecesAsTheirCallersExpect) {
  using namespace ngo_profile_dialogs;
  struct SpinCase {
    int Min, Max, Value, Step;
    QString Special;
    QString Shown;
    int StepsTo;
  };
  // The special text replaces the number only at the minimum, and an empty one leaves the number
  // visible. In the last case 90 is cut to the maximum of 60, and stepping up cannot go past it.
  for (const SpinCase& C : std::vector<SpinCase>{{0, 2000, 0, 10, "(default)", "(default)", 10},
                                                 {0, 2000, 30, 10, "(default)", "30", 40},
                                                 {1, 12, 1, 1, "", "1", 2},
                                                 {30, 60, 90, 10, "", "60", 60}}) {
    std::unique_ptr<QSpinBox> Spin(spin(C.Min, C.Max, C.Value, C.Step, C.Special));
    EXPECT_EQ(Spin->text(), C.Shown);
    Spin->stepUp();
    EXPECT_EQ(Spin->value(), C.StepsTo) << C.Shown.toStdString();
  }
  // Up to five options are drawn as a capsule of buttons and a sixth turns the field into a
  // drop-down. combo() gives a drop-down even for three.
  std::unique_ptr<ChoiceField> Five(choice({"a", "b", "c", "d", "e"}, "c"));
  std::unique_ptr<ChoiceField> Six(choice({"a", "b", "c", "d", "e", "f"}, "c"));
  std::unique_ptr<ChoiceField> Three(combo({"- ", "• ", "1. "}, "• "));
  EXPECT_TRUE(Five->is_capsule());
  EXPECT_FALSE(Six->is_capsule());
  EXPECT_FALSE(Three->is_capsule());
  // For list markers the visible text differs from the value: the box shows "•  bullet" while
  // currentText() gives the marker that is saved.
  EXPECT_EQ(Three->combo_box()->currentText(), QStringLiteral("•  bullet"));
  EXPECT_EQ(Three->currentText(), QStringLiteral("• "));
  EXPECT_EQ(Five->buttons().at(2)->text(), QStringLiteral("c"));
  // The inherit label adds an entry in front whose value is the empty string, so a cell left on it
  // reads as not set.
  std::unique_ptr<ChoiceField> Inherit(combo({"Low"}, "", "(default)"));
  EXPECT_EQ(Inherit->count(), 2);
  EXPECT_EQ(Inherit->currentText(), QString());

  // An empty caption adds no widget, so the layout holds just the title. The scroll area has no
  // parent, so the unique_ptr has to delete it.
  auto [Scroll, Fields] = pane("Title", "");
  std::unique_ptr<QScrollArea> Owner(Scroll);
  EXPECT_EQ(Fields->count(), 1);
  EXPECT_TRUE(Scroll->widgetResizable());
  auto [Scroll2, Fields2] = pane("Title", "Caption");
  std::unique_ptr<QScrollArea> Owner2(Scroll2);
  EXPECT_EQ(Fields2->count(), 2);
  std::unique_ptr<QLabel> Note(locked_note("Example"));
  EXPECT_EQ(Note->text(), QStringLiteral("🔒 Example"));
  EXPECT_TRUE(Note->styleSheet().contains("dashed"));

  // Three equal columns of 100 px leave 16 of the 316 px for spacing. The widths settle only after
  // the row is shown and its events are processed.
  std::unique_ptr<QWidget> Row(row({new QWidget(), new QWidget(), new QWidget()}));
  Row->resize(316, 40);
  Row->show();
  QCoreApplication::processEvents();
  for (QWidget* Each : Row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) EXPECT_EQ(Each->width(), 100);
}

TEST_F(AIPreferencesDialogTest, PanesOpenOnTheStoredValuesCoercedIntoTheirControls) {
  AIPreferencesDialog Defaults{NGOProfile{}};
  QStringList Shown;
  for (ChoiceField* Choice :
       {Defaults.reader_choice, Defaults.tone_choice, Defaults.claim_strength_choice, Defaults.narrative_voice_choice,
        Defaults.sentence_length_choice, Defaults.jargon_choice, Defaults.english_variant_choice,
        Defaults.spelling_choice, Defaults.number_format_choice, Defaults.date_format_choice,
        Defaults.currency_style_choice}) {
    Shown << Choice->currentText();
    EXPECT_TRUE(Choice->is_capsule());
  }
  EXPECT_EQ(Shown, (QStringList{"Institutional donor", "Formal", "Balanced", "We", "Mixed", "Sector-standard", "Indian",
                                "-ise (British/Indian)", "Lakh / crore", "DD/MM/YYYY", "Symbol (₹25,00,000)"}));
  EXPECT_EQ(Defaults.language_input->text(), QStringLiteral("English"));
  EXPECT_TRUE(Defaults.reader_choice->is_vertical());
  EXPECT_FALSE(Defaults.tone_choice->is_vertical());
  // Checked and disabled: the user can see this protection but not turn it off, which matches the
  // draft always reporting it as on.
  EXPECT_TRUE(Defaults.child_health_checkbox->isChecked());
  EXPECT_FALSE(Defaults.child_health_checkbox->isEnabled());
  // Seed 0 is shown as "(auto)", and one step up gives 1, the first explicit seed.
  EXPECT_EQ(Defaults.seed_spin->text(), QStringLiteral("(auto)"));
  Defaults.seed_spin->stepUp();
  EXPECT_EQ(Defaults.seed_spin->value(), 1);
  EXPECT_EQ(Defaults.seed_spin->maximum(), 2000000000);
  EXPECT_EQ(Defaults.banned_terms_table->row_widgets().size(), 0);
  EXPECT_EQ(Defaults.programmes_table->row_widgets().size(), 0);
  Defaults.add_banned_term_button->click();
  auto* Blank = Defaults.banned_terms_table->rows_of<BannedTermRowWidget>().at(0);
  // The placeholders are only hints. They must not be read as entries, so the untouched row is
  // missing from the draft below.
  EXPECT_EQ(Blank->phrase_input->placeholderText(), QStringLiteral("beneficiaries"));
  EXPECT_EQ(Blank->replacement_input->placeholderText(), QStringLiteral("replace with \"participants\" (optional)"));
  EXPECT_TRUE(Probe::draft(Defaults).BannedTerms.isEmpty());

  struct Case {
    int Stored, Shown;
  };
  // The budget control runs from 30 to 60. 800 is cut to 60 and 20 raised to 30, but a stored 0
  // opens at 60 and not at the lower limit.
  for (const Case& C : std::vector<Case>{{800, 60}, {0, 60}, {45, 45}, {20, 30}, {60, 60}}) {
    NGOProfile Profile;
    Profile.AIPreferences.TokenBudget = C.Stored;
    Profile.AIPreferences.ExtraFacts = "One.\n\nTwo.";
    AIPreferencesDialog Dialog{Profile};
    EXPECT_EQ(Dialog.token_budget_spin->value(), C.Shown) << C.Stored;
    EXPECT_EQ(Dialog.extra_facts_edit->toPlainText(), QStringLiteral("One.\n\nTwo."));
  }
}

// Renders panes for people to look at. Its only check is the one in time_out, that the resize
// started the timer.
TEST_F(AIPreferencesDialogTest, Screenshots) {
  NGOProfile Profile;
  Profile.Mission = QStringLiteral("Clean water for every village in Koraput.");
  Profile.AIPreferences.PreferredTerms = {"participants", "community-led"};
  Profile.AIPreferences.BannedTerms = {{"beneficiaries", "participants"}};
  Profile.AIPreferences.Programmes = {{"Jal Mitra", "village water committees in Koraput"}};
  Profile.AIPreferences.ProofPoints = {{"wells restored since 2016", "412"}};
  Profile.AIPreferences.SectionRules = {{.SectionName = "Budget", .Shape = "List"}};
  AIPreferencesDialog Dialog{Profile};
  for (const auto& [Row, Name] : std::vector<std::pair<int, QString>>{
           {0, "voice"}, {2, "structure"}, {4, "facts"}, {7, "preview"}}) {
    Dialog.rail->setCurrentRow(Row);
    test::grab_for_review(Dialog, "ai_preferences_", Name + "_980");
  }
  // One pixel below the collapse limit, so the last picture shows the icon rail. The timeout has
  // to run first, or the rows would still carry their labels.
  Dialog.resize(899, 660);
  QCoreApplication::processEvents();
  Probe::time_out(Dialog);
  Dialog.rail->setCurrentRow(3);
  test::grab_for_review(Dialog, "ai_preferences_", "vocabulary_899");
}

}  // namespace
}  // namespace qz

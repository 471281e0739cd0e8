/*
 * Drives the settings screen through its own fields and buttons, then looks at the texts it shows,
 * the preferences on disk and the locale and font services. A typical test opens the screen, makes
 * a pick and loads AppConfig afresh, which proves the pick was stored at once and not merely
 * remembered. Questions are answered by Script, whose empty queue means No, so a test that needs
 * Yes must queue it first. Tests that assign a new SettingsScreen to Screen themselves wait for
 * its readiness check before they end or replace it.
 */
#include "screens/settings_screen/settings_fixture.h"

#include "constants.h"
#include "core/registries.h"
#include "widgets/permission_wizard.h"

#include "support/locked_folder.h"
#include "support/screenshots.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace qz::settings_test {
namespace {

using SettingsScreenTest = SettingsFixture;

TEST_F(SettingsScreenTest, FrameOfFiveCardsThatWrapAndScroll) {
  settings_screen::register_screen();
  // The cast below proves that the name leads to this screen type, not just that something was
  // created.
  std::unique_ptr<QWidget> Created(ScreenFactory::create(u8("Settings")));
  ASSERT_NE(qobject_cast<SettingsScreen*>(Created.get()), nullptr);
  Created.reset();
  open_screen();
  QStringList Titles;
  for (auto* Card : Screen->cards()) {
    Titles << Card->key();
    EXPECT_EQ(Card->minimumWidth(), settings_screen::SETTINGS_CARD_MIN_WIDTH);
  }
  EXPECT_EQ(Titles, (QStringList{u8("AI writing assistant"), u8("Font"), u8("Region and currency"), u8("About and data"),
                                 u8("About us")}));
  EXPECT_EQ(Screen->findChild<QLabel*>(u8("SettingsTitle"))->text(), u8("Settings"));

  Screen->resize(1400, 900);
  Screen->show();
  // Resizing only takes full effect once layout events have run; without this the positions read
  // below could be stale.
  QCoreApplication::processEvents();
  EXPECT_EQ(card(0)->y(), card(1)->y()) << "wide: cards share a row";
  // 340 is narrower than the 360 a card keeps at least, so one column is left and even that has to
  // scroll sideways.
  Screen->resize(340, 700);
  QCoreApplication::processEvents();
  // Two cards sharing a row would have equal y values, so a strict increase from each card to the
  // next proves a single column.
  for (int I = 1; I < 5; ++I) {
    EXPECT_GT(card(I)->y(), card(I - 1)->y()) << "narrow: one card per row";
    EXPECT_GE(card(I)->width(), 360);
  }
  EXPECT_TRUE(Screen->findChild<QScrollArea*>()->horizontalScrollBar()->isVisible()) << "scrolls sideways, no squeeze";
}

// Compares the address of each card's first body before and after the screen is shown, hidden and
// shown again.
TEST_F(SettingsScreenTest, EveryShowingRebuildsEveryBody) {
  open_screen();
  auto bodies = [this] {
    std::vector<QWidget*> B;
    // value(0) yields null for a card without a body, where at(0) would not be allowed.
    for (auto* Card : Screen->cards()) B.push_back(Card->body_widgets().value(0));
    return B;
  };
  const auto Built = bodies();
  Screen->show();
  const auto Shown = bodies();
  Screen->hide();
  EXPECT_EQ(bodies(), Shown) << "hiding rebuilds nothing";
  Screen->show();
  const auto Again = bodies();
  for (int I = 0; I < 5; ++I) {
    // The earlier pointers are only compared, never followed, because a rebuild may already have
    // deleted those widgets.
    EXPECT_NE(Shown[I], Built[I]);
    EXPECT_NE(Again[I], Shown[I]);
  }
}

// Two other writers change the file while the screen holds its older record. The screen's own
// saves must then carry over just the field that was picked.
TEST_F(SettingsScreenTest, ASaveHereNeverUndoesAPreferenceSavedElsewhere) {
  open_screen();
  AppConfig Wizard = AppConfig::load();
  Wizard.has_completed_permission_setup = true;
  Wizard.save();
  AppConfig Maker = AppConfig::load();
  Maker.proposal_regenerate_warning_dismissed = true;
  Maker.paper_size = u8("Letter");
  Maker.save();
  Screen->refresh();
  // The screen still says A4 while the file says Letter. That gap gives the test its force: saving
  // the screen's whole record would put A4 back and clear both flags.
  EXPECT_EQ(Screen->paper_size_combo()->currentData(), u8("A4")) << "the screen's record is read once";
  // Two picks in a row, so the second save is also checked against undoing the first.
  Screen->measurement_unit_combo()->setCurrentData(u8("inch"));
  Screen->font_size_combo()->setCurrentData(u8("large"));
  const AppConfig Stored = AppConfig::load();
  EXPECT_TRUE(Stored.has_completed_permission_setup);
  EXPECT_TRUE(Stored.proposal_regenerate_warning_dismissed);
  EXPECT_EQ(Stored.paper_size, u8("Letter"));
  EXPECT_EQ(Stored.measurement_unit, u8("inch"));
  EXPECT_EQ(Stored.base_font_tier, u8("large"));
}

// A data folder made read-only while the screen is open: each change holds for the run, no
// "Unexpected Error" box shows, one line says what cannot be saved where and what then happens,
// and once the folder takes writes again the retry stores every choice made meanwhile.
TEST_F(SettingsScreenTest, AReadOnlyDataFolderKeepsTheChoicesSaysSoOnceAndStoresThemOnceWritable) {
  open_screen();
  Screen->show();
  // SetUp removed this file, so finding it here shows that it has been written again since.
  ASSERT_TRUE(QFileInfo::exists(QDir(app_paths::data_dir()).filePath(u8("config.json"))));
  test::LockedFolder Lock(app_paths::data_dir());
  // An account that bypasses folder permissions, such as root on Linux, can still write, and the
  // rest of the test would then prove nothing.
  if (!Lock.is_locked()) GTEST_SKIP() << "this machine cannot make a folder refuse new files";
  Screen->date_format_combo()->setCurrentData(u8("DMY"));
  EXPECT_EQ(Screen->config().date_format, u8("DMY"));
  Screen->number_format_combo()->setCurrentData(u8("EU"));
  EXPECT_EQ(LocaleService::instance().number_format_key(), u8("EU")) << "the choice holds for the run";
  ASSERT_TRUE(Screen->save_notice()->isVisibleTo(Screen.get()));
  // Kept so that the text can be compared again after a further failed save, which must not add to
  // it or reword it.
  const QString Said = Screen->save_notice()->text();
  // Only the two ends of the notice are compared; the reason between them is left open.
  EXPECT_TRUE(Said.startsWith(u8("Quillora cannot save your settings to ") +
                              shown_path(QDir(app_paths::data_dir()).filePath(u8("config.json"))) + u8(": ")))
      << Said.toStdString();
  EXPECT_TRUE(Said.endsWith(u8("Your choices apply until Quillora closes, and are saved as soon as the folder can be "
                               "written again.")))
      << Said.toStdString();
  test::grab_at_window_sizes(*Screen, u8("settings_read_only_"));
  Screen->paper_size_combo()->setCurrentData(u8("Letter"));
  // Shortens the wait between retries, so the test does not have to sit through the normal
  // interval.
  Screen->save_retry_timer()->setInterval(20);
  EXPECT_TRUE(wait_until([&] { return Screen->save_retry_timer()->isActive(); }));
  EXPECT_EQ(Screen->save_notice()->text(), Said) << "said once";
  // The streamed part is evaluated only when the expectation fails, so front() is never called on
  // an empty list.
  EXPECT_TRUE(Errors.empty()) << Errors.front().toStdString();
  EXPECT_FALSE(config_text().contains(u8("\"date_format\": \"DMY\"")));

  Lock.unlock();
  // The notice going away is the sign that a retry succeeded. It gets 20 seconds instead of the
  // usual 8.
  ASSERT_TRUE(wait_until([&] { return Screen->save_notice()->isHidden(); }, 20000)) << "the retry stores them";
  const AppConfig Stored = AppConfig::load();
  // All three picks were made while the folder was locked, so the retry has to store the whole set
  // and not just the latest one.
  EXPECT_EQ(Stored.date_format, u8("DMY"));
  EXPECT_EQ(Stored.paper_size, u8("Letter"));
  EXPECT_EQ(Stored.number_format, u8("EU"));
  EXPECT_FALSE(Screen->save_retry_timer()->isActive());
  EXPECT_TRUE(Errors.empty()) << Errors.front().toStdString();
}

TEST_F(SettingsScreenTest, FontCard) {
  // Fixes the font list before the screen is built, so the row labels do not depend on what this
  // machine has installed.
  font_manager::set_installed_families(QStringList{u8("Segoe UI"), u8("Georgia")});
  open_screen();
  ChoiceField* Size = Screen->font_size_combo();
  QComboBox* Style = Screen->font_style_combo();
  EXPECT_EQ(Size->currentData(), u8("medium"));
  EXPECT_EQ((QStringList{Size->itemText(0), Size->itemText(1), Size->itemText(2)}),
            (QStringList{u8("Small (12px)"), u8("Medium (16px)"), u8("Large (18px)")}));
  EXPECT_EQ(Style->currentIndex(), 0);
  EXPECT_EQ(Style->itemText(0), u8("Modern (Segoe UI)"));
  const QString Before = config_text();
  // A refresh fills the fields again, and setting their values must not be taken for a pick by the
  // user. Equal file text before and after shows that no differing save happened.
  Screen->refresh();
  EXPECT_EQ(config_text(), Before) << "building writes nothing";

  Screen->font_size_combo()->setCurrentData(u8("large"));
  EXPECT_TRUE(config_text().contains(u8("\"base_font_tier\": \"large\"")));
  // The pick takes effect at once: "large" is the row labelled 18px, and the next default font is
  // 18 pixels high.
  EXPECT_EQ(FontManager::create_default_font().pixelSize(), 18);
  Screen->font_style_combo()->setCurrentIndex(Screen->font_style_combo()->findData(u8("Georgia")));
  EXPECT_TRUE(config_text().contains(u8("\"font_family\": \"Georgia\"")));
  EXPECT_EQ(FontManager::family(), u8("Georgia"));
  Screen->font_style_combo()->setCurrentIndex(0);
  EXPECT_TRUE(config_text().contains(u8("\"font_family\": \"\"")));

  // A family typed into the file by hand selects nothing; picking one stores it.
  AppConfig Hand = AppConfig::load();
  Hand.font_family = u8("Comic Sans");
  Hand.save();
  // The screen reads its record once, when it is built, so a refresh would not notice the family
  // written above.
  Screen = std::make_unique<SettingsScreen>();
  EXPECT_EQ(Screen->font_style_combo()->currentIndex(), -1);
  // findData gives -1 for a row that does not exist, and the index is -1 already, so nothing would
  // be stored. The check below thus also proves that Arial is offered, although it is not among
  // the families set at the start.
  Screen->font_style_combo()->setCurrentIndex(Screen->font_style_combo()->findData(u8("Arial")));
  EXPECT_EQ(AppConfig::load().font_family, u8("Arial"));
  // This screen did not come from open_screen, so its readiness check is waited for here, before
  // TearDown destroys it.
  wait_until([this] { return !Screen->is_ai_check_running(); });
}

TEST_F(SettingsScreenTest, RegionCardDefaultsMatchTheWorkedExamples) {
  open_screen();
  EXPECT_EQ(Screen->currency_combo()->currentText(), u8("United States [USD]"));
  EXPECT_EQ(Screen->symbol_position_combo()->itemText(0), u8("Before amount ($100,000.00)"));
  EXPECT_EQ(Screen->symbol_position_combo()->itemText(1), u8("After amount (100,000.00 $)"));
  EXPECT_EQ(Screen->show_code_checkbox()->text(), u8("Show currency code alongside symbol (e.g. $100,000.00 USD)"));
  // The sample date is 4 March 2026: month first gives 03/04/2026, and the LONG format further
  // down spells it out.
  EXPECT_EQ(Screen->region_preview_label()->text(), u8("$1,234,567.89 · 03/04/2026"));
  EXPECT_EQ(Screen->region_source_label()->text(),
            u8("Not detected yet — pick your country so amounts, dates and the registrations your Profile asks for all "
               "match it."));
  EXPECT_EQ(Screen->number_format_combo()->currentData(), u8("US"));
  EXPECT_EQ(Screen->number_format_combo()->itemText(0), u8("1,000,000.00"));
  EXPECT_EQ(Screen->date_format_combo()->itemText(1), u8("12/31/2026"));
  EXPECT_EQ(Screen->date_format_combo()->currentData(), u8("MDY"));
  EXPECT_EQ(Screen->measurement_unit_combo()->itemText(0), u8("Centimeters"));
  EXPECT_EQ(Screen->fiscal_year_combo()->currentText(), u8("January"));

  const QString Before = config_text();
  // The code joins the preview only. The example in the position row stays as it was, which the
  // second check confirms.
  Screen->show_code_checkbox()->setChecked(true);
  EXPECT_EQ(Screen->region_preview_label()->text(), u8("$1,234,567.89 USD · 03/04/2026"));
  EXPECT_EQ(Screen->symbol_position_combo()->itemText(0), u8("Before amount ($100,000.00)")) << "examples unchanged";
  Screen->show_code_checkbox()->setChecked(false);
  // The sample amount is rounded, not cut off: 1,234,567.89 without decimals becomes 1,234,568.
  Screen->decimals_spin()->setValue(0);
  EXPECT_EQ(Screen->region_preview_label()->text(), u8("$1,234,568 · 03/04/2026"));
  Screen->decimals_spin()->setValue(2);
  Screen->date_format_combo()->setCurrentData(u8("LONG"));
  EXPECT_EQ(Screen->region_preview_label()->text(), u8("$1,234,567.89 · 4 March 2026"));
  // Of the region settings changed so far none may raise a question; the currency was not touched.
  EXPECT_TRUE(Script->Asked.empty());
  (void)Before;

  // Pairs a pick on the screen with a check on the preferences, so that several fields can share
  // one loop.
  struct Stored {
    std::function<void()> Pick;
    std::function<bool(const AppConfig&)> Holds;
  };
  for (const Stored& S : std::vector<Stored>{
           {[this] { Screen->paper_size_combo()->setCurrentData(u8("Letter")); },
            [](const AppConfig& C) { return C.paper_size == u8("Letter"); }},
           {[this] { Screen->measurement_unit_combo()->setCurrentData(u8("inch")); },
            [](const AppConfig& C) { return C.measurement_unit == u8("inch"); }},
           {[this] { Screen->fiscal_year_combo()->setCurrentIndex(6); },
            [](const AppConfig& C) { return C.fiscal_year_start_month == 7; }}}) {
    S.Pick();
    // Loads from disk for each pick, so a value held only in the screen's memory would not pass.
    EXPECT_TRUE(S.Holds(AppConfig::load()));
  }
  Screen = std::make_unique<SettingsScreen>();
  EXPECT_EQ(Screen->fiscal_year_combo()->currentText(), u8("July"));
  EXPECT_FALSE(Screen->findChildren<ChoiceField*>().isEmpty());
  wait_until([this] { return !Screen->is_ai_check_running(); });
}

TEST_F(SettingsScreenTest, ChoosingACurrencyAsksAndNeverConverts) {
  open_screen();
  const QString Before = config_text();
  // No: nothing stored, the stored row again, asked once.
  Screen->currency_combo()->set_current_value(QStringList{u8("CL"), u8("CLP")});
  // Exactly one question: putting the old row back after No must not count as another change and
  // ask again.
  ASSERT_EQ(Script->Asked.size(), 1u);
  // The amount in the question is already in the new currency's form, though nothing has been
  // accepted: 100000 has no decimals in CLP.
  EXPECT_EQ(Script->Asked[0], u8("Change Currency | Amounts are not converted — 100000 will display as CLP100,000. Continue?"));
  EXPECT_EQ(Screen->currency_combo()->current_value().toStringList(), (QStringList{u8("US"), u8("USD")}));
  EXPECT_EQ(config_text(), Before);

  // Symbol after, Germany: the sample carries the euro's decimals and the symbol after.
  Screen->symbol_position_combo()->setCurrentData(u8("after"));
  // The queue is empty, so this is answered No as well and only the wording matters. It shows two
  // decimals, taken from the euro, and the symbol after the amount.
  Screen->currency_combo()->set_current_value(QStringList{u8("DE"), u8("EUR")});
  EXPECT_EQ(Script->Asked.back(),
            u8("Change Currency | Amounts are not converted — 100000 will display as 100,000.00 €. Continue?"));
  // Puts the symbol back in front, which the CLP and rupee texts below rely on.
  Screen->symbol_position_combo()->setCurrentData(u8("before"));

  // Yes for a currency without decimals: the spin box follows without a save of its own.
  AppConfig Detected = AppConfig::load();
  // One Yes is for CLP here and the other for the rupee further down. The picks in between and
  // after ask nothing, so two are enough.
  Script->Answers = {QMessageBox::Yes, QMessageBox::Yes};
  Screen->currency_combo()->set_current_value(QStringList{u8("CL"), u8("CLP")});
  // The decimals drop from 2 to 0 with the currency, and the preview rounds to match.
  EXPECT_EQ(Screen->decimals_spin()->value(), 0);
  EXPECT_EQ(Screen->region_preview_label()->text(), u8("CLP1,234,568 · 03/04/2026"));
  EXPECT_EQ(Screen->symbol_position_combo()->itemText(0), u8("Before amount (CLP100,000)"));
  const AppConfig Stored = AppConfig::load();
  EXPECT_EQ(Stored.currency_code, u8("CLP"));
  EXPECT_EQ(Stored.currency_decimals, 0);
  // Accepting a currency by hand also marks the region as the user's choice, which changes the
  // note checked at the end of this test.
  EXPECT_EQ(Stored.region_source, u8("user"));
  EXPECT_EQ(LocaleService::instance().currency_code(), u8("CLP"));

  // India, rupee, Indian grouping.
  Screen->currency_combo()->set_current_value(QStringList{u8("IN"), u8("INR")});
  Screen->number_format_combo()->setCurrentData(u8("INDIAN"));
  // Indian grouping takes the last three digits and then pairs, so 100000 reads 1,00,000. The two
  // decimals are back because the rupee brought them along.
  EXPECT_EQ(Screen->symbol_position_combo()->itemText(0), u8("Before amount (₹1,00,000.00)"));
  EXPECT_EQ(AppConfig::load().currency_territory, u8("IN"));
  EXPECT_EQ(Screen->config().currency_code, u8("INR"));
  Screen->refresh();
  // With the source now "user", the note no longer says that the region was not detected.
  EXPECT_EQ(Screen->region_source_label()->text(), u8("This also decides which registrations your Profile asks for."));
  EXPECT_EQ(Screen->currency_combo()->currentText(), u8("India [INR]"));
  (void)Detected;
}

TEST_F(SettingsScreenTest, RegionSourceNoteNamesTheCountryOrItsCode) {
  // India has a country name to show, while KE has none here and the note falls back to the code
  // itself.
  for (const auto& [Territory, Code, Where] : std::vector<std::tuple<const char*, const char*, const char*>>{
           {"IN", "INR", "India"}, {"KE", "KES", "KE"}}) {
    AppConfig Stored = AppConfig::load();
    Stored.region_source = u8("detected");
    Stored.currency_territory = u8(Territory);
    Stored.currency_code = u8(Code);
    Stored.save();
    // The file was written without going through the locale service, so the service has to read it
    // again before the screen is built.
    LocaleService::instance().reload();
    Screen = std::make_unique<SettingsScreen>();
    EXPECT_EQ(Screen->region_source_label()->text(),
              u8("Set to ") + u8(Where) +
                  u8(" from your connection when you first opened Quillora. Change it here if that is wrong — it also "
                     "decides which registrations your Profile asks for."));
    // The next pass replaces this screen, so its check must be over first.
    wait_until([this] { return !Screen->is_ai_check_running(); });
  }
}

TEST_F(SettingsScreenTest, AboutCards) {
  open_screen();
  // Repeated refreshes must replace the labels and not pile up more; the exact counts asserted
  // below would reveal leftovers.
  for (int Pass = 0; Pass < 2; ++Pass) Screen->refresh();
  auto* About = card(3);
  auto Labels = About->body_widgets().value(0)->findChildren<QLabel*>();
  // An ASSERT, because the lines below index into the list and would run past its end if labels
  // were missing.
  ASSERT_EQ(Labels.size(), 2);
  EXPECT_EQ(Labels[0]->text(), u8("<b>Application:</b> Quillora - Scrivanta v1.0.0"));
  EXPECT_EQ(Labels[1]->text(),
            u8("<b>Data folder:</b> ") + QDir::toNativeSeparators(settings_screen::APP_DATA_DIR()));
  // Compares the full set of flags, so the path can be selected with the mouse and nothing beyond
  // that.
  EXPECT_EQ(Labels[1]->textInteractionFlags(), Qt::TextSelectableByMouse);
  // The wizard button is absent because IsWizardApplicable is false unless a test sets it.
  EXPECT_EQ(buttons(About), QStringList{u8("Open Data Folder")}) << "Linux: no wizard button";

  auto* Us = card(4);
  auto Rows = Us->body_widgets().value(0)->findChildren<QLabel*>();
  ASSERT_EQ(Rows.size(), 4);
  EXPECT_EQ(Rows[0]->text(), u8("Quillora - Scrivanta is made by Orvessa Foundation."));
  const QString Email = u8(constants::SUPPORT_EMAIL);
  const QString Phone = u8(constants::SUPPORT_PHONE);
  const QString Page = u8(constants::CONTACT_PAGE_URL);
  // Each link row carries its full target in the tool tip, while the accessible name starts with
  // what the link does and then gives the readable form.
  EXPECT_EQ(Rows[1]->toolTip(), Page);
  EXPECT_EQ(Rows[1]->accessibleName(), u8("Open the contact page: ") + settings_screen::contact_page_text(Page));
  EXPECT_EQ(Rows[2]->toolTip(), u8("mailto:") + Email);
  EXPECT_EQ(Rows[2]->accessibleName(), u8("Write an email: ") + Email);
  EXPECT_EQ(Rows[3]->toolTip(), settings_screen::phone_link_target(Phone));
  EXPECT_EQ(Rows[3]->accessibleName(), u8("Call: ") + Phone);
  EXPECT_TRUE(Rows[3]->openExternalLinks());
}

TEST_F(SettingsScreenTest, ContactRowRules) {
  // The plus sign and digits stay while hyphens, spaces and brackets go. An empty number still
  // gives the bare scheme.
  for (const auto& [In, Out] : std::vector<std::pair<const char*, const char*>>{
           {"+91-98765 (43) 210", "tel:+919876543210"}, {"", "tel:"}}) {
    EXPECT_EQ(settings_screen::phone_link_target(u8(In)), u8(Out));
  }
  for (const auto& [In, Out] : std::vector<std::pair<const char*, const char*>>{
           {"https://example.org/contact/", "example.org/contact"},
           {"https://example.org///", "example.org"},
           {"http://example.org/", "http://example.org"}}) {
    EXPECT_EQ(settings_screen::contact_page_text(u8(In)), u8(Out));
  }
}

TEST_F(SettingsScreenTest, OutsideTextIsEscapedInRichLines) {
  // The label is built without a parent, so the test owns it and the unique_ptr deletes it.
  std::unique_ptr<QLabel> Info(SettingsScreen::info_label(u8("Data folder"), u8("/home/R&D <team>/Quillora_Data")));
  EXPECT_EQ(Info->text(), u8("<b>Data folder:</b> /home/R&amp;D &lt;team&gt;/Quillora_Data"));
  std::unique_ptr<QLabel> Link(SettingsScreen::link_label(u8("Email"), u8("mailto:a\"b@x.org"), u8("<a>&b"), u8("Write")));
  // The target stands inside a quoted attribute, so a bare quote would end it after the first
  // letter of the address.
  EXPECT_TRUE(Link->text().contains(u8("href=\"mailto:a&quot;b@x.org\"")));
  EXPECT_TRUE(Link->text().endsWith(u8(">&lt;a&gt;&amp;b</a>")));
  // Escaping is for the rich text alone: the tool tip and the accessible name keep the characters
  // as they were given.
  EXPECT_EQ(Link->toolTip(), u8("mailto:a\"b@x.org"));
  EXPECT_EQ(Link->accessibleName(), u8("Write: <a>&b"));
}

TEST_F(SettingsScreenTest, OpenDataFolderCreatesItOrReportsWhatStandsInTheWay) {
  // Takes over the file scheme before the click, so that no file manager opens and the address can
  // be checked.
  UrlRecorder Recorder;
  open_screen();
  const QString Folder = settings_screen::APP_DATA_DIR();
  const QString Aside = Folder + u8(".aside");
  // Moves the real data folder aside instead of deleting it, which leaves its name free for both
  // halves of the test.
  ASSERT_TRUE(QDir().rename(Folder, Aside));
  button(card(3), u8("Open Data Folder"))->click();
  EXPECT_TRUE(QFileInfo(Folder).isDir());
  ASSERT_EQ(Recorder.Urls.size(), 1u);
  EXPECT_EQ(Recorder.Urls[0], QUrl::fromLocalFile(Folder));
  ASSERT_TRUE(QDir(Folder).removeRecursively());
  {
    // An ordinary file now holds the folder's name, so a directory cannot be created there. The
    // inner scope closes it before the click.
    QFile Blocker(Folder);
    ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly));
  }
  button(card(3), u8("Open Data Folder"))->click();
  // The blocking file has to go before the rename can succeed. Both come ahead of the remaining
  // checks, so an ASSERT that returns early there leaves the data folder in place.
  QFile::remove(Folder);
  ASSERT_TRUE(QDir().rename(Aside, Folder));
  EXPECT_EQ(Recorder.Urls.size(), 1u) << "nothing opened";
  // The failed creation must be reported once, and the address count above stays at the one from
  // the first click.
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_TRUE(Errors[0].contains(u8("could not be created"))) << Errors[0].toStdString();
}

TEST_F(SettingsScreenTest, PermissionSetupAgainOnSystemsThatHaveIt) {
  IsWizardApplicable = true;
  bool WasRun = false;
  // This call replaces the whole set of seams, so the manager has to be passed again. The runner
  // refers to the local WasRun and must not be called after the test body returns.
  settings_screen::set_seams({Manager.get(), [] { return true; }, [&WasRun](QWidget* Parent) {
                                WasRun = true;
                                // The platform is given explicitly, so the Windows wizard is built
                                // whatever system runs the test. Its skip button is clicked
                                // without the dialog being shown.
                                PermissionWizardDialog Wizard(permission_wizard::WizardPlatform::Windows, Parent);
                                Wizard.skip_button()->click();
                              }});
  open_screen();
  EXPECT_EQ(buttons(card(3)), (QStringList{u8("Open Data Folder"), u8("Run Permission Setup Again")}));
  QWidget* Body = card(3)->body_widgets().value(0);
  button(card(3), u8("Run Permission Setup Again"))->click();
  EXPECT_TRUE(WasRun);
  // Skipping counts as having completed the setup, and that is stored on disk.
  EXPECT_TRUE(AppConfig::load().has_completed_permission_setup);
  // The same address means the card kept its body after the wizard closed.
  EXPECT_EQ(card(3)->body_widgets().value(0), Body) << "nothing rebuilt";
}

TEST_F(SettingsScreenTest, CollapsedCardStaysCollapsedAcrossRefreshes) {
  open_screen();
  card(1)->toggle_collapsed();
  // The refresh gives the card a new body, which must start out hidden because the card was
  // collapsed before.
  Screen->refresh();
  EXPECT_TRUE(card(1)->is_collapsed());
  // The screen is never shown here, so plain isVisible would be false in any case. isVisibleTo
  // asks whether the body would appear if the card did.
  EXPECT_FALSE(card(1)->body_widgets().value(0)->isVisibleTo(card(1)));
}

}  // namespace
}  // namespace qz::settings_test

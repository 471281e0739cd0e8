/*
 * Tests the profile card editors, mostly the way a user reaches them: edit() opens the profile
 * screen, clicks a card's Edit button and runs a script on the dialog that appears. DialogPrompter
 * stands in for the modal parts, so message boxes, file pickers and dialogs are answered from
 * queues and noted in a log. The fixture gives each test its own database path, a fixed day and a
 * chosen territory, and puts these global hooks back afterwards. What an editor saved is checked
 * by loading the profile again with stored(); narrower tests build a dialog, a row or a table
 * directly.
 */
#include "core/config.h"
#include "core/font_manager.h"
#include "core/stylesheet.h"
#include "core/locale_service.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "repositories/db_location.h"
#include "repositories/ngo_profile_repository.h"
#include "screens/ngo_profile/dialogs.h"
#include "screens/ngo_profile/dialogs_cards.h"
#include "screens/ngo_profile/ngo_profile_screen.h"
#include "screens/ngo_profile/widgets_common.h"
#include "support/temp_dir.h"
#include "utils/text.h"
#include "widgets/chip_field.h"
#include "widgets/choice_field.h"
#include "widgets/flow_layout.h"
#include "widgets/prompter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDropEvent>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace qz {
namespace {

using ngo_profile_dialogs::CardDialog;

// The day the dialogs take for today once set_clock() has been given it. Expected day counts are
// worked out from it: a certificate that runs out on 1 February 2025 has 22 days left.
const QDate TODAY(2025, 1, 10);

// Records message boxes, answers file pickers from a queue and runs dialogs through a script.
class DialogPrompter : public Prompter {
 public:
  // One thing the user would have seen. Kind is "info", "warning" or "dialog"; a dialog entry
  // carries its window title and leaves Text empty.
  struct Asked {
    QString Kind, Title, Text;
  };
  std::vector<Asked> Log;
  // Scripts for coming dialogs, used front first, one for each exec_dialog() call. The number a
  // script returns becomes the dialog's result for the caller. A dialog that finds the queue empty
  // counts as rejected.
  std::deque<std::function<int(QDialog&)>> Dialogs;
  std::deque<QString> Files;  // an empty entry cancels the picker
  // Caption and folder are noted before the answer is looked up, so a cancelled picker leaves its
  // entry here as well.
  QStringList FileCaptions;
  // The folder each file picker opened in.
  QStringList FileFolders;

  void information(QWidget*, const QString& Title, const QString& Text) override { Log.push_back({"info", Title, Text}); }
  QMessageBox::StandardButton warning(QWidget*, const QString& Title, const QString& Text,
                                      QMessageBox::StandardButtons) override {
    // Answers Ok at once; nothing is shown, so a test never waits for a click.
    Log.push_back({"warning", Title, Text});
    return QMessageBox::Ok;
  }
  QString get_open_file_name(QWidget*, const QString& Caption, const QString& Directory, const QString&) override {
    FileCaptions << Caption;
    FileFolders << Directory;
    // A picker with no answer queued behaves like a cancelled one.
    if (Files.empty()) return {};
    QString Next = Files.front();
    Files.pop_front();
    return Next;
  }
  QStringList get_open_file_names(QWidget* Parent, const QString& Caption, const QString& Directory,
                                  const QString& Filter) override {
    // Several picks travel as one queue entry joined with '|': "/x/b.Jpeg|/x/c.gif" comes back as
    // two paths. The empty case is handled apart because splitting an empty string gives a list
    // with one empty entry, not an empty list.
    const QString Joined = get_open_file_name(Parent, Caption, Directory, Filter);
    return Joined.isEmpty() ? QStringList() : Joined.split(u'|');
  }
  int exec_dialog(QDialog& Dialog) override {
    // Logged before the script runs, so messages raised inside the dialog follow its own entry. A
    // test that goes through edit() therefore finds the editor at Log[0] and its first message at
    // Log[1].
    Log.push_back({"dialog", Dialog.windowTitle(), {}});
    if (Dialogs.empty()) return QDialog::Rejected;
    // The script is moved out and its entry popped before it runs, because a script may queue and
    // open a further dialog, as the village paste box and the cover preview do. Popping afterwards
    // would take the wrong entry or destroy a running function.
    auto Script = std::move(Dialogs.front());
    Dialogs.pop_front();
    return Script(Dialog);
  }
};

// A profile with something to keep in each editor. Its values are ones the editors leave as they
// are: a known registration type, an 11-character bank code, milestones with a year, awards
// without repeats. A value that an editor normalises would make the untouched-save check fail. The
// markup characters in the name and the line breaks in the stories are there to show that text
// survives literally.
NGOProfile filled_profile() {
  NGOProfile P;
  P.NGOName = QStringLiteral("R&D <Trust>");
  P.Tagline = QStringLiteral("Water first");
  P.FocusAreas = {QStringLiteral("Water")};
  P.Sdgs = {QStringLiteral("6 Clean Water & Sanitation")};
  P.LegalCertificates = {{.CertType = "PAN", .Number = "P-1", .IsPermanent = true},
                         {.CertType = "80G", .Number = "G-1", .ExpiryDate = QDate(2026, 3, 31), .FilePath = "/g.pdf"}};
  P.State = QStringLiteral("Odisha");
  P.Districts = {QStringLiteral("Koraput")};
  P.Villages = {QStringLiteral("Lamtaput")};
  P.TeamMembers = {{.Name = "Asha Rao", .Role = "Director", .MemberType = "Board", .Bio = "Founder.", .PhotoPath = "/a.png"}};
  P.AnnualBudget = QStringLiteral("₹ 86,00,000");
  P.BankAccountNumber = QStringLiteral("001");
  P.BankIfsc = QStringLiteral("SBIN0001234");
  P.AuditReports = {{QStringLiteral("2023-24"), QStringLiteral("/a.pdf")}};
  P.FundingHistory = {{.Year = "2023", .Donor = "Fund", .Amount = "5 lakh", .Theme = "Water"}};
  P.ImpactMetrics = {{QStringLiteral("villages"), QStringLiteral("40")}};
  P.SuccessStories = {{.Title = "Well", .Story = "Line one.\nLine two.", .PhotoPath = "/w.jpg"}};
  P.GalleryPhotos = {{.FilePath = "/p.jpg", .Caption = "Pump", .IsGalleryPageEligible = true}};
  P.CoverPage.CoverPhotoPath = QStringLiteral("/cover.jpg");
  P.CoverPage.Layout = QStringLiteral("Minimal");
  P.FoundingStory = QStringLiteral("Began in 2001.\nGrew.");
  P.Milestones = {{QStringLiteral("2005"), QStringLiteral("First well")}};
  P.ApproachDescription = QStringLiteral("Community-led.");
  P.DarpanId = QStringLiteral("OR/2001/1");
  P.Accreditations = {QStringLiteral("GuideStar")};
  P.Awards = {QStringLiteral("Award")};
  P.Partnerships = {QStringLiteral("Partner")};
  P.Email = QStringLiteral("a@b.org");
  P.RegistrationNumber = QStringLiteral("R1");
  P.RegistrationDate = QDate(2001, 1, 1);
  P.RegistrationType = QStringLiteral("Society");
  P.LogoPath = QStringLiteral("/logo.png");
  return P;
}

class CardDialogsTest : public test::TempDirTest {
 protected:
  // The hooks set here are process-wide, so they must be in place before a test builds a dialog.
  // The path is captured by value, which keeps the lookup independent of the fixture's members.
  void SetUp() override {
    const QString DbPath = path(QStringLiteral("proposals.db"));
    db_location::set_preferences_db_path_lookup([DbPath] { return DbPath; });
    set_territory(QStringLiteral("US"));
    ngo_profile_dialogs::set_clock([] { return TODAY; });
    Ask = std::make_shared<DialogPrompter>();
    prompter::set_current(Ask);
  }
  // Undoes each hook of SetUp(), so that no later test meets this one's prompter, clock, database
  // path or locale.
  void TearDown() override {
    prompter::set_current(nullptr);
    ngo_profile_dialogs::set_clock(nullptr);
    db_location::set_preferences_db_path_lookup(nullptr);
    locale_service::reset_shared_instance();
  }
  static void set_territory(const QString& Territory) {
    // The shared service is dropped first so that the territory lands in a new one. Only the
    // object passed to reload() is changed here; the configuration is not written back. A test may
    // call this midway, and dialogs opened after that follow the new territory.
    locale_service::reset_shared_instance();
    AppConfig Config = AppConfig::load();
    Config.currency_territory = Territory;
    LocaleService::instance().reload(Config);
  }
  static void store(const NGOProfile& Profile) { NGOProfileRepository().save(Profile); }
  // Dereferences the result without asking whether there is one, so a test must have called
  // store() before.
  static NGOProfile stored() { return *NGOProfileRepository().get_by_organization(QStringLiteral("default")); }

  // Opens the card's editor from the profile screen, as a user does, and runs Script on it.
  template <class Dialog>
  void edit(const QString& CardTitle, std::function<int(Dialog&)> Script) {
    NGOProfileScreen Screen;
    Screen.resize(1450, 900);
    Screen.show();
    QCoreApplication::processEvents();
    bool IsRun = false;
    // Capturing locals by reference works because the click below returns only after the queued
    // script has run. Scripts for dialogs opened from inside the editor have to be queued within
    // Script, behind this one.
    Ask->Dialogs.push_back([&](QDialog& Opened) {
      IsRun = true;
      // An editor of another class is reported as a failure and rejected, so Script never runs on
      // the wrong type and nothing is saved.
      auto* Typed = dynamic_cast<Dialog*>(&Opened);
      if (Typed == nullptr) {
        ADD_FAILURE() << "wrong dialog " << Opened.windowTitle().toStdString();
        return int(QDialog::Rejected);
      }
      return Script(*Typed);
    });
    for (auto* Card : Screen.findChildren<ProfileCard*>()) {
      // Cards are found by key(), which for some of them includes the leading picture character,
      // as in "🖼 Gallery".
      if (Card->key() != CardTitle) continue;
      for (QPushButton* Button : Card->findChildren<QPushButton*>()) {
        if (Button->text() == QStringLiteral("✏️ Edit")) Button->click();
      }
    }
    // Without this check a card or button that is not found would let the test pass, since none of
    // the expectations inside Script would have run.
    EXPECT_TRUE(IsRun) << CardTitle.toStdString();
  }
  // Clicks Save: Accepted when validate() let it through.
  static int save(BaseCardDialog& Dialog) {
    Dialog.save_button->click();
    return Dialog.result();
  }
  // Gives the first button whose text matches exactly. A missing button is recorded as a failure
  // naming the text, which says more than the null pointer alone.
  static QPushButton* button(const QWidget* Within, const QString& Text) {
    for (QPushButton* Each : Within->findChildren<QPushButton*>()) {
      if (Each->text() == Text) return Each;
    }
    ADD_FAILURE() << "no button " << Text.toStdString();
    return nullptr;
  }
  static void type_into(ChipField* Field, const QString& Text) {
    auto* Entry = Field->findChild<QLineEdit*>();
    Entry->setText(Text);
    // The signal is raised by name instead of sending a key event, so neither focus nor a shown
    // window is needed. Both sides live on one thread, so the call is direct and the field has
    // dealt with the entry when this returns.
    QMetaObject::invokeMethod(Entry, "returnPressed");
  }
  // Chips are recognised by the text stored in their property, not by the label they show. A text
  // without a chip does nothing and reports nothing.
  static void remove_chip(ChipField* Field, const QString& Text) {
    for (QPushButton* Chip : Field->findChildren<QPushButton*>()) {
      if (Chip->property(chip_field::CHIP_TEXT_PROPERTY).toString() == Text) Chip->click();
    }
  }
  // Writes a real picture of exactly this size into the test's temporary folder and returns its
  // full path. The logo check needs the true proportions and the gallery needs something it can
  // load. The file format follows from the ending of Name.
  QString image(const QString& Name, int Width, int Height) {
    QImage Picture(Width, Height, QImage::Format_RGB32);
    Picture.fill(Qt::darkGreen);
    const QString Full = path(Name);
    Picture.save(Full);
    return Full;
  }
  // Keys are listed in the order the object yields them. The catalogue compares whole lists, so it
  // pins the order of an editor's values too, for instance State before Districts.
  static QStringList keys_of(const json_text::Json& Values) {
    QStringList Keys;
    for (const auto& Item : Values.items()) Keys << QString::fromStdString(Item.key());
    return Keys;
  }

  // Shared with the prompter registry: the test queues answers and reads the log here while the
  // dialogs call the same object. SetUp() makes a new one, so queues and log start empty.
  std::shared_ptr<DialogPrompter> Ask;
};

TEST_F(CardDialogsTest, CatalogueCancelChangesNothingAndAnUntouchedSaveGivesTheProfileBack) {
  // Card is the key edit() looks for, UsedIn the note without its common prefix, and Keys the
  // profile fields the editor hands back on Save.
  struct Case {
    QString Card, Title, UsedIn;
    int Width;
    QStringList Keys;
  };
  const std::vector<Case> Cases = {
      {"Focus & SDGs", "🎯 Edit: Focus & SDGs", "About the Organization, donor focus-matching", 560, {"FocusAreas", "Sdgs"}},
      {"Legal & Compliance", "⚖ Edit: Legal & Compliance", "Document Repository · auto-annexed to every proposal", 640,
       {"LegalCertificates"}},
      {"Contact & Identity", "🏢 Edit: Contact & Identity", "Proposal cover page", 560,
       {"NGOName", "Tagline", "EstablishedYear", "Address", "Email", "Phone", "Website", "LogoPath", "RegistrationNumber",
        "RegistrationDate", "RegistrationType"}},
      {"Geography", "🗺 Edit: Geography", "proposals, donor matching, Grant Call eligibility checks", 560,
       {"State", "Districts", "Villages", "Country", "IsAspirationalDistrict"}},
      {"Team & Board", "👥 Edit: Team & Board", "Team section · missing bios lower the completeness score", 620,
       {"TeamMembers"}},
      {"Financials", "💰 Edit: Financials", "Track Record, budget credibility in proposals", 620,
       {"AnnualBudget", "BankAccountNumber", "BankIfsc", "FcraAccountNumber", "AuditReports", "FundingHistory"}},
      {"Impact & Success Stories", "🏆 Edit: Impact & Success Stories", "Executive Summary, Track Record, Impact sections",
       600, {"ImpactMetrics", "SuccessStories"}},
      {"🖼 Gallery", "🖼 Edit: Gallery", "feeds Insert Page → Gallery in Proposal Maker", 560, {"GalleryPhotos"}},
      {"📕 Proposal Cover Page", "📕 Edit: Proposal Cover Page", "page 1 of every proposal (Insert Page → Cover page)",
       640, {"CoverPage"}},
      {"📜 History & Approach", "📜 Edit: History & Approach", "About the Organization, Methodology · core AI context",
       560, {"FoundingStory", "Milestones", "ApproachDescription"}},
      {"🏅 Recognition & Partnerships", "🏅 Edit: Recognition & Partnerships",
       "Track Record, credibility paragraphs · AI context", 560, {"DarpanId", "Accreditations", "Awards", "Partnerships"}},
  };
  store(filled_profile());
  // Taken from the store instead of from filled_profile(), so both sides of the comparisons below
  // have been through one load and differ only in what an editor did.
  const NGOProfile Before = stored();
  for (const Case& C : Cases) {
    edit<BaseCardDialog>(C.Card, [&](BaseCardDialog& Dialog) {
      EXPECT_EQ(Dialog.windowTitle(), C.Title);
      EXPECT_EQ(Dialog.size(), QSize(C.Width, 640)) << C.Card.toStdString();
      auto* Note = Dialog.findChild<QLabel*>(QStringLiteral("UsedInNote"));
      EXPECT_EQ(Note != nullptr ? Note->text() : QString(), QStringLiteral("✨ used in: ") + C.UsedIn);
      EXPECT_EQ(keys_of(Dialog.get_values()), C.Keys);
      // The values were read just above, yet the profile must stay as it was: collecting them may
      // not write anything.
      return int(QDialog::Rejected);
    });
    EXPECT_EQ(stored(), Before) << "cancel: " << C.Card.toStdString();
    // Accepts without clicking Save, so the entry checks are not involved and the screen takes
    // over the values just as the editor loaded them. The profile must come out equal, fields of
    // other cards included.
    edit<BaseCardDialog>(C.Card, [](BaseCardDialog&) { return int(QDialog::Accepted); });
    EXPECT_EQ(stored(), Before) << "untouched save: " << C.Card.toStdString();
  }
}

// Every widget a certificate row makes is the dialog's to delete, whether the row ever wrapped or
// not: a closed dialog leaves no window-less widget behind.
TEST_F(CardDialogsTest, AClosedLegalDialogLeavesNoWidgetOfItsRowsBehind) {
  // The two territories cover both kinds of certificate list: rows the user names, and the fixed
  // Indian set.
  for (const QString& Territory : {QStringLiteral("US"), QStringLiteral("IN")}) {
    SCOPED_TRACE(Territory.toStdString());
    set_territory(Territory);
    // A widget without a parent is listed as top-level. Comparing with the list from before the
    // dialog shows widgets its rows made and left without an owner, and ignores those that were
    // already there.
    const QWidgetList Before = QApplication::topLevelWidgets();
    {
      LegalComplianceDialog Dialog(filled_profile());
      Dialog.show();
      QCoreApplication::processEvents();
    }
    // Widgets handed to deleteLater() still exist until this event is delivered; without this line
    // they would be counted as left behind.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList Left;
    for (const QWidget* Each : QApplication::topLevelWidgets()) {
      if (!Before.contains(Each)) Left << QString::fromLatin1(Each->metaObject()->className());
    }
    EXPECT_TRUE(Left.isEmpty()) << Left.join(QStringLiteral(", ")).toStdString();
  }
}

// The "Est. year" field is narrow; its placeholder is read whole in the program's font and
// style, at rest and with the focus ring, never cut short to "Est. y…".
TEST_F(CardDialogsTest, TheEstablishedYearFieldShowsItsPlaceholderWhole) {
  // Font and style sheet belong to the whole application, so they are kept here and put back at
  // the end for the tests that follow.
  const QFont Font = QApplication::font();
  const QString Sheet = qApp->styleSheet();
  QApplication::setFont(FontManager::create_default_font());
  qApp->setStyleSheet(stylesheet::app_stylesheet());
  for (const bool IsFocused : {false, true}) {
    SCOPED_TRACE(IsFocused ? "focused" : "at rest");
    ContactIdentityDialog Dialog(NGOProfile{});
    Dialog.show();
    QLineEdit& Year = *Dialog.established_year_input;
    ASSERT_EQ(Year.placeholderText(), QStringLiteral("Est. year"));
    if (IsFocused) {
      Dialog.activateWindow();
      Year.setFocus();
    }
    // Lets showing, styling and the focus change take effect before measuring; initFrom() below
    // copies the state the widget has at that moment.
    QApplication::processEvents();
    EXPECT_GE(Year.width(), 90);
    // The line the field draws its placeholder in, as it paints it: the contents its style leaves
    // inside the border and padding, less the field's own margin of 2 px on either side.
    QStyleOptionFrame Option;
    // initFrom() does not know what a line edit adds to its own option. The contents rectangle,
    // the frame width and the sunken state are filled in by hand, so that the style computes the
    // same inner area as when the field paints itself.
    Option.initFrom(&Year);
    Option.rect = Year.contentsRect();
    Option.lineWidth = Year.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &Option, &Year);
    Option.state |= QStyle::State_Sunken;
    const QRect Contents =
        Year.style()->subElementRect(QStyle::SE_LineEditContents, &Option, &Year).marginsRemoved(Year.textMargins());
    const int LineWidth = Contents.width() - 2 * 2;
    const QFontMetrics Metrics(Year.font());
    // elidedText() gives the text back unchanged only when it fits the width, so equality means
    // that no part of the placeholder is cut.
    EXPECT_EQ(Metrics.elidedText(Year.placeholderText(), Qt::ElideRight, LineWidth), Year.placeholderText())
        << "a line of " << LineWidth << " px for " << Metrics.horizontalAdvance(Year.placeholderText()) << " px";
  }
  qApp->setStyleSheet(Sheet);
  QApplication::setFont(Font);
}

TEST_F(CardDialogsTest, SaveChecksEntriesFirstAndKeepsTheDialogOpenOnAMessage) {
  struct Case {
    QString Name, Email, Message;
  };
  // The first row breaks both rules and expects only the message about the name, so the name is
  // checked first and one message is shown at a time. The last two rows show how little is asked
  // of an address: it may be empty, and a lone "@" passes.
  const std::vector<Case> Contact = {
      {"   ", "no-at", "Enter the organization name."},
      {"Trust", "no-at", "Enter an email address like name@example.org."},
      {"Trust", "@", ""},
      {"Trust", "", ""},
  };
  for (const Case& C : Contact) {
    ContactIdentityDialog Dialog(NGOProfile{});
    Dialog.ngo_name_input->setText(C.Name);
    Dialog.email_input->setText(C.Email);
    // One prompter serves the whole loop; clearing its log makes the count below that of this save
    // alone.
    Ask->Log.clear();
    EXPECT_EQ(save(Dialog), C.Message.isEmpty() ? QDialog::Accepted : QDialog::Rejected) << C.Email.toStdString();
    if (!C.Message.isEmpty()) {
      ASSERT_EQ(Ask->Log.size(), 1U);
      EXPECT_EQ(Ask->Log[0].Title, QStringLiteral("Check your entries"));
      EXPECT_EQ(Ask->Log[0].Text, C.Message);
      // The refused entry stays as typed, so the user can correct it.
      EXPECT_EQ(Dialog.email_input->text(), C.Email);
    }
  }
  // The rule is a length of 11 after stripping, or nothing at all. " sbin0001234 " strips to 11
  // and passes in lower case; 10 and 12 characters are refused. The last entry is 11 Devanagari
  // letters: characters are counted, not bytes, and their kind is not checked.
  for (const auto& [Ifsc, IsValid] : std::vector<std::pair<QString, bool>>{
           {"", true}, {"   ", true}, {" sbin0001234 ", true}, {"SBIN000123", false}, {"SBIN00012345", false},
           {"अबकडइफगहजकल", true}}) {
    FinancialsDialog Dialog(NGOProfile{});
    Dialog.bank_ifsc_input->setText(Ifsc);
    EXPECT_EQ(save(Dialog), IsValid ? QDialog::Accepted : QDialog::Rejected) << Ifsc.toStdString();
    if (IsValid) {
      // Stripped, but otherwise as typed: the lower-case code is not raised to capitals.
      EXPECT_EQ(Dialog.get_values()["BankIfsc"], text::strip(Ifsc).toStdString());
    }
  }
  // An untitled story with text would lose the text on Save: it is asked for a title instead.
  ImpactStoriesDialog Stories(NGOProfile{});
  button(&Stories, "＋ Add story")->click();
  auto* Row = Stories.stories_table->rows_of<SuccessStoryRowWidget>().front();
  Row->story_text_edit->setPlainText(QStringLiteral("We dug a well."));
  Ask->Log.clear();
  EXPECT_EQ(save(Stories), QDialog::Rejected);
  ASSERT_EQ(Ask->Log.size(), 1U);
  EXPECT_EQ(Ask->Log[0].Text, QStringLiteral("Give each success story a title, or remove it."));
  // The same dialog is used again after the refusal, which shows that a refused save can be
  // corrected and repeated. The title is stripped on the way out.
  Row->title_input->setText(QStringLiteral("  Well  "));
  EXPECT_EQ(save(Stories), QDialog::Accepted);
  EXPECT_EQ(Stories.get_values()["SuccessStories"][0]["Title"], "Well");
}

TEST_F(CardDialogsTest, EnterInAFieldNeverClosesTheDialog) {
  RecognitionDialog Dialog(NGOProfile{});
  Dialog.show();
  QCoreApplication::processEvents();
  // One entry belongs to a chip field, where Return adds a chip; the other is a plain line, where
  // it has nothing to do. In a dialog a Return that a field does not use can go on to the dialog
  // and press a button there, and both cases must leave it open.
  for (QLineEdit* Entry : {Dialog.awards_chip_field->findChild<QLineEdit*>(), Dialog.darpan_id_input}) {
    Entry->setFocus();
    Entry->setText(QStringLiteral("Medal"));
    QKeyEvent Press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(Entry, &Press);
    EXPECT_TRUE(Dialog.isVisible());
  }
  EXPECT_EQ(Dialog.awards_chip_field->values(), QStringList{QStringLiteral("Medal")});
  // With the focus on Save itself, Return does save. It is sent to the dialog, which has to look
  // at where the focus is.
  Dialog.save_button->setFocus();
  QKeyEvent Press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(&Dialog, &Press);
  EXPECT_EQ(Dialog.result(), QDialog::Accepted);
}

TEST_F(CardDialogsTest, CertificateStatusFollowsNumberPermanenceAndDaysToExpiry) {
  struct Case {
    QString Number;
    bool IsPermanent;
    std::optional<int> DaysAhead;  // none: the certificate has no date
    QString Status;
    const char* Colour;
  };
  // The cases follow the order in which the rules win. A blank number beats everything, even
  // Permanent; Permanent beats a date that has passed; after that the days decide: below 0 is
  // expired, 0 to 60 warns, 61 is fine.
  const std::vector<Case> Cases = {
      {"", false, 90, "✖ not added", "danger"},
      {"   ", true, std::nullopt, "✖ not added", "danger"},
      {"N1", true, -5, "✔ ok", "ok"},
      {"N1", false, -1, "⚠ expired", "danger"},
      {"N1", false, 0, "⚠ 0d left", "warn"},
      {"N1", false, 60, "⚠ 60d left", "warn"},
      {"N1", false, 61, "✔ ok", "ok"},
      {"N1", false, std::nullopt, "✔ ok", "ok"},
  };
  for (const Case& C : Cases) {
    LegalCertificate Certificate{.CertType = "80G", .Number = C.Number, .IsPermanent = C.IsPermanent};
    // Without DaysAhead the date stays unset. The row must then read "✔ ok", although a date field
    // cannot be empty and shows today; taking the shown date for a real one would give "⚠ 0d
    // left".
    if (C.DaysAhead) Certificate.ExpiryDate = TODAY.addDays(*C.DaysAhead);
    CertificateRowWidget Row(Certificate);
    EXPECT_EQ(Row.status_label->text(), C.Status) << C.Number.toStdString() << " " << C.DaysAhead.value_or(999);
    // The colour is compared up to its semicolon at the start of the sheet, so it is the text
    // colour that is checked and not a colour used elsewhere.
    EXPECT_TRUE(Row.status_label->styleSheet().startsWith(
        QStringLiteral("color:") + widgets_common::PALETTE().at(QString::fromLatin1(C.Colour)) + u';'));
    EXPECT_EQ(Row.expiry_date_edit->isEnabled(), !C.IsPermanent);
  }
  // Live: clearing the number, ticking Permanent, moving the date.
  CertificateRowWidget Row(LegalCertificate{.CertType = "12A", .Number = "N", .ExpiryDate = TODAY.addDays(-1)});
  Row.permanent_checkbox->setChecked(true);
  EXPECT_EQ(Row.status_label->text(), QStringLiteral("✔ ok"));
  EXPECT_FALSE(Row.expiry_date_edit->isEnabled());
  // The expired date comes back into force, so ticking Permanent had only set it aside and not
  // cleared it.
  Row.permanent_checkbox->setChecked(false);
  EXPECT_EQ(Row.status_label->text(), QStringLiteral("⚠ expired"));
  // 10 January plus 10 days is 20 January: the status counts 10 days, and the text checked further
  // down shows that day.
  Row.expiry_date_edit->setDate(TODAY.addDays(10));
  EXPECT_EQ(Row.status_label->text(), QStringLiteral("⚠ 10d left"));
  Row.number_input->clear();
  EXPECT_EQ(Row.status_label->text(), QStringLiteral("✖ not added"));
  EXPECT_EQ(Row.expiry_date_edit->displayFormat(), QStringLiteral("dd MMM yyyy"));
  EXPECT_EQ(Row.expiry_date_edit->text(), QStringLiteral("20 Jan 2025"));
}

TEST_F(CardDialogsTest, IndiaPresetRowsKeepDatesOnlyWhereGivenAndKeepOtherCertificates) {
  set_territory(QStringLiteral("IN"));
  NGOProfile Profile;
  // Two certificates share the type 80G, and "pan " differs from the preset's "PAN" in case and in
  // its trailing space. Neither the second 80G nor the near match has a preset row of its own, yet
  // both must survive a save.
  Profile.LegalCertificates = {{.CertType = "80G", .Number = "old"},
                               {.CertType = "pan ", .Number = "other"},
                               {.CertType = "80G", .Number = "new", .ExpiryDate = QDate(2025, 2, 1)}};
  store(Profile);
  edit<LegalComplianceDialog>("Legal & Compliance", [&](LegalComplianceDialog& Dialog) {
    QStringList Types, Statuses;
    for (const CertificateRowWidget* Row : Dialog.rows_) {
      Types << Row->CertType();
      Statuses << Row->status_label->text();
    }
    // The rows come in the preset's order whatever is stored. Of the two 80G entries the later one
    // fills the row, as its 22 days left show; "old" had no date and would read "✔ ok".
    EXPECT_EQ(Types, (QStringList{"PAN", "12A", "80G", "CSR-1", "FCRA"}));
    EXPECT_EQ(Statuses, (QStringList{"✖ not added", "✖ not added", "⚠ 22d left", "✖ not added", "✖ not added"}));
    EXPECT_EQ(Dialog.add_registration_button, nullptr);
    // PAN starts as permanent although nothing was stored under that exact type, so its date is
    // disabled from the start.
    EXPECT_TRUE(Dialog.rows_[0]->permanent_checkbox->isChecked());
    EXPECT_FALSE(Dialog.rows_[0]->expiry_date_edit->isEnabled());
    // An unset date is displayed as today. The saved list below has 12A without a date, so what is
    // displayed counts only once the user has changed it.
    EXPECT_EQ(Dialog.rows_[1]->expiry_date_edit->date(), TODAY);
    // A date picked by the user is kept.
    Dialog.rows_[3]->number_input->setText(QStringLiteral(" C-9 "));
    Dialog.rows_[3]->expiry_date_edit->setDate(QDate(2027, 1, 1));
    Ask->Files = {QStringLiteral("/docs/csr.pdf")};
    Dialog.rows_[3]->file_button->click();
    EXPECT_EQ(Ask->FileCaptions.back(), QStringLiteral("Upload CSR-1"));
    // Never the folder the program was started from.
    EXPECT_EQ(Ask->FileFolders.back(), QDir::homePath());
    EXPECT_EQ(Dialog.rows_[3]->file_button->text(), QStringLiteral("📎 replace"));
    return save(Dialog);
  });
  // The preset rows come first and are saved even when empty; the certificates that had no row
  // follow in their stored order, with their types untouched.
  const QList<LegalCertificate> Expected = {
      {.CertType = "PAN", .IsPermanent = true},
      {.CertType = "12A"},
      {.CertType = "80G", .Number = "new", .ExpiryDate = QDate(2025, 2, 1)},
      {.CertType = "CSR-1", .Number = "C-9", .ExpiryDate = QDate(2027, 1, 1), .FilePath = "/docs/csr.pdf"},
      {.CertType = "FCRA"},
      {.CertType = "80G", .Number = "old"},
      {.CertType = "pan ", .Number = "other"},
  };
  EXPECT_EQ(stored().LegalCertificates, Expected);
}

TEST_F(CardDialogsTest, FreeModeRowsAreNamedByTheUserAndBlankTypesDropped) {
  store(NGOProfile{});
  edit<LegalComplianceDialog>("Legal & Compliance", [&](LegalComplianceDialog& Dialog) {
    // An empty profile still offers one blank row to fill in.
    EXPECT_EQ(Dialog.rows_.size(), 1);
    Dialog.add_registration_button->click();
    Dialog.add_registration_button->click();
    // New rows go in above the button, which therefore stays directly below the last one.
    EXPECT_EQ(Dialog.form_layout->indexOf(Dialog.rows_[2]) + 1, Dialog.form_layout->indexOf(Dialog.add_registration_button));
    Dialog.rows_[0]->type_input->setText(QStringLiteral("  EIN "));
    // A type of blanks counts as none, and the row is dropped on Save together with the number
    // typed in it.
    Dialog.rows_[1]->type_input->setText(QStringLiteral("   "));
    Dialog.rows_[1]->number_input->setText(QStringLiteral("lost"));
    Dialog.rows_[2]->type_input->setText(QStringLiteral("State charity"));
    // Two answers for the two clicks on the same button: a file, then a cancel.
    Ask->Files = {QStringLiteral("/a.pdf"), QString()};
    Dialog.rows_[2]->file_button->click();
    Dialog.rows_[2]->file_button->click();  // cancelled: the first pick stays
    return save(Dialog);
  });
  const QList<LegalCertificate> Expected = {{.CertType = "EIN"}, {.CertType = "State charity", .FilePath = "/a.pdf"}};
  EXPECT_EQ(stored().LegalCertificates, Expected);
}

TEST_F(CardDialogsTest, ContactFieldsAreStrippedAndAnUnsetDateStaysUnset) {
  NGOProfile Profile;
  // Not one of the types the field offers. The field falls back to "Trust", and since Save writes
  // what the field shows, the stored type changes without the user touching it.
  Profile.RegistrationType = QStringLiteral("Cooperative");
  store(Profile);
  // Answers for three clicks on the logo button. 116 x 100 is 16 percent off a square and brings
  // up the notice; 85 x 100 is 15 percent off and does not, so the two sizes stand on either side
  // of the limit.
  Ask->Files = {image("wide.png", 116, 100), QString(), image("tall.png", 85, 100)};
  edit<ContactIdentityDialog>("Contact & Identity", [&](ContactIdentityDialog& Dialog) {
    EXPECT_EQ(Dialog.registration_type_combo->currentText(), QStringLiteral("Trust"));
    EXPECT_TRUE(Dialog.registration_type_combo->is_capsule());
    EXPECT_EQ(Dialog.registration_date_edit->date(), TODAY);
    EXPECT_EQ(Dialog.logo_button->text(), QStringLiteral("＋ Upload logo…"));
    Dialog.ngo_name_input->setText(QStringLiteral("  Asha  Trust "));
    Dialog.established_year_input->setText(QStringLiteral("2001 "));
    Dialog.logo_button->click();
    EXPECT_EQ(Ask->Log.size(), 2U);  // the screen dialog, then the notice
    EXPECT_EQ(Ask->Log[1].Title, QStringLiteral("Logo Not Square"));
    // The notice only informs: the picture that is not square is taken as the logo all the same.
    EXPECT_EQ(Dialog.logo_button->text(), QStringLiteral("🌱 wide.png · Replace…"));
    Dialog.logo_button->click();  // cancelled
    EXPECT_EQ(Dialog.logo_button->text(), QStringLiteral("🌱 wide.png · Replace…"));
    Dialog.logo_button->click();
    EXPECT_EQ(Ask->Log.size(), 2U) << "85 x 100 counts as square";
    return save(Dialog);
  });
  // The picker opens at home, then where the last logo was picked (a cancel changes nothing).
  EXPECT_EQ(Ask->FileFolders, (QStringList{QDir::homePath(), path(), path()}));
  const NGOProfile Saved = stored();
  // Only the ends are stripped; the double space inside the name stays.
  EXPECT_EQ(Saved.NGOName, QStringLiteral("Asha  Trust"));
  EXPECT_EQ(Saved.EstablishedYear, QStringLiteral("2001"));
  EXPECT_EQ(Saved.LogoPath, path("tall.png"));
  EXPECT_EQ(Saved.RegistrationType, QStringLiteral("Trust"));
  // The date field showed today throughout, but nobody changed it, so no date is stored.
  EXPECT_EQ(Saved.RegistrationDate, std::nullopt);

  // The other side of the rule: once the date is set in the field, it is saved.
  edit<ContactIdentityDialog>("Contact & Identity", [&](ContactIdentityDialog& Dialog) {
    Dialog.registration_date_edit->setDate(QDate(2019, 2, 28));
    return save(Dialog);
  });
  EXPECT_EQ(stored().RegistrationDate, QDate(2019, 2, 28));
}

TEST_F(CardDialogsTest, GoalsSuggestedOnceExplainedByChipsAndDismissalsRemembered) {
  NGOProfile Profile;
  // One focus area that points to two goals, 4 by "education" and 5 by "Girls".
  Profile.FocusAreas = {QStringLiteral("Girls' education")};
  Profile.Sdgs = {QStringLiteral("13 Climate Action"), QStringLiteral("Not a goal")};
  store(Profile);
  // Lists the goals that have an explaining chip, in the order of the layout. The cast relies on
  // the layout holding nothing but SdgReasonChip widgets.
  const auto chips = [](const FocusSdgsDialog& Dialog) {
    QStringList Codes;
    for (int I = 0; I < Dialog.suggestion_layout_->count(); ++I) {
      Codes << static_cast<SdgReasonChip*>(Dialog.suggestion_layout_->itemAt(I)->widget())->code_label->text();
    }
    return Codes;
  };
  // A hidden hint reads as empty whatever text the label may still hold.
  const auto hint = [](const FocusSdgsDialog& Dialog) {
    return Dialog.suggestion_hint_->isHidden() ? QString() : Dialog.suggestion_hint_->text();
  };
  const QString Education = QStringLiteral("4 Quality Education");
  const QString Gender = QStringLiteral("5 Gender Equality");
  const QString Water = QStringLiteral("6 Clean Water & Sanitation");
  const QString Climate = QStringLiteral("13 Climate Action");
  edit<FocusSdgsDialog>("Focus & SDGs", [&](FocusSdgsDialog& Dialog) {
    // Opening ticks what the saved focus areas point to.
    EXPECT_EQ(Dialog.sdg_picker->values(), (QStringList{Education, Gender, Climate}));
    // Goal 13 is ticked but has no chip, because no focus area points to it.
    EXPECT_EQ(chips(Dialog), (QStringList{"SDG 4", "SDG 5"}));
    EXPECT_EQ(hint(Dialog), QString());
    auto* Chip = static_cast<SdgReasonChip*>(Dialog.suggestion_layout_->itemAt(0)->widget());
    EXPECT_EQ(Chip->reason_text(), QStringLiteral("Suggested because your focus areas mention “Girls' education” "
                                                  "(education), which the UN lists under SDG 4: Quality Education."));
    // Unticked by the user: never ticked again by the dialog, named in the hint.
    Dialog.sdg_picker->set_values({Education, Climate});
    EXPECT_EQ(hint(Dialog), QStringLiteral("Also matched, but unticked by you: SDG 5."));
    remove_chip(Dialog.focus_chip_field, QStringLiteral("Girls' education"));
    // No focus area matches now, so the general advice replaces the list of unticked matches. The
    // ticks stay: losing the reason for a goal does not untick it.
    EXPECT_EQ(hint(Dialog), QStringLiteral("Add focus areas above and the SDGs they match are ticked for you."));
    EXPECT_EQ(Dialog.sdg_picker->values(), (QStringList{Education, Climate}));
    // The area matches goals 4 and 5 again. Goal 5 stays unticked, so the dismissal outlived the
    // removal of the area that had suggested it.
    type_into(Dialog.focus_chip_field, QStringLiteral("Girls' education"));
    EXPECT_EQ(Dialog.sdg_picker->values(), (QStringList{Education, Climate}));
    // A saved goal unticked, then pointed at by a new focus area, stays unticked.
    Dialog.sdg_picker->set_values({Education});
    type_into(Dialog.focus_chip_field, QStringLiteral("Carbon"));
    EXPECT_EQ(Dialog.sdg_picker->values(), QStringList{Education});
    EXPECT_EQ(hint(Dialog), QStringLiteral("Also matched, but unticked by you: SDG 5, SDG 13."));
    // Ticking a dismissed goal ends its dismissal; unticking again dismisses it again.
    Dialog.sdg_picker->set_values({Education, Climate});
    EXPECT_EQ(chips(Dialog), (QStringList{"SDG 4", "SDG 13"}));
    EXPECT_EQ(hint(Dialog), QStringLiteral("Also matched, but unticked by you: SDG 5."));
    // Goal 13 is dismissed a second time. "Climate" then matches it once more and must not bring
    // it back.
    Dialog.sdg_picker->set_values({Education});
    type_into(Dialog.focus_chip_field, QStringLiteral("Climate"));
    EXPECT_EQ(Dialog.sdg_picker->values(), QStringList{Education});
    // A new goal is ticked the first time it is suggested.
    type_into(Dialog.focus_chip_field, QStringLiteral("Drinking water"));
    EXPECT_EQ(Dialog.sdg_picker->values(), (QStringList{Education, Water}));
    return save(Dialog);
  });
  // Saved are the ticked goals alone; neither the dismissed ones nor the unknown stored text come
  // back.
  EXPECT_EQ(stored().Sdgs, (QStringList{Education, Water}));
  EXPECT_EQ(stored().FocusAreas,
            (QStringList{"Girls' education", "Carbon", "Climate", "Drinking water"}));
}

TEST_F(CardDialogsTest, GoalSuggestionsFollowTheirRulesStepByStep) {
  const QString Health = QStringLiteral("3 Good Health & Well-being");
  const QString Education = QStringLiteral("4 Quality Education");
  const QString Gender = QStringLiteral("5 Gender Equality");
  const QString Water = QStringLiteral("6 Clean Water & Sanitation");
  const QString Climate = QStringLiteral("13 Climate Action");
  const QString NoMatch = QStringLiteral("Add focus areas above and the SDGs they match are ticked for you.");
  // A tick or untick by hand, one goal at a time, as a click on the picker does it.
  const auto click_goal = [](FocusSdgsDialog& Dialog, const QString& Label) {
    for (QPushButton* Chip : Dialog.sdg_picker->findChildren<QPushButton*>()) {
      if (Chip->property("SdgLabel").toString() == Label) Chip->click();
    }
  };
  // Do changes the dialog; afterwards ticks, chips and hint are all compared. Steps of a case run
  // on one dialog, so each builds on what the earlier ones left. An empty Hint means that the
  // label is hidden.
  struct Step {
    std::function<void(FocusSdgsDialog&)> Do;
    QStringList Ticked, Chips;
    QString Hint;
  };
  struct Case {
    const char* Name;
    QStringList FocusAreas, Sdgs;
    std::vector<Step> Steps;  // the first step checks the dialog as opened
  };
  const auto none = [](FocusSdgsDialog&) {};
  // The cases fix what counts as dismissed: unticking a goal that was stored or had been
  // suggested. A goal the user ticked and unticked before anything matched it is not dismissed, so
  // a later match still ticks it. A tick survives the removal of its focus area, while the chip
  // goes.
  const std::vector<Case> Cases = {
      {"nothing to match", {}, {}, {{none, {}, {}, NoMatch}, {[](FocusSdgsDialog& D) { type_into(D.focus_chip_field, "Knitting"); }, {}, {}, NoMatch}}},
      {"opening ticks what the focus areas point to", {"Water"}, {Climate}, {{none, {Water, Climate}, {"SDG 6"}, ""}}},
      {"a new match is ticked and explained",
       {"Water"},
       {},
       {{none, {Water}, {"SDG 6"}, ""},
        {[](FocusSdgsDialog& D) { type_into(D.focus_chip_field, "Health"); }, {Health, Water}, {"SDG 3", "SDG 6"}, ""}}},
      {"an untick by hand is never undone by the dialog",
       {"Water"},
       {},
       {{[&](FocusSdgsDialog& D) { click_goal(D, Water); }, {}, {}, "Also matched, but unticked by you: SDG 6."},
        {[](FocusSdgsDialog& D) { type_into(D.focus_chip_field, "Health"); }, {Health}, {"SDG 3"},
         "Also matched, but unticked by you: SDG 6."},
        {[](FocusSdgsDialog& D) { remove_chip(D.focus_chip_field, "Health"); }, {Health}, {},
         "Also matched, but unticked by you: SDG 6."},
        {[&](FocusSdgsDialog& D) { click_goal(D, Water); }, {Health, Water}, {"SDG 6"}, ""}}},
      {"a stored goal unticked counts as dismissed",
       {},
       {Climate},
       {{[&](FocusSdgsDialog& D) { click_goal(D, Climate); }, {}, {}, NoMatch},
        {[](FocusSdgsDialog& D) { type_into(D.focus_chip_field, "Climate"); }, {}, {},
         "Also matched, but unticked by you: SDG 13."}}},
      {"a goal ticked and unticked before any match was never offered",
       {},
       {},
       {{[&](FocusSdgsDialog& D) { click_goal(D, Water); click_goal(D, Water); }, {}, {}, NoMatch},
        {[](FocusSdgsDialog& D) { type_into(D.focus_chip_field, "Water"); }, {Water}, {"SDG 6"}, ""}}},
      {"removing the matching focus area keeps the tick and drops the chip",
       {"Water", "Health"},
       {},
       {{[](FocusSdgsDialog& D) { remove_chip(D.focus_chip_field, "Water"); }, {Health, Water}, {"SDG 3"}, ""}}},
      {"unticked matches are listed by goal number",
       {"Climate", "Girls' education", "Water"},
       {},
       {{[&](FocusSdgsDialog& D) {
           // Unticked in the order 13, 5, 4, so the hint's "SDG 4, SDG 5, SDG 13" cannot come from
           // the order of the clicks.
           click_goal(D, Climate);
           click_goal(D, Gender);
           click_goal(D, Education);
         },
         {Water}, {"SDG 6"}, "Also matched, but unticked by you: SDG 4, SDG 5, SDG 13."}}},
  };
  for (const Case& C : Cases) {
    NGOProfile Profile;
    Profile.FocusAreas = C.FocusAreas;
    Profile.Sdgs = C.Sdgs;
    // Built directly from the profile, without screen or store, since only the behaviour before
    // Save matters here.
    FocusSdgsDialog Dialog(Profile);
    int Index = 0;
    for (const Step& S : C.Steps) {
      S.Do(Dialog);
      QStringList Chips;
      for (int I = 0; I < Dialog.suggestion_layout_->count(); ++I) {
        Chips << static_cast<SdgReasonChip*>(Dialog.suggestion_layout_->itemAt(I)->widget())->code_label->text();
      }
      // Names case and step in a failure; steps count from 0. The number goes up here and nowhere
      // else, so this line has to run once for each step.
      const std::string Where = std::string(C.Name) + ", step " + std::to_string(Index++);
      EXPECT_EQ(Dialog.sdg_picker->values(), S.Ticked) << Where;
      EXPECT_EQ(Chips, S.Chips) << Where;
      EXPECT_EQ(Dialog.suggestion_hint_->isHidden() ? QString() : Dialog.suggestion_hint_->text(), S.Hint) << Where;
      // The line above reads a hidden label as empty and would accept a visible label without
      // text; this one does not.
      EXPECT_EQ(Dialog.suggestion_hint_->isHidden(), S.Hint.isEmpty()) << Where;
    }
  }
}

QStringList label_texts(const QWidget& Dialog) {
  // Searches at every depth and includes hidden labels, so a hit means that the wording exists in
  // the dialog, not that it can be seen.
  QStringList Texts;
  for (const QLabel* Label : Dialog.findChildren<QLabel*>()) Texts << Label->text();
  return Texts;
}

TEST_F(CardDialogsTest, GeographyFollowsTheRegionsWordsAndMarksAspirationalDistricts) {
  set_territory(QStringLiteral("IN"));
  store(NGOProfile{});
  edit<GeographyDialog>("Geography", [&](GeographyDialog& Dialog) {
    // The stored profile has no country; the name comes from the territory set above.
    EXPECT_EQ(Dialog.country_input->text(), QStringLiteral("India"));
    EXPECT_EQ(Dialog.state_combo->currentText(), QString());
    EXPECT_EQ(Dialog.add_district_button->text(), QStringLiteral("＋ district"));
    EXPECT_TRUE(label_texts(Dialog).contains(QStringLiteral("Districts operated in")));
    EXPECT_TRUE(label_texts(Dialog).contains(QStringLiteral("Villages / towns covered")));
    EXPECT_FALSE(Dialog.aspirational_checkbox->isChecked());
    // The blanks around the name do not stop the districts from being found, but the lower-case
    // "odisha" further down finds none: the lookup ignores outer space and respects case.
    Dialog.state_combo->setCurrentText(QStringLiteral(" Odisha "));
    EXPECT_EQ(Dialog.district_combo->count(), 10);
    Dialog.district_combo->setCurrentText(QStringLiteral("Koraput"));
    // Clicked twice on purpose: the district must end up as one chip.
    Dialog.add_district_button->click();
    Dialog.add_district_button->click();
    Dialog.state_combo->setCurrentText(QStringLiteral("odisha"));
    EXPECT_EQ(Dialog.district_combo->count(), 0);
    // Typed but never added. The saved districts below hold only Koraput, so text left in the box
    // is not taken along.
    Dialog.district_combo->setCurrentText(QStringLiteral("Left in the box"));
    // Queued before the click, because the paste box opens and is answered within it. Its text is
    // split at commas and line ends of either kind, stripped, and cleared of blanks and repeats:
    // three names remain, in order of first appearance.
    Ask->Dialogs.push_back([](QDialog& Paste) {
      Paste.findChild<QTextEdit*>()->setPlainText(QStringLiteral(" Lamtaput, Nandapur\n\n  Lamtaput\r\nSemiliguda ,"));
      return int(QDialog::Accepted);
    });
    Dialog.paste_villages_button->click();
    // Rejecting the paste box must leave the villages as they were, so "Ignored" may not turn up
    // in the saved list.
    Ask->Dialogs.push_back([](QDialog& Paste) {
      Paste.findChild<QTextEdit*>()->setPlainText(QStringLiteral("Ignored"));
      return int(QDialog::Rejected);
    });
    Dialog.paste_villages_button->click();
    return save(Dialog);
  });
  const NGOProfile Saved = stored();
  EXPECT_EQ(Saved.Country, QStringLiteral("India"));
  EXPECT_EQ(Saved.State, QStringLiteral("odisha"));
  EXPECT_EQ(Saved.Districts, QStringList{QStringLiteral("Koraput")});
  EXPECT_EQ(Saved.Villages, (QStringList{"Lamtaput", "Nandapur", "Semiliguda"}));
  // The box was unticked on opening and no step ticked it by hand; adding Koraput did. Changing
  // the state's spelling afterwards does not take the mark back.
  EXPECT_TRUE(Saved.IsAspirationalDistrict);

  set_territory(QStringLiteral("US"));
  edit<GeographyDialog>("Geography", [&](GeographyDialog& Dialog) {
    EXPECT_EQ(Dialog.state_combo->count(), 0);
    EXPECT_EQ(Dialog.add_district_button->text(), QStringLiteral("＋ area"));
    // The neutral words take their regular plurals: "Locality" has "Localities".
    EXPECT_TRUE(label_texts(Dialog).contains(QStringLiteral("Areas operated in"))) << label_texts(Dialog).join('|').toStdString();
    EXPECT_TRUE(label_texts(Dialog).contains(QStringLiteral("Localities / towns covered")))
        << label_texts(Dialog).join('|').toStdString();
    // In this territory the box is not placed in the form, but it exists and carries the stored
    // value, so a save from here would not lose the mark.
    EXPECT_EQ(Dialog.form_layout->indexOf(Dialog.aspirational_checkbox), -1);
    EXPECT_TRUE(Dialog.aspirational_checkbox->isChecked());
    // Typed and added one after another: each area is a chip of its own, the box empty again.
    for (const QString& Typed : {QStringLiteral("Kisumu"), QStringLiteral("Siaya")}) {
      // insert() adds at the cursor and replaces nothing. Had the box kept its first text, the
      // second area would be run together with it.
      Dialog.district_combo->lineEdit()->insert(Typed);
      Dialog.add_district_button->click();
      EXPECT_EQ(Dialog.district_combo->currentText(), QString()) << Typed.toStdString();
    }
    EXPECT_EQ(Dialog.districts_chip_field->values(), (QStringList{"Koraput", "Kisumu", "Siaya"}));
    return int(QDialog::Rejected);
  });
}

TEST_F(CardDialogsTest, RowsTablesKeepOrderAndDropUnnamedRows) {
  NGOProfile Profile;
  // "Volunteer" is not among the types offered, so the row shows "Staff" instead.
  Profile.TeamMembers = {{.Name = "A"}, {.Name = "B", .MemberType = "Volunteer"}, {.Name = "C"}};
  Profile.Milestones = {{"", "No year"}, {"2010", "Ten"}};
  store(Profile);
  edit<TeamDialog>("Team & Board", [&](TeamDialog& Dialog) {
    const auto Rows = Dialog.rows_table->rows_of<TeamMemberRowWidget>();
    EXPECT_EQ(Rows[1]->type_combo->currentText(), QStringLiteral("Staff"));
    EXPECT_EQ(Rows[0]->photo_button->text(), QStringLiteral("📷"));
    int Removed = 0;
    qz::connect(Dialog.rows_table, &DynamicRowsTable::RowRemoved, &Dialog, [&Removed] { ++Removed; });
    // The cross belongs to the container the table puts around each row, not to the row. Looking
    // at direct children only keeps the row's own buttons, such as the camera, out of the search.
    for (QPushButton* Remove : Rows[1]->parentWidget()->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
      if (Remove->text() == QStringLiteral("✕")) Remove->click();
    }
    EXPECT_EQ(Removed, 1);
    // Compares pointers: the remaining rows are the same widgets in the same order, not rebuilt
    // copies.
    EXPECT_EQ(Dialog.rows_table->rows_of<TeamMemberRowWidget>(), (QList<TeamMemberRowWidget*>{Rows[0], Rows[2]}));
    Dialog.add_member_button->click();  // left blank: dropped
    Dialog.add_member_button->click();
    // This row gets a photo and nothing else. It is missing from the expected list, so a photo
    // alone does not make a member.
    auto* Photo = Dialog.rows_table->rows_of<TeamMemberRowWidget>().back();
    Ask->Files = {QStringLiteral("/only-photo.png")};
    Photo->photo_button->click();
    EXPECT_EQ(Photo->photo_button->text(), QStringLiteral("📷 ✔"));
    Dialog.add_member_button->click();
    Dialog.rows_table->rows_of<TeamMemberRowWidget>().back()->bio_input->setPlainText(QStringLiteral(" Bio only "));
    return save(Dialog);
  });
  // A member is kept for a name or a bio, and the lone bio arrives stripped. The blank row and the
  // row with only a photo are gone.
  const QList<TeamMember> Team = {{.Name = "A"}, {.Name = "C"}, {.Bio = "Bio only"}};
  EXPECT_EQ(stored().TeamMembers, Team);
  edit<HistoryApproachDialog>("📜 History & Approach", [&](HistoryApproachDialog& Dialog) {
    // Space and line breaks at the ends are stripped, the break in the middle stays, and "<began>"
    // must come back as plain characters, not be taken for markup.
    Dialog.founding_story_edit->setPlainText(QStringLiteral("\n  R&D <began>\nthen grew  \n"));
    return save(Dialog);
  });
  // The milestone without a year went out with this save, though the script did not touch the
  // milestones.
  EXPECT_EQ(stored().Milestones, (QList<Milestone>{{"2010", "Ten"}}));
  EXPECT_EQ(stored().FoundingStory, QStringLiteral("R&D <began>\nthen grew"));
}

TEST_F(CardDialogsTest, StoryWordCountTurnsToWarningAboveOneAndAHalfTargets) {
  // The target is 150 words, and one and a half times that is 225: 225 still has the quiet colour,
  // 226 the warning.
  for (const auto& [Words, Colour] : std::vector<std::pair<int, const char*>>{{0, "muted"}, {1, "muted"}, {225, "muted"},
                                                                              {226, "warn"}}) {
    // The words are joined by a mix of blanks, a line break and a tab. The count has to come from
    // the words, since counting separators would give far more. Zero words make an empty text,
    // which must count as 0.
    QStringList Text(Words, QStringLiteral("word"));
    SuccessStoryRowWidget Row(SuccessStory{.Story = Text.join(QStringLiteral(" \n\t "))});
    EXPECT_EQ(Row.word_count_label->text(), QString::number(Words) + QStringLiteral(" words (target ~150)"));
    EXPECT_TRUE(Row.word_count_label->styleSheet().contains(widgets_common::PALETTE().at(QString::fromLatin1(Colour))));
  }
  SuccessStoryRowWidget Row(SuccessStory{.Title = "T", .Story = "  the well  was dug.."});
  Row.polish_button->click();
  EXPECT_EQ(Row.title_input->text(), QStringLiteral("T"));
  // Asks only that the text was changed, without fixing the wording; the line above makes sure
  // that the title was left alone.
  EXPECT_NE(Row.story_text_edit->toPlainText(), QStringLiteral("  the well  was dug.."));
}

TEST_F(CardDialogsTest, GalleryTakesImageEndingsOnlyAndReportsSkippedDrops) {
  store(NGOProfile{});
  const QString Png = image("a.PNG", 60, 30);
  edit<GalleryDialog>("🖼 Gallery", [&](GalleryDialog& Dialog) {
    // Endings count without regard to case, so "b.Jpeg" is taken. In "d.png.txt" only the last
    // ending counts, so it is skipped along with the gif.
    Ask->Files = {QStringLiteral("/x/b.Jpeg|/x/c.gif|/x/d.png.txt")};
    Dialog.add_photos_button->click();
    // The single entry is the opening of the editor itself; a notice about the two skipped picks
    // would be the second.
    EXPECT_TRUE(Ask->Log.size() == 1U) << "the picker skips silently";
    // Four items: the same png twice, a gif, and a web address. The last two are skipped, which
    // gives the 2 in the notice; the address is skipped despite its jpg ending, because it is not
    // a local file.
    QMimeData Data;
    Data.setUrls({QUrl::fromLocalFile(Png), QUrl::fromLocalFile(QStringLiteral("/x/anim.gif")),
                  QUrl::fromLocalFile(Png), QUrl(QStringLiteral("https://example.org/e.jpg"))});
    QDragEnterEvent Enter(QPoint(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Dialog, &Enter);
    EXPECT_TRUE(Enter.isAccepted());
    QDropEvent Drop(QPointF(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Dialog, &Drop);
    EXPECT_EQ(Ask->Log.size(), 2U);
    EXPECT_EQ(Ask->Log[1].Title, QStringLiteral("Unsupported Files"));
    EXPECT_EQ(Ask->Log[1].Text, QStringLiteral("Skipped 2 file(s) — only PNG/JPG images are supported."));
    const auto Rows = Dialog.photos_table->rows_of<GalleryPhotoRowWidget>();
    // One row from the picker and two from the drop. A file that is dropped twice gives two rows,
    // since repeats are not merged here.
    EXPECT_EQ(Rows.size(), 3);
    // No file exists at this path, so the row shows the sign instead of a picture; the next row
    // has a real image and a thumbnail.
    EXPECT_EQ(Rows[0]->thumbnail_label->text(), QStringLiteral("🖼"));
    EXPECT_FALSE(Rows[1]->thumbnail_label->pixmap().isNull());
    Rows[1]->caption_input->setText(QStringLiteral("  Pump  "));
    QMimeData Text;
    Text.setText(QStringLiteral("plain"));
    QDragEnterEvent TextEnter(QPoint(5, 5), Qt::CopyAction, &Text, Qt::LeftButton, Qt::NoModifier);
    // Set to ignored beforehand, so that only the dialog itself could turn the event into an
    // accepted one.
    TextEnter.ignore();
    QCoreApplication::sendEvent(&Dialog, &TextEnter);
    EXPECT_FALSE(TextEnter.isAccepted());
    return save(Dialog);
  });
  const QList<GalleryPhoto> Photos = {{.FilePath = "/x/b.Jpeg"}, {.FilePath = Png, .Caption = "Pump"}, {.FilePath = Png}};
  EXPECT_EQ(stored().GalleryPhotos, Photos);
}

TEST_F(CardDialogsTest, CoverMiniatureFollowsThreeSwitchesAndPreviewRendersTheUnsavedSettings) {
  NGOProfile Profile = filled_profile();
  Profile.GalleryPhotos = {{.FilePath = "/g/one.jpg"}, {.FilePath = "/g/two.jpg", .Caption = "Two"}};
  // A layout name the editor does not offer. It is shown as "Classic Centered" and, as the
  // expected settings at the end show, saved as that too.
  Profile.CoverPage.Layout = QStringLiteral("Sideways");
  store(Profile);
  edit<CoverPageDialog>("📕 Proposal Cover Page", [&](CoverPageDialog& Dialog) {
    EXPECT_EQ(Dialog.layout_combo->currentText(), QStringLiteral("Classic Centered"));
    EXPECT_EQ(Dialog.cover_photo_button->text(), QStringLiteral("🖼 cover.jpg · Replace…"));
    EXPECT_NE(Dialog.from_gallery_combo, nullptr);
    // Entry 0 is not a photo, so the photos start at 1. One without a caption goes by its file
    // name, the other by its caption.
    EXPECT_EQ(Dialog.from_gallery_combo->itemText(1), QStringLiteral("one.jpg"));
    EXPECT_EQ(Dialog.from_gallery_combo->itemText(2), QStringLiteral("Two"));
    EXPECT_EQ(Dialog.preview_name_label->text(), QStringLiteral("R&D <Trust>"));
    struct Switch {
      const char* Field;
      QLabel* Block;
    };
    // The first three switches each govern a block of the miniature and are toggled twice, so they
    // end where they began. ShowDate has no block here; it is toggled once and stays changed,
    // which is why the expected settings have it on.
    for (const Switch& S : {Switch{"ShowCoverPhoto", Dialog.preview_photo_label},
                            Switch{"ShowNgoName", Dialog.preview_name_label},
                            Switch{"ShowTagline", Dialog.preview_tagline_label}, Switch{"ShowDate", nullptr}}) {
      QCheckBox* Box = Dialog.element_checkbox(QString::fromLatin1(S.Field));
      const bool WasShown = S.Block != nullptr && !S.Block->isHidden();
      Box->toggle();
      if (S.Block != nullptr) {
        EXPECT_EQ(!S.Block->isHidden(), !WasShown) << S.Field;
      }
      if (S.Block != nullptr) Box->toggle();
      if (S.Block != nullptr) {
        EXPECT_EQ(!S.Block->isHidden(), WasShown) << S.Field;
      }
    }
    Dialog.element_checkbox(QStringLiteral("ShowLogo"))->setChecked(false);
    Dialog.from_gallery_combo->setCurrentIndex(2);
    EXPECT_EQ(Dialog.CoverPhotoPath, QStringLiteral("/g/two.jpg"));
    // Going back to entry 0 does not clear the choice: the photo taken before stays.
    Dialog.from_gallery_combo->setCurrentIndex(0);
    EXPECT_EQ(Dialog.CoverPhotoPath, QStringLiteral("/g/two.jpg"));
    QString Html;
    // The preview opens inside the click on its button, so its script must be waiting by then. It
    // copies the text out, since the preview may be gone when the checks run.
    Ask->Dialogs.push_back([&Html](QDialog& Preview) {
      EXPECT_EQ(Preview.windowTitle(), QStringLiteral("👁 Preview · Proposal Cover Page"));
      Html = Preview.findChild<QTextEdit*>()->toPlainText();
      return int(QDialog::Rejected);
    });
    Dialog.preview_button->click();
    EXPECT_TRUE(Html.contains(QStringLiteral("R&D <Trust>")));
    EXPECT_TRUE(Html.contains(QStringLiteral("Sample Proposal Title")));
    EXPECT_TRUE(Html.contains(QStringLiteral("submitted to Sample Donor")));
    EXPECT_TRUE(Html.contains(QStringLiteral("Reg. No. R1")) == false);
    return save(Dialog);
  });
  // Starts from the profile as stored and changes just the fields touched above. A switch the
  // script toggled back, or never used, must therefore come out unchanged.
  CoverPageConfig Expected = Profile.CoverPage;
  Expected.Layout = QStringLiteral("Classic Centered");
  Expected.ShowLogo = false;
  Expected.ShowDate = true;
  Expected.CoverPhotoPath = QStringLiteral("/g/two.jpg");
  EXPECT_EQ(stored().CoverPage, Expected);
  // Taking the cover photo from the gallery only refers to it; the gallery keeps its entries.
  EXPECT_EQ(stored().GalleryPhotos, Profile.GalleryPhotos);
}

TEST_F(CardDialogsTest, RecognitionChipsCollapseRepeatsAndTheIdIsStripped) {
  NGOProfile Profile;
  // The repeat is in the stored data, so it is loading the chips that has to merge it; typing
  // "Prize" again below then adds nothing either.
  Profile.Awards = {QStringLiteral("Prize"), QStringLiteral("Prize")};
  store(Profile);
  edit<RecognitionDialog>("🏅 Recognition & Partnerships", [&](RecognitionDialog& Dialog) {
    Dialog.darpan_id_input->setText(QStringLiteral("  anything-goes "));
    type_into(Dialog.awards_chip_field, QStringLiteral(" Medal "));
    type_into(Dialog.awards_chip_field, QStringLiteral("Prize"));
    // An entry of blanks makes no chip, so the list is saved empty.
    type_into(Dialog.partnerships_chip_field, QStringLiteral("   "));
    return save(Dialog);
  });
  EXPECT_EQ(stored().DarpanId, QStringLiteral("anything-goes"));
  EXPECT_EQ(stored().Awards, (QStringList{"Prize", "Medal"}));
  EXPECT_TRUE(stored().Partnerships.isEmpty());
}

TEST_F(CardDialogsTest, RowsTableListsRowsInOrderAndForgetsRemovedOnesAtOnce) {
  DynamicRowsTable Table;
  EXPECT_TRUE(Table.is_empty());
  auto* A = new QLabel(QStringLiteral("a"));
  // add_row() gives back the very widget it was handed, which lets the next lines create a row and
  // keep its pointer in one step.
  EXPECT_EQ(Table.add_row(A), A);
  auto* B = Table.add_row(new QLabel(QStringLiteral("b")));
  Table.add_row(new QLabel(QStringLiteral("c")));
  int Removed = 0;
  qz::connect(&Table, &DynamicRowsTable::RowRemoved, &Table, [&Removed] { ++Removed; });
  // The table wraps each row in a container that also holds the cross. The pointer watches that
  // container, to see below that it is destroyed along with the row.
  QPointer<QWidget> Container = B->parentWidget();
  button(Container, QStringLiteral("✕"))->click();
  // Checked before any event has run: the table forgets a removed row at once, even though its
  // widgets may live a little longer. Otherwise a save right after the click could still pick it
  // up.
  EXPECT_EQ(Table.row_widgets().size(), 2);
  EXPECT_FALSE(Table.row_widgets().contains(B));
  EXPECT_EQ(Removed, 1);
  Table.clear();
  // clear() reports each row it drops: one from the click, then two more.
  EXPECT_EQ(Removed, 3);
  EXPECT_TRUE(Table.is_empty());
  // Delivers the deletions that were put off. Only after this can the container be expected to be
  // gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Container.isNull());
}

TEST_F(CardDialogsTest, RemoveButtonHasRoomForItsCross) {
  DynamicRowsTable Table;
  QWidget* Row = Table.add_row(new QLabel(QStringLiteral("a")));
  Table.show();
  QCoreApplication::processEvents();
  QPushButton* Remove = button(Row->parentWidget(), QStringLiteral("✕"));
  for (const bool HasFocus : {false, true}) {
    if (HasFocus) Remove->setFocus();
    QStyleOptionButton Option;
    Option.initFrom(Remove);
    // Set by hand because setFocus() gives a widget the real focus only in an active window, which
    // a test run may not have. The style is thus asked about the focused look in either case.
    if (HasFocus) Option.state |= QStyle::State_HasFocus;
    Option.text = Remove->text();
    const QRect Contents = Remove->style()->subElementRect(QStyle::SE_PushButtonContents, &Option, Remove);
    // Compares the room the style leaves inside frame and padding with the width of the cross in
    // the button's own font.
    EXPECT_GE(Contents.width(), Remove->fontMetrics().horizontalAdvance(Remove->text())) << HasFocus;
  }
}

TEST(CardDialogHelpersTest, DatesConvertBothWaysAndAMissingDateIsToday) {
  // This test has no fixture, so it sets the clock itself and clears it again before the end.
  ngo_profile_dialogs::set_clock([] { return TODAY; });
  EXPECT_EQ(ngo_profile_dialogs::date_to_qdate(std::nullopt), TODAY);
  // A QDate that holds no valid day is treated like a missing one.
  EXPECT_EQ(ngo_profile_dialogs::date_to_qdate(QDate()), TODAY);
  EXPECT_EQ(ngo_profile_dialogs::date_to_qdate(QDate(2024, 2, 29)), QDate(2024, 2, 29));
  EXPECT_EQ(ngo_profile_dialogs::qdate_to_date(QDate(2024, 2, 29)), QDate(2024, 2, 29));
  ngo_profile_dialogs::set_clock(nullptr);
  auto* Choice = ngo_profile_dialogs::choice({"- ", "• ", "x"}, "• ");
  // A known mark gets its name beside it on the button, while the stray "x" is shown as it is. The
  // buttons stand in the order of the options.
  EXPECT_EQ(Choice->buttons()[1]->text(), QStringLiteral("•  bullet"));
  EXPECT_EQ(Choice->buttons()[2]->text(), QStringLiteral("x"));
  // The field was made without a parent here, so the test has to delete it.
  delete Choice;
}

}  // namespace
}  // namespace qz

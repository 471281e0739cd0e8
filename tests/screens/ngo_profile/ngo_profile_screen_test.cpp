/*
 * Drives the profile screen through its buttons against a database in a temporary folder, then
 * checks both the stored profile and the texts and cards on show. A typical test stores a profile,
 * builds a screen with make_screen, finds a card by its key and clicks a button found by its text.
 * Dialogs do not block: a scripted prompter answers them and logs what was asked. The fixture
 * fixes the clock and the territory, so expiry marks and certificate lists do not depend on the
 * day or the machine. An edit or a save can rebuild the cards, so tests look a card up again after
 * a click.
 */
#include "core/config.h"
#include "core/unsaved_work.h"
#include "core/locale_service.h"
#include "core/qt_connect.h"
#include "repositories/db_location.h"
#include "screens/ngo_profile/dialogs.h"
#include "screens/ngo_profile/ngo_profile_screen.h"
#include "screens/ngo_profile/widgets_common.h"
#include "services/ai/ngo_profile_ai.h"
#include "services/profile/completeness.h"
#include "support/store_fault.h"
#include "support/temp_dir.h"
#include "widgets/qt_print.h"
#include "widgets/prompter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolButton>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace qz {
namespace {

using ngo_profile_dialogs::CardDialog;

// The day that the fixed clock reports, so an offset such as TODAY.addDays(61) means the same
// whenever the tests run.
const QDate TODAY(2025, 1, 10);

// Answers message boxes by recording them and runs dialogs through a script.
class ProfilePrompter : public Prompter {
 public:
  // One logged request. Kind is info, warning or dialog, and a dialog leaves Text empty.
  struct Asked {
    QString Kind, Title, Text;
  };
  // Grows in call order, and dialogs are logged as well as messages. A dialog that leads to a
  // message therefore takes two entries, which matters to tests that index the log.
  std::vector<Asked> Log;
  // Handles the next dialog: inspect or fill it, return its result code. None rejects.
  std::deque<std::function<int(QDialog&)>> Dialogs;

  void information(QWidget*, const QString& Title, const QString& Text) override { Log.push_back({"info", Title, Text}); }
  // Answers Ok whatever buttons were offered, so a test cannot hang on a message box.
  QMessageBox::StandardButton warning(QWidget*, const QString& Title, const QString& Text,
                                      QMessageBox::StandardButtons) override {
    Log.push_back({"warning", Title, Text});
    return QMessageBox::Ok;
  }
  // Logs the title, then takes the front script off the queue and returns its code. With two
  // scripts queued and three dialogs opened, the third is rejected. The script is popped before it
  // runs, so a dialog opened from within it would get the next script and not the same one again.
  int exec_dialog(QDialog& Dialog) override {
    Log.push_back({"dialog", Dialog.windowTitle(), {}});
    if (Dialogs.empty()) return QDialog::Rejected;
    auto Script = std::move(Dialogs.front());
    Dialogs.pop_front();
    return Script(Dialog);
  }
};

// A stand-in card editor that returns fixed values.
class FixedValuesDialog : public BaseCardDialog {
 public:
  // Inside the parentheses Values means the parameter, so the member takes over what was passed
  // in.
  FixedValuesDialog(json_text::Json Values, QWidget* Parent) : BaseCardDialog(QString(), QString(), Parent), Values(std::move(Values)) {
    setWindowTitle(QStringLiteral("Stand-in editor"));
  }
  // Ignores the dialog's result code. Whether the values reach the profile depends on the code
  // that the queued script returns.
  json_text::Json get_values() const override { return Values; }
  json_text::Json Values;
};

// Fills what the fourteen cards need to count as filled. Tests rely on that for the texts about a
// complete profile, and clear single fields to make chosen cards unfilled again. When a card
// starts to need another field, it has to be set here too. The file paths are made up: the cards
// look at whether a path is set.
NGOProfile filled_profile() {
  NGOProfile P;
  P.NGOName = QStringLiteral("Riverbank Trust");
  P.Tagline = QStringLiteral("Water first");
  P.Mission = QStringLiteral("Clean water for every village.");
  P.VisionValues = QStringLiteral("Dignity, equity.");
  P.FocusAreas = {QStringLiteral("Water")};
  P.Sdgs = {QStringLiteral("6 Clean Water & Sanitation")};
  // One certificate of each known type, marked permanent so that none needs an expiry date.
  for (const QString& Type : ngo_profile::CERTIFICATE_TYPES()) {
    P.LegalCertificates.push_back({.CertType = Type, .Number = QStringLiteral("N-") + Type, .IsPermanent = true});
  }
  P.State = QStringLiteral("Odisha");
  P.Districts = {QStringLiteral("Koraput")};
  // The bio is needed: a member without one leaves the Team card unfilled and turns its footer
  // into a warning.
  P.TeamMembers = {{.Name = QStringLiteral("Asha Rao"), .Bio = QStringLiteral("Founder.")}};
  P.AnnualBudget = QStringLiteral("12,00,000");
  P.BankAccountNumber = QStringLiteral("001");
  P.BankIfsc = QStringLiteral("IFSC0001");
  P.AuditReports = {{QStringLiteral("2023-24"), QStringLiteral("/a.pdf")}};
  P.FundingHistory = {{.Year = QStringLiteral("2023"), .Donor = QStringLiteral("Fund")}};
  P.ImpactMetrics = {{QStringLiteral("villages"), QStringLiteral("40")}};
  P.SuccessStories = {{.Title = QStringLiteral("Well")}};
  P.GalleryPhotos = {{.FilePath = QStringLiteral("/p.jpg")}};
  P.CoverPage.CoverPhotoPath = QStringLiteral("/cover.jpg");
  P.FoundingStory = QStringLiteral("Began in 2001.");
  P.Milestones = {{QStringLiteral("2005"), QStringLiteral("First well")}};
  P.ApproachDescription = QStringLiteral("Community-led.");
  P.DarpanId = QStringLiteral("OR/2001/1");
  P.Awards = {QStringLiteral("Award")};
  P.Partnerships = {QStringLiteral("Partner")};
  P.AIPreferences.PreferredTerms = {QStringLiteral("community")};
  P.AIPreferences.BannedTerms = {{QStringLiteral("beneficiaries"), QStringLiteral("participants")}};
  P.AIPreferences.ExtraFacts = QStringLiteral("Works in tribal areas.");
  P.AIPreferences.Programmes = {{QStringLiteral("Jal"), QStringLiteral("Water")}};
  P.AIPreferences.ProofPoints = {{QStringLiteral("Wells"), QStringLiteral("40")}};
  P.Address = QStringLiteral("1 Road");
  P.Email = QStringLiteral("a@b.org");
  P.Phone = QStringLiteral("123");
  P.Website = QStringLiteral("b.org");
  P.RegistrationNumber = QStringLiteral("R1");
  P.RegistrationDate = QDate(2001, 1, 1);
  P.LogoPath = QStringLiteral("/logo.png");
  return P;
}

class NGOProfileScreenTest : public test::TempDirTest {
 protected:
  // The path lookup, the clock and the prompter are set through free functions and outlive the
  // fixture, so TearDown has to undo each of them. They are in place before a test builds its
  // screen, which stores a blank profile at once when the database has none.
  void SetUp() override {
    const QString DbPath = path(QStringLiteral("proposals.db"));
    // DbPath is captured by value because the lookup is called long after this function has
    // returned.
    db_location::set_preferences_db_path_lookup([DbPath] { return DbPath; });
    // This territory has no certificate types of its own, so the Legal card lists those of the
    // profile. A test that needs the Indian list sets IN before it builds its screen.
    set_territory(QStringLiteral("US"));
    ngo_profile_dialogs::set_clock([] { return TODAY; });
    Ask = std::make_shared<ProfilePrompter>();
    prompter::set_current(Ask);
  }
  // Also clears the Geography editor, which some tests register. One of those captures a local
  // variable of its test by reference, so the registration must not outlast the test.
  void TearDown() override {
    prompter::set_current(nullptr);
    ngo_profile_dialogs::set_clock(nullptr);
    ngo_profile_dialogs::register_card_dialog(CardDialog::Geography, nullptr);
    db_location::set_preferences_db_path_lookup(nullptr);
    locale_service::reset_shared_instance();
  }

  // Resets the shared locale service, then reloads it with a configuration that differs from the
  // loaded one in the territory alone. Tests call this before make_screen, so that the new screen
  // is built for that region.
  static void set_territory(const QString& Territory) {
    locale_service::reset_shared_instance();
    AppConfig Config = AppConfig::load();
    Config.currency_territory = Territory;
    LocaleService::instance().reload(Config);
  }

  // Writes to the database past any open screen. Tests use it to prepare the state that a screen
  // starts from, and also to plant a change behind a screen that is already open.
  void store(const NGOProfile& Profile) { Repository().save(Profile); }
  // Reads through a new repository on each call, so a check on the result proves that a save
  // reached the database and not just the screen. It dereferences the optional, so a profile must
  // exist: store or make_screen provides one.
  static NGOProfile stored() { return *NGOProfileRepository().get_by_organization(QStringLiteral("default")); }

  // Runs the pending events after showing the screen, so the layout is settled before a test reads
  // card positions or grabs pixels. The width decides how many columns the grid uses.
  std::unique_ptr<NGOProfileScreen> make_screen(int Width = 1450) {
    auto Screen = std::make_unique<NGOProfileScreen>();
    Screen->resize(Width, 900);
    Screen->show();
    QCoreApplication::processEvents();
    return Screen;
  }

  // The cards the grid holds now, in order.
  static QList<ProfileCard*> cards(const NGOProfileScreen& Screen) {
    QList<ProfileCard*> Held;
    // Asking the grid, rather than searching the child widgets, gives the cards in the grid's own
    // order. The cast below relies on the grid holding nothing but ProfileCards.
    const auto* Grid = Screen.findChild<ResponsiveCardGrid*>();
    for (QWidget* Card : Grid->cards()) Held << static_cast<ProfileCard*>(Card);
    return Held;
  }
  // Finds the card that stands for Key at this moment. An earlier pointer may be stale once an
  // edit or save has rebuilt the cards, so tests call this again after a click. An unknown key
  // records a failure and gives null.
  static ProfileCard* card(const NGOProfileScreen& Screen, const QString& Key) {
    for (ProfileCard* Each : cards(Screen)) {
      if (Each->key() == Key) return Each;
    }
    ADD_FAILURE() << "no card " << Key.toStdString();
    return nullptr;
  }
  // The texts of the card's body labels, top to bottom, one per line.
  static QString body_text(const ProfileCard* Card) {
    QStringList Texts;
    for (const QLabel* Label : Card->findChildren<QLabel*>()) {
      // Leaves out the card's frame labels and those that sit directly in a goal chip, so what
      // remains is the body text. A new label in the card's frame has to be added here, or it
      // would turn up in the expected bodies.
      if (Label == Card->title_label || Label == Card->gain_label || Label == Card->badge_label ||
          Label == Card->footer_label || qobject_cast<SdgReasonChip*>(Label->parentWidget()) != nullptr) {
        continue;
      }
      Texts << Label->text();
    }
    return Texts.join(u'\n');
  }
  // Gives an empty text for a hidden footer, so a case can write "" for no footer. isHidden asks
  // about the label itself, whereas isVisible would also be false when a parent is hidden.
  static QString footer_text(const ProfileCard* Card) {
    return Card->footer_label->isHidden() ? QString() : Card->footer_label->text();
  }
  // Compares the whole text, emoji included, and takes the first match inside Within. Passing a
  // card keeps out the other cards' buttons, many of which share the text of Edit.
  static QPushButton* button(const QWidget* Within, const QString& Text) {
    for (QPushButton* Each : Within->findChildren<QPushButton*>()) {
      if (Each->text() == Text) return Each;
    }
    ADD_FAILURE() << "no button " << Text.toStdString();
    return nullptr;
  }
  static QString label_text(const NGOProfileScreen& Screen, const char* Name) {
    const auto* Label = Screen.findChild<QLabel*>(QString::fromLatin1(Name));
    return Label != nullptr ? Label->text() : QStringLiteral("<none>");
  }
  // Null means that the card is in read mode, because the text editor exists just while the card
  // is being edited.
  static QTextEdit* editor_of(const ProfileCard* Card) { return Card->findChild<QTextEdit*>(); }
  static void settle() { QCoreApplication::processEvents(); }

  using Repository = NGOProfileRepository;
  // The same object that the prompter functions use, kept here so a test can queue scripts and
  // read the log.
  std::shared_ptr<ProfilePrompter> Ask;
};

TEST_F(NGOProfileScreenTest, FirstStartStoresABlankProfileAndShowsFourteenCardsInTableOrder) {
  auto Screen = make_screen();
  // Nothing was stored beforehand, so the profile found here was written by the screen as it
  // opened.
  ASSERT_TRUE(NGOProfileRepository().get_by_organization(QStringLiteral("default")).has_value());
  QStringList Keys;
  for (const ProfileCard* Each : cards(*Screen)) {
    Keys << Each->key();
    EXPECT_FALSE(Each->is_collapsed());
  }
  EXPECT_EQ(Keys, (QStringList{"Mission", "Vision & Values", "Focus & SDGs", "Legal & Compliance", "Geography",
                               "Team & Board", "Financials", "Impact & Success Stories", "📕 Proposal Cover Page",
                               "📜 History & Approach", "🏅 Recognition & Partnerships", "🤖 AI Writing Preferences",
                               "🖼 Gallery", "Contact & Identity"}));
  EXPECT_EQ(label_text(*Screen, "ProfileNameLabel"),
            QStringLiteral("Unnamed Organization — click ✏️ Edit on Contact & Identity (the last card)"));
  EXPECT_EQ(label_text(*Screen, "ProfileMetaLabel"), QStringLiteral("0 proposals generated from this profile"));
  EXPECT_TRUE(button(card(*Screen, "Mission"), "✏️ Edit")->isEnabled());
  EXPECT_TRUE(button(card(*Screen, "Geography"), "✏️ Edit")->isEnabled());
  EXPECT_TRUE(button(card(*Screen, "🤖 AI Writing Preferences"), "✏️ Edit")->isEnabled());
  // Gain pills on the completeness cards only.
  const CompletenessResult Score = ngo_profile_completeness::compute_completeness(NGOProfile{});
  // The expected gain comes from the completeness service, so a change to the weights does not
  // break this test. What it checks is that the card shows the gain of its own key.
  EXPECT_EQ(card(*Screen, "Mission")->gain_label->text(),
            QStringLiteral("+%1%").arg(Score.gain_for(QStringLiteral("mission"))));
  EXPECT_TRUE(card(*Screen, "📕 Proposal Cover Page")->gain_label->isHidden());
  EXPECT_TRUE(card(*Screen, "🤖 AI Writing Preferences")->gain_label->isHidden());
}

TEST_F(NGOProfileScreenTest, HeaderTexts) {
  struct Case {
    const char* Name;
    std::function<void(NGOProfile&)> Change;
    QString Meta;
    QString Expiry;
  };
  const auto Cert = [](const char* Type, std::optional<QDate> Expiry, bool IsPermanent = false) {
    return LegalCertificate{.CertType = QString::fromLatin1(Type), .Number = QStringLiteral("1"), .ExpiryDate = Expiry,
                            .IsPermanent = IsPermanent};
  };
  const std::vector<Case> Cases = {
      {"districts before state",
       [](NGOProfile& P) {
         P.Tagline = QStringLiteral("Water first");
         P.EstablishedYear = QStringLiteral("2001");
         P.State = QStringLiteral("Odisha");
         P.Districts = {QStringLiteral("Koraput"), QStringLiteral("Rayagada")};
         // One proposal checks the singular. The other cases have none, which takes the plural.
         P.ProposalsGeneratedCount = 1;
       },
       QStringLiteral("\"Water first\" · Est. 2001 · Koraput, Rayagada · 1 proposal generated from this profile"),
       QStringLiteral("<none>")},
      {"state without districts", [](NGOProfile& P) { P.State = QStringLiteral("Odisha"); },
       QStringLiteral("Odisha · 0 proposals generated from this profile"), QStringLiteral("<none>")},
      {"expiry window both ends, listed twice per type",
       [&](NGOProfile& P) {
         // The window runs from today up to and including day 60. PAN at day 0 and 12A at day 60
         // are listed, 80G at day 61 and CSR-1 at day -1 are not. FCRA is permanent, so its date
         // does not count, and Other has no date. The second 12A, at day 5, is listed again, and
         // the names keep the profile's order instead of being sorted by date.
         P.LegalCertificates = {Cert("PAN", TODAY),         Cert("12A", TODAY.addDays(60)), Cert("80G", TODAY.addDays(61)),
                                Cert("CSR-1", TODAY.addDays(-1)), Cert("FCRA", TODAY, true), Cert("Other", std::nullopt),
                                Cert("12A", TODAY.addDays(5))};
       },
       QStringLiteral("0 proposals generated from this profile"),
       QStringLiteral("⚠ Expiring soon: PAN, 12A, 12A — see Legal & Compliance")},
  };
  for (const Case& Each : Cases) {
    NGOProfile Profile;
    Profile.NGOName = QStringLiteral("Riverbank Trust");
    Each.Change(Profile);
    store(Profile);
    auto Screen = make_screen();
    EXPECT_EQ(label_text(*Screen, "ProfileNameLabel"), QStringLiteral("Riverbank Trust")) << Each.Name;
    EXPECT_EQ(label_text(*Screen, "ProfileMetaLabel"), Each.Meta) << Each.Name;
    EXPECT_EQ(label_text(*Screen, "ProfileExpiryLabel"), Each.Expiry) << Each.Name;
  }
}

TEST_F(NGOProfileScreenTest, MissingLineShowsThreeItemsAndCountsTheRest) {
  store(NGOProfile{});
  auto Screen = make_screen();
  const QStringList Missing = ngo_profile_completeness::compute_completeness(NGOProfile{}).MissingItems;
  // The text below reads the first three items, and its tail appears for a longer list. Five
  // missing items, for example, would end in "+2 more".
  ASSERT_GT(Missing.size(), 3);
  EXPECT_EQ(label_text(*Screen, "ProfileMissingLabel"),
            QStringLiteral("Missing: %1, %2, %3 +%4 more").arg(Missing[0], Missing[1], Missing[2]).arg(Missing.size() - 3));
  // The first screen was built from the blank profile, so the full one gets a screen of its own.
  store(filled_profile());
  auto Full = make_screen();
  EXPECT_EQ(label_text(*Full, "ProfileMissingLabel"), QStringLiteral("<none>"));
  const auto* Logo = Full->findChild<QLabel*>(QStringLiteral("ProfileLogoLabel"));
  EXPECT_EQ(Logo->text(), QStringLiteral("🌱"));  // the logo file does not exist
}

TEST_F(NGOProfileScreenTest, AWideLogoFillsItsTileAndIsCroppedNotLetterBoxed) {
  // Three bands of 100 pixels: green, red, green. A tile that showed the whole picture would be
  // green at its left edge and bare at its top, and one cropped from the left would be green
  // throughout, so either mistake fails at one of the points probed below.
  QImage Wide(300, 100, QImage::Format_RGB32);
  Wide.fill(Qt::green);
  for (int Y = 0; Y < 100; ++Y) {
    for (int X = 100; X < 200; ++X) Wide.setPixelColor(X, Y, Qt::red);
  }
  const QString LogoPath = path(QStringLiteral("logo.png"));
  ASSERT_TRUE(Wide.save(LogoPath));
  NGOProfile Profile;
  Profile.LogoPath = LogoPath;
  store(Profile);
  auto Screen = make_screen();
  auto* Logo = Screen->findChild<QLabel*>(QStringLiteral("ProfileLogoLabel"));
  ASSERT_NE(Logo, nullptr);
  // A loaded picture replaces the fallback emoji, so text left here would mean that the file was
  // not read.
  EXPECT_TRUE(Logo->text().isEmpty());
  const QImage Tile = Logo->grab().toImage();
  // Keeps the points below inside the image. grab returns device pixels, so the size matches where
  // one widget pixel is one device pixel.
  ASSERT_EQ(Tile.size(), QSize(54, 54));
  // Scaled to 162 x 54 and centred, the tile shows only the red middle third.
  for (const QPoint At : {QPoint(1, 27), QPoint(27, 1), QPoint(52, 52)}) {
    EXPECT_EQ(Tile.pixelColor(At).name(), QColor(Qt::red).name()) << At.x() << "," << At.y();
  }
}

TEST_F(NGOProfileScreenTest, CompletenessRingClampsAndColoursItsArc) {
  struct Case {
    int Given, Shown;
    QString ArcAtTop;  // the pixel at twelve o'clock
  };
  const auto P = [](const char* Key) { return widgets_common::PALETTE().at(QString::fromLatin1(Key)); };
  // 59 and 60 lie on either side of the change from the warn to the ok colour. -5 is raised to 0,
  // which draws no arc and leaves the border colour of the track, and 150 is cut to 100.
  for (const Case& Each : {Case{-5, 0, P("border")}, Case{59, 59, P("warn")}, Case{60, 60, P("ok")},
                           Case{150, 100, P("ok")}}) {
    CompletenessRingWidget Ring;
    Ring.set_percent(Each.Given);
    EXPECT_EQ(Ring.percent(), Each.Shown);
    EXPECT_EQ(Ring.size(), QSize(60, 60));
    // x 30 is the middle of the 60-pixel ring and y 5 lies in its stroke near the top. The arc
    // covers this pixel in the cases above 0, so its colour can be read there.
    EXPECT_EQ(Ring.grab().toImage().pixelColor(30, 5).name(), Each.ArcAtTop) << Each.Given;
  }
}

TEST_F(NGOProfileScreenTest, CardBodiesFootersAndCompleteMarks) {
  struct Case {
    QString Key;
    std::function<void(NGOProfile&)> Change;
    QString Body;
    QString Footer;  // empty: no footer
    // Read just for cases with a footer: true expects the danger colour, false the accent colour.
    bool IsWarning;
    // Separate from the footer, since a card can have a footer and still not count as filled.
    bool IsFilled;
  };
  // Each case starts from a blank profile, so a body also shows what the card says about the
  // fields left unset. The mission of three blanks shows two rules at once: the body and the
  // footer treat any non-empty text as set, while the filled mark needs more than blanks.
  const std::vector<Case> Cases = {
      {"Mission", [](NGOProfile&) {}, "Not set.", "", false, false},
      {"Mission", [](NGOProfile& P) { P.Mission = QStringLiteral("   "); }, "   ", "✨ auto-used in 0 proposals", false, false},
      {"Vision & Values", [](NGOProfile& P) { P.VisionValues = QStringLiteral("Equity"); }, "Equity",
       "✨ used in About the Organization", false, true},
      {"Geography",
       [](NGOProfile& P) {
         // Villages are counted and not named. One village takes the singular in the next case,
         // three take the plural here.
         P.State = QStringLiteral("Odisha");
         P.Districts = {QStringLiteral("Koraput"), QStringLiteral("Rayagada")};
         P.Villages = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
         P.IsAspirationalDistrict = true;
       },
       "Odisha: Koraput, Rayagada · 3 villages · Aspirational District", "✨ used in proposals + donor matching", false, true},
      {"Geography",
       [](NGOProfile& P) {
         // A district without a state is shown, but it neither fills the card nor earns the
         // footer. Koraput is on the aspirational list, yet the body has no such mark, because the
         // card goes by the profile's own flag, which is unset here.
         P.Districts = {QStringLiteral("Koraput")};
         P.Villages = {QStringLiteral("a")};
       },
       "Koraput · 1 village", "", false, false},
      {"Geography", [](NGOProfile& P) { P.Villages = {QStringLiteral("a")}; }, "Not set. · 1 village", "", false, false},
      {"Team & Board",
       [](NGOProfile& P) { P.TeamMembers = {{.Name = QStringLiteral("north star"), .MemberType = QStringLiteral("Staff")}}; },
       "NS\n1 staff · 0 board members", "1 bio missing — affects Team section in proposals", true, false},
      {"Team & Board",
       [](NGOProfile& P) {
         // Gives each member a bio, so the footer is the usual one and not the warning about
         // missing bios.
         const auto M = [](const char* Name, const char* Type) {
           return TeamMember{.Name = QString::fromUtf8(Name), .MemberType = QString::fromLatin1(Type), .Bio = QStringLiteral("b")};
         };
         // Initials come from the first two words in upper case: director gives D, a blank name
         // gives a question mark, and "ßen öl extra" gives SSÖ because ß becomes SS. Five members
         // show three initials and then +2. The type is matched by its exact spelling, so the
         // member typed as staff in lower case is left out of the count, which makes 3 staff and 1
         // board member.
         P.TeamMembers = {M("director", "Board"), M("   ", "staff"), M("ßen öl extra", "Staff"), M("d", "Staff"), M("e", "Staff")};
       },
       "D\n?\nSSÖ\n+2\n3 staff · 1 board member", "✨ used in Team section", false, true},
      {"Team & Board", [](NGOProfile&) {}, "No team members added yet.", "", false, false},
      {"Financials", [](NGOProfile&) {}, "Funding history: 0 grants", "Audit report missing", true, false},
      {"Financials",
       [](NGOProfile& P) {
         // The card shows the last report in the list and not the one with the latest year, and
         // the cross marks its missing file. A budget of two blanks is still printed, as it is not
         // empty, but the card does not count as filled.
         P.AuditReports = {{QStringLiteral("2024-25"), QStringLiteral("/x.pdf")}, {QStringLiteral("2023-24"), QString()}};
         P.AnnualBudget = QStringLiteral("  ");
       },
       "Audit 2023-24 ✖ · Annual budget    · Funding history: 0 grants", "✨ used in Track Record, budget credibility", false,
       false},
      {"Impact & Success Stories",
       [](NGOProfile& P) {
         // A metric prints its value before its name, as in "40 villages". One without a value
         // prints the name alone, with no gap in front.
         P.ImpactMetrics = {{QStringLiteral("villages"), QStringLiteral("40")}, {QStringLiteral("wells"), QString()}};
       },
       "40 villages · wells · 0 success stories", "✨ auto-inserted in Executive Summary & Track Record", false, false},
      {"Impact & Success Stories", [](NGOProfile&) {}, "0 success stories", "", false, false},
      {"🖼 Gallery", [](NGOProfile& P) { P.GalleryPhotos = {{}}; }, "1 photo", "✨ feeds the Gallery page in Proposal Maker",
       false, true},
      {"📕 Proposal Cover Page", [](NGOProfile&) {}, "Layout: \"Classic Centered\" · logo + cover photo + tagline ✔",
       "✨ used as page 1 of every proposal (Insert Page → Cover page)", false, false},
      {"📕 Proposal Cover Page",
       [](NGOProfile& P) {
         // The date is switched on while the other three are off, and the line still says that no
         // elements are selected. The date is therefore not among the elements that this text
         // names.
         P.CoverPage.ShowLogo = P.CoverPage.ShowCoverPhoto = P.CoverPage.ShowTagline = false;
         P.CoverPage.ShowDate = true;
       },
       "Layout: \"Classic Centered\" · no elements selected ✔",
       "✨ used as page 1 of every proposal (Insert Page → Cover page)", false, false},
      {"📜 History & Approach",
       [](NGOProfile& P) {
         // The approach is 70 characters long and is cut to its first 60, with nothing added to
         // mark the cut.
         P.EstablishedYear = QStringLiteral("2001");
         P.ApproachDescription = QString(70, u'a');
         P.FoundingStory = QStringLiteral(" ");
       },
       "Founded 2001 · 0 milestones · Approach: " + QString(60, u'a'),
       "✨ feeds About the Organization & Methodology (AI context)", false, false},
      {"📜 History & Approach", [](NGOProfile&) {}, "0 milestones", "", false, false},
      {"🏅 Recognition & Partnerships", [](NGOProfile&) {}, "Darpan ID ✖ · 0 awards · 0 partnerships", "", false, false},
      {"🏅 Recognition & Partnerships", [](NGOProfile& P) { P.DarpanId = QStringLiteral(" "); },
       "Darpan ID ✔ · 0 awards · 0 partnerships", "✨ credibility content in Track Record (AI context)", false, false},
      {"🤖 AI Writing Preferences", [](NGOProfile&) {},
       "Office assistant · formal English · for a institutional donor\n0 preferred · 0 banned · 0 acronyms · 0/5 grounding facts",
       "⚙ controls the system prompt sent to Quillora Verbanel", false, false},
      {"🤖 AI Writing Preferences",
       [](NGOProfile& P) {
         // Three empty rules still count as three overrides. Extra facts made of blanks do not
         // count as a grounding fact, but an exemplar of one letter does, hence 1/5.
         P.AIPreferences.SectionRules = {{}, {}, {}};
         P.AIPreferences.ExtraFacts = QStringLiteral("   ");
         P.AIPreferences.StyleExemplar = QStringLiteral("x");
       },
       "Office assistant · formal English · for a institutional donor\n0 preferred · 0 banned · 0 acronyms · 1/5 grounding "
       "facts · 3 section overrides",
       "⚙ controls the system prompt sent to Quillora Verbanel", false, false},
      {"Contact & Identity", [](NGOProfile&) {}, "Not set.\nLogo ✖ · Cover photo ✖ (used on proposal cover page)", "", false,
       false},
      {"Contact & Identity",
       [](NGOProfile& P) {
         // Starts from the full profile and takes two fields away, which leaves the card unfilled.
         // The website drops out of the line without a stray separator. The registration date is
         // not part of the line, so its loss does not show in the text.
         P = filled_profile();
         P.RegistrationDate.reset();
         P.Website.clear();
       },
       "1 Road · a@b.org · 123\nLogo ✔ · Cover photo ✔ (used on proposal cover page)", "", false, false},
      {"Contact & Identity", [](NGOProfile& P) { P = filled_profile(); },
       "1 Road · a@b.org · 123 · b.org\nLogo ✔ · Cover photo ✔ (used on proposal cover page)", "", false, true},
  };
  for (const Case& Each : Cases) {
    NGOProfile Profile;
    Each.Change(Profile);
    store(Profile);
    auto Screen = make_screen();
    const ProfileCard* Card = card(*Screen, Each.Key);
    // A key that matches no card gives null, which the reads below could not survive.
    ASSERT_NE(Card, nullptr);
    EXPECT_EQ(body_text(Card), Each.Body) << Each.Key.toStdString();
    EXPECT_EQ(footer_text(Card), Each.Footer) << Each.Key.toStdString() << " " << Each.Body.toStdString();
    // A hidden footer has no colour worth checking. The style sheet may hold more after the
    // colour, so its start alone is compared.
    if (!Each.Footer.isEmpty()) {
      const QString Colour = Each.IsWarning ? widgets_common::PALETTE().at(QStringLiteral("danger"))
                                            : theme::COLORS().at(QStringLiteral("accent_alt"));
      EXPECT_TRUE(Card->footer_label->styleSheet().startsWith(QStringLiteral("color:") + Colour)) << Each.Body.toStdString();
    }
    EXPECT_EQ(Card->is_filled(), Each.IsFilled) << Each.Key.toStdString() << " " << Each.Body.toStdString();
  }
}

TEST_F(NGOProfileScreenTest, LegalCardListsTheRegionsTypesWithExpiryMarks) {
  // Must come before make_screen. This region has its own list of certificate types, and the card
  // goes through that list instead of the profile's.
  set_territory(QStringLiteral("IN"));
  NGOProfile Profile;
  // PAN ran out three days ago and shows -3d. 12A at day 61 is just past the 60-day window and
  // gets a plain tick. 80G has a blank number and counts as not added, like FCRA, which the
  // profile does not hold at all. The past date of CSR-1 does not matter, since it is permanent.
  // The hand-typed type is not on the region's list, so it does not appear here.
  Profile.LegalCertificates = {
      {.CertType = QStringLiteral("PAN"), .Number = QStringLiteral("P1"), .ExpiryDate = TODAY.addDays(-3)},
      {.CertType = QStringLiteral("12A"), .Number = QStringLiteral("A1"), .ExpiryDate = TODAY.addDays(61)},
      {.CertType = QStringLiteral("80G"), .Number = QStringLiteral(" ")},
      {.CertType = QStringLiteral("CSR-1"), .Number = QStringLiteral("C1"), .ExpiryDate = TODAY.addDays(-9),
       .IsPermanent = true},
      {.CertType = QStringLiteral("Hand <typed>"), .Number = QStringLiteral("H1")},
  };
  store(Profile);
  auto Screen = make_screen();
  const ProfileCard* Card = card(*Screen, "Legal & Compliance");
  const QString Danger = widgets_common::PALETTE().at(QStringLiteral("danger"));
  const QString Warn = widgets_common::PALETTE().at(QStringLiteral("warn"));
  // %1 is the warn colour, for the expired certificate, and %2 the danger colour, for those not
  // added. The body is marked-up text, which is why the separators are written as entities.
  EXPECT_EQ(body_text(Card), QStringLiteral("<span style=\"color:%1\">⚠ PAN (-3d)</span> &nbsp;·&nbsp; ✔ 12A &nbsp;·&nbsp; "
                                            "<span style=\"color:%2\">✖ 80G not added</span> &nbsp;·&nbsp; ✔ CSR-1 "
                                            "&nbsp;·&nbsp; <span style=\"color:%2\">✖ FCRA not added</span>")
                                 .arg(Warn, Danger));
  EXPECT_EQ(footer_text(Card), QStringLiteral("📎 synced with Document Repository · auto-annexed"));
  // The wording is the usual one, but certificates that are not added turn its colour to danger.
  EXPECT_TRUE(Card->footer_label->styleSheet().startsWith(QStringLiteral("color:") + Danger));
  EXPECT_FALSE(Card->is_filled());

  // Without region types the profile's own types are listed, escaped.
  set_territory(QStringLiteral("US"));
  auto Neutral = make_screen();
  // The label shows markup, so a type taken as typed would lose its <typed> part as an unknown
  // tag.
  EXPECT_TRUE(body_text(card(*Neutral, "Legal & Compliance")).endsWith(QStringLiteral("✔ Hand &lt;typed&gt;")));
}

TEST_F(NGOProfileScreenTest, FocusCardShowsAreaChipsAndGoalChipsInUnOrderWithTheirReason) {
  NGOProfile Profile;
  Profile.FocusAreas = {QStringLiteral("Water")};
  // Stored out of order, with one goal that has no number. Sorting goes by the number, so 2 comes
  // before 10, which a sort by text would reverse. The goal without a number goes last and shows
  // its whole text as its code.
  Profile.Sdgs = {QStringLiteral("10 Reduced Inequalities"), QStringLiteral("Unnumbered"), QStringLiteral("2 Zero Hunger")};
  store(Profile);
  auto Screen = make_screen();
  const ProfileCard* Card = card(*Screen, "Focus & SDGs");
  QStringList Codes;
  for (const SdgReasonChip* Chip : Card->findChildren<SdgReasonChip*>()) Codes << Chip->code_label->text();
  EXPECT_EQ(Codes, (QStringList{"SDG 2", "SDG 10", "Unnumbered"}));
  // The first chip is SDG 2. The focus area Water does not lead to it, so the reason says that the
  // user picked it.
  EXPECT_EQ(Card->findChildren<SdgReasonChip*>().front()->reason_text(),
            QStringLiteral("You picked SDG 2: Zero Hunger yourself. None of your focus areas points to it, so it was not "
                           "suggested."));
  // The labels in goal chips are skipped by body_text, which leaves the area chip.
  EXPECT_EQ(body_text(Card), QStringLiteral("Water"));
  EXPECT_TRUE(Card->is_filled());
}

TEST_F(NGOProfileScreenTest, MissionIsEditedSavedAndShownFromTheStoredCopy) {
  auto Screen = make_screen();
  button(card(*Screen, "Mission"), "✏️ Edit")->click();
  // Fetched anew, because the click has rebuilt the cards.
  ProfileCard* Editing = card(*Screen, "Mission");
  QTextEdit* Editor = editor_of(Editing);
  ASSERT_NE(Editor, nullptr);
  EXPECT_EQ(Editor->minimumHeight(), widgets_common::PARAGRAPH_MIN_HEIGHT);
  EXPECT_NE(Editing->findChild<QPushButton*>(), nullptr);
  // Blanks at both ends are trimmed on save, while the line break inside must survive.
  Editor->setPlainText(QStringLiteral("  Clean water\nfor all.  "));
  button(Editing, "💾 Save")->click();
  EXPECT_EQ(stored().Mission, QStringLiteral("Clean water\nfor all."));
  const ProfileCard* Read = card(*Screen, "Mission");
  EXPECT_EQ(editor_of(Read), nullptr);
  EXPECT_EQ(body_text(Read), QStringLiteral("Clean water\nfor all."));
  EXPECT_TRUE(Read->is_filled());

  // Polish changes only the editor; Cancel keeps the stored text.
  button(card(*Screen, "Mission"), "✏️ Edit")->click();
  EXPECT_EQ(editor_of(card(*Screen, "Mission"))->toPlainText(), QStringLiteral("Clean water\nfor all."));
  editor_of(card(*Screen, "Mission"))->setPlainText(QStringLiteral("we  help"));
  button(card(*Screen, "Mission"), "✨ Polish wording (offline AI)")->click();
  // The expected text comes from the polisher itself. The check is that the button sends the
  // editor's current text, with the profile's preferences, and puts the result back in the editor,
  // not what the wording rules are.
  EXPECT_EQ(editor_of(card(*Screen, "Mission"))->toPlainText(),
            ngo_profile_ai::polish_wording(QStringLiteral("we  help"), NGOProfile{}.AIPreferences));
  button(card(*Screen, "Mission"), "✖ Cancel")->click();
  EXPECT_EQ(stored().Mission, QStringLiteral("Clean water\nfor all."));
  EXPECT_EQ(body_text(card(*Screen, "Mission")), QStringLiteral("Clean water\nfor all."));

  // Only blanks store the empty text.
  button(card(*Screen, "Mission"), "✏️ Edit")->click();
  editor_of(card(*Screen, "Mission"))->setPlainText(QStringLiteral("   "));
  button(card(*Screen, "Mission"), "💾 Save")->click();
  // A null and an empty QString compare as equal, so this checks that no text is stored.
  EXPECT_EQ(stored().Mission, QString());
  EXPECT_EQ(body_text(card(*Screen, "Mission")), QStringLiteral("Not set."));

  // The vision editor has no polish button.
  button(card(*Screen, "Vision & Values"), "✏️ Edit")->click();
  // Makes sure that the card is in edit mode. Otherwise the loop below could pass on the buttons
  // of the read mode.
  ASSERT_NE(editor_of(card(*Screen, "Vision & Values")), nullptr);
  for (const QPushButton* Each : card(*Screen, "Vision & Values")->findChildren<QPushButton*>()) {
    EXPECT_FALSE(Each->text().startsWith(QStringLiteral("✨")));
  }
}

TEST_F(NGOProfileScreenTest, TypedTextSurvivesTheOtherCardsEditCancelSaveAndDialogSaves) {
  ngo_profile_dialogs::register_card_dialog(CardDialog::Geography, [](const NGOProfile&, QWidget* Parent) {
    return std::make_unique<FixedValuesDialog>(json_text::Json{{"State", "Odisha"}}, Parent);
  });
  auto Screen = make_screen();
  button(card(*Screen, "Vision & Values"), "✏️ Edit")->click();
  editor_of(card(*Screen, "Vision & Values"))->setPlainText(QStringLiteral("Typed vision"));
  // The other card's Edit rebuilds every card.
  button(card(*Screen, "Mission"), "✏️ Edit")->click();
  EXPECT_EQ(editor_of(card(*Screen, "Vision & Values"))->toPlainText(), QStringLiteral("Typed vision"));
  editor_of(card(*Screen, "Mission"))->setPlainText(QStringLiteral("Typed mission"));
  // A dialog card's save keeps both edits open with their text.
  Ask->Dialogs.push_back([](QDialog&) { return int(QDialog::Accepted); });
  // The queued script runs inside this click, so the dialog has been accepted and its values
  // stored by the time click returns.
  button(card(*Screen, "Geography"), "✏️ Edit")->click();
  EXPECT_EQ(stored().State, QStringLiteral("Odisha"));
  // The dialog's save must not carry along text that is still being typed in another card.
  EXPECT_EQ(stored().Mission, QString());
  EXPECT_EQ(editor_of(card(*Screen, "Mission"))->toPlainText(), QStringLiteral("Typed mission"));
  EXPECT_EQ(editor_of(card(*Screen, "Vision & Values"))->toPlainText(), QStringLiteral("Typed vision"));
  // Mission's Save ends only Mission's edit.
  button(card(*Screen, "Mission"), "💾 Save")->click();
  EXPECT_EQ(stored().Mission, QStringLiteral("Typed mission"));
  EXPECT_EQ(stored().VisionValues, QString());
  EXPECT_EQ(editor_of(card(*Screen, "Mission")), nullptr);
  ASSERT_NE(editor_of(card(*Screen, "Vision & Values")), nullptr);
  EXPECT_EQ(editor_of(card(*Screen, "Vision & Values"))->toPlainText(), QStringLiteral("Typed vision"));
  // Cancel drops the text for good: the next edit starts from the stored value.
  button(card(*Screen, "Vision & Values"), "✖ Cancel")->click();
  button(card(*Screen, "Vision & Values"), "✏️ Edit")->click();
  EXPECT_EQ(editor_of(card(*Screen, "Vision & Values"))->toPlainText(), QString());
}

TEST_F(NGOProfileScreenTest, PendingChangesStoreOpenEditorsOnceAndOnlyWhenChanged) {
  NGOProfile Profile;
  Profile.Mission = QStringLiteral("Stored");
  store(Profile);
  auto Screen = make_screen();
  // Nothing in edit mode: nothing is written (a change made behind the screen survives).
  NGOProfile Behind = stored();
  Behind.Tagline = QStringLiteral("written elsewhere");
  store(Behind);
  // An empty result means that nothing was left unsaved. The tagline planted above serves as a
  // probe: the screen still holds the profile as it was loaded, so a needless save would write the
  // old, empty tagline over it.
  EXPECT_TRUE(Screen->save_pending_changes().isEmpty());
  EXPECT_EQ(stored().Tagline, QStringLiteral("written elsewhere"));

  button(card(*Screen, "Mission"), "✏️ Edit")->click();
  editor_of(card(*Screen, "Mission"))->setPlainText(QStringLiteral(" Stored "));
  EXPECT_TRUE(Screen->save_pending_changes().isEmpty());
  EXPECT_EQ(stored().Tagline, QStringLiteral("written elsewhere"));  // trimmed text equals the stored one

  button(card(*Screen, "Vision & Values"), "✏️ Edit")->click();
  // Two cards are open now, and one call has to store both. Blanks alone become the empty text,
  // and the trailing blank of the vision is cut.
  editor_of(card(*Screen, "Mission"))->setPlainText(QStringLiteral("   "));
  editor_of(card(*Screen, "Vision & Values"))->setPlainText(QStringLiteral("New vision "));
  EXPECT_TRUE(Screen->save_pending_changes().isEmpty());
  EXPECT_EQ(stored().Mission, QString());
  EXPECT_EQ(stored().VisionValues, QStringLiteral("New vision"));
}

TEST_F(NGOProfileScreenTest, AStoreFailureIsReportedAndKeepsTheEditForAnotherSave) {
  auto Screen = make_screen();
  button(card(*Screen, "Mission"), "✏️ Edit")->click();
  editor_of(card(*Screen, "Mission"))->setPlainText(QStringLiteral("Unsaved"));
  // The database file is replaced by a folder, so every store fails.
  ASSERT_TRUE(QFile::remove(path(QStringLiteral("proposals.db"))));
  // Works once the file is gone, since a folder cannot take the name of an existing file. SQLite
  // cannot open a folder as a database, so the save below fails without any test hook.
  ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("proposals.db"))));
  button(card(*Screen, "Mission"), "💾 Save")->click();
  // One failure must give one message, and the entry has to exist before the checks below read it.
  ASSERT_EQ(Ask->Log.size(), 1u);
  EXPECT_EQ(Ask->Log[0].Title, QStringLiteral("Profile Not Saved"));
  EXPECT_TRUE(Ask->Log[0].Text.startsWith(QStringLiteral("The organisation profile could not be saved in ")))
      << Ask->Log[0].Text.toStdString();
  // The message is meant for the user, so the database library's own wording must stay out of it.
  EXPECT_FALSE(Ask->Log[0].Text.contains(QStringLiteral("sqlite"), Qt::CaseInsensitive));
  ASSERT_NE(editor_of(card(*Screen, "Mission")), nullptr);
  EXPECT_EQ(editor_of(card(*Screen, "Mission"))->toPlainText(), QStringLiteral("Unsaved"));
  // Once the store works again the same Save goes through.
  ASSERT_TRUE(QDir(path(QStringLiteral("proposals.db"))).removeRecursively());
  NGOProfileRepository Recreated;  // makes the file and its table again
  button(card(*Screen, "Mission"), "💾 Save")->click();
  EXPECT_EQ(stored().Mission, QStringLiteral("Unsaved"));
}

// The save before close or sign-out that fails lists the cards being edited, of the
// organisation, in the screen the navigation calls Profile: never the screen's class.
TEST_F(NGOProfileScreenTest, AFailedSaveBeforeLeavingNamesTheCardsBeingEdited) {
  // Editing is the order in which the test opens the cards. Listed follows the order of the cards
  // on the screen instead, so opening Vision and then Mission still gives "the Mission and Vision
  // & Values".
  struct Case {
    const char* What;
    QString NGOName;
    QStringList Editing;
    QString Listed;
  };
  for (const Case& C : {
           // The outer blanks of the name are dropped from the list. With no name the "of" part
           // goes too, as the next case shows.
           Case{"the Mission", QStringLiteral(" Riverbank Trust "), {QStringLiteral("Mission")},
                QStringLiteral("the Mission of \u201CRiverbank Trust\u201D in Profile")},
           Case{"the Vision, no name", QString(), {QStringLiteral("Vision & Values")},
                QStringLiteral("the Vision & Values in Profile")},
           Case{"both", QStringLiteral("Riverbank Trust"), {QStringLiteral("Vision & Values"), QStringLiteral("Mission")},
                QStringLiteral("the Mission and Vision & Values of \u201CRiverbank Trust\u201D in Profile")},
       }) {
    SCOPED_TRACE(C.What);
    // The cases share one database, so the profile of the case before is taken up again. On the
    // first pass nothing is stored yet, and value_or gives a blank one. Mission and Vision are
    // cleared because the case before has stored its typed texts in them.
    NGOProfile Profile = NGOProfileRepository().get_by_organization(QStringLiteral("default")).value_or(NGOProfile{});
    Profile.NGOName = C.NGOName;
    Profile.Mission.clear();
    Profile.VisionValues.clear();
    store(Profile);
    auto Screen = make_screen();
    // With no card open there is nothing to list, so the text names the screen alone.
    EXPECT_EQ(Screen->unsaved_work_name(), QStringLiteral("changes in Profile")) << "no card is being edited";
    for (const QString& Card : C.Editing) {
      // Opening the second card rebuilds the first, which has to keep the text typed into it.
      button(card(*Screen, Card), "✏️ Edit")->click();
      editor_of(card(*Screen, Card))->setPlainText(QStringLiteral("Typed ") + Card);
    }
    QStringList Lost;
    {
      // The fault lasts as long as this object. The inner block ends it, so the next save finds a
      // working store.
      test::StoreFault Fault(test::StoreFault::Kind::ReadOnly);
      Lost = unsaved_work::save_all_pending_work({Screen.get()});
    }
    // One entry for the whole screen, even when two cards are open.
    EXPECT_EQ(Lost, QStringList{C.Listed});
    // The store takes it again: the text the failed save did not store is stored now, not taken
    // for saved because the screen once held it.
    EXPECT_TRUE(unsaved_work::save_all_pending_work({Screen.get()}).isEmpty());
    for (const QString& Card : C.Editing) {
      const NGOProfile Stored = stored();
      // The cards in these cases are Mission and Vision, so anything that is not Mission is read
      // from the vision field.
      EXPECT_EQ(Card == u"Mission" ? Stored.Mission : Stored.VisionValues, QStringLiteral("Typed ") + Card);
    }
  }
}

// A Save that the store refuses leaves the typed text unsaved to the close that follows: it saves
// it, or lists it when it cannot.
TEST_F(NGOProfileScreenTest, TextASaveFailedToStoreIsStillSavedBeforeLeaving) {
  NGOProfile Profile;
  Profile.Mission = QStringLiteral("Stored");
  store(Profile);
  auto Screen = make_screen();
  button(card(*Screen, "Mission"), "✏️ Edit")->click();
  editor_of(card(*Screen, "Mission"))->setPlainText(QStringLiteral("Typed"));
  {
    // Covers the Save click and also the save before leaving. The click reports its failure in a
    // message, while the save before leaving returns the names of what it could not store.
    test::StoreFault Fault(test::StoreFault::Kind::ReadOnly);
    button(card(*Screen, "Mission"), "💾 Save")->click();
    ASSERT_EQ(Ask->Log.size(), 1u);
    EXPECT_EQ(Ask->Log[0].Title, QStringLiteral("Profile Not Saved"));
    // The profile has no name here, so the list does not say whose Mission it is.
    EXPECT_EQ(unsaved_work::save_all_pending_work({Screen.get()}), QStringList{QStringLiteral("the Mission in Profile")});
  }
  EXPECT_EQ(stored().Mission, QStringLiteral("Stored"));
  // The fault is over, and the screen must still see the text as unsaved. Had the failed Save
  // moved the screen's own copy on to "Typed", the text would look unchanged, nothing would be
  // written and the check below would still find "Stored".
  EXPECT_TRUE(unsaved_work::save_all_pending_work({Screen.get()}).isEmpty());
  EXPECT_EQ(stored().Mission, QStringLiteral("Typed"));
}

TEST_F(NGOProfileScreenTest, DialogCycleAppliesOnlyAcceptedKnownFields) {
  json_text::Json Values = {{"State", "Odisha"}, {"Districts", {"Koraput"}}};
  // Values is captured by reference, so the test can change what the editor returns later on
  // without registering it again. The name check shows that the editor is handed the stored
  // profile.
  ngo_profile_dialogs::register_card_dialog(CardDialog::Geography, [&Values](const NGOProfile& Profile, QWidget* Parent) {
    EXPECT_EQ(Profile.NGOName, QStringLiteral("Riverbank Trust"));
    return std::make_unique<FixedValuesDialog>(Values, Parent);
  });
  NGOProfile Profile;
  Profile.NGOName = QStringLiteral("Riverbank Trust");
  Profile.Mission = QStringLiteral("Kept");
  store(Profile);
  auto Screen = make_screen();
  ASSERT_TRUE(button(card(*Screen, "Geography"), "✏️ Edit")->isEnabled());

  // Cancelled: nothing changes, the cards are not rebuilt.
  const ProfileCard* Before = card(*Screen, "Geography");
  // No script is queued, so the prompter rejects this dialog.
  button(card(*Screen, "Geography"), "✏️ Edit")->click();
  EXPECT_EQ(card(*Screen, "Geography"), Before);
  EXPECT_EQ(stored().State, QString());

  Ask->Dialogs.push_back([](QDialog&) { return int(QDialog::Accepted); });
  button(card(*Screen, "Geography"), "✏️ Edit")->click();
  EXPECT_EQ(stored().State, QStringLiteral("Odisha"));
  EXPECT_EQ(stored().Districts, QStringList{QStringLiteral("Koraput")});
  // A field that the editor does not return keeps its stored value.
  EXPECT_EQ(stored().Mission, QStringLiteral("Kept"));
  EXPECT_EQ(body_text(card(*Screen, "Geography")), QStringLiteral("Odisha: Koraput"));

  // A name that is no profile field saves nothing and says so.
  Values = {{"State", "Bihar"}, {"Stat", "typo"}};
  Ask->Dialogs.push_back([](QDialog&) { return int(QDialog::Accepted); });
  button(card(*Screen, "Geography"), "✏️ Edit")->click();
  // The set is applied as a whole or not at all: State is a known field, yet Bihar is not stored
  // either, because Stat next to it is unknown.
  EXPECT_EQ(stored().State, QStringLiteral("Odisha"));
  // Each dialog opened has its own entry in the log, so the message is the last one and not the
  // first.
  EXPECT_EQ(Ask->Log.back().Title, QStringLiteral("Profile Not Saved"));
  EXPECT_EQ(body_text(card(*Screen, "Geography")), QStringLiteral("Odisha: Koraput"));
}

TEST_F(NGOProfileScreenTest, ToolbarFoldsShownCardsAndFiltersUnfilledOnes) {
  NGOProfile Profile = filled_profile();
  // Clearing these two leaves Mission and Team & Board as the unfilled cards, hence 2 of 14 below.
  Profile.Mission.clear();
  Profile.TeamMembers.clear();
  store(Profile);
  auto Screen = make_screen();
  EXPECT_EQ(Screen->card_count_label->text(), QStringLiteral("2 of 14 cards still to fill in"));
  EXPECT_EQ(Screen->collapse_all_button->text(), QStringLiteral("Collapse all"));

  Screen->unfilled_only_button->click();
  EXPECT_EQ(Screen->unfilled_only_button->text(), QStringLiteral("Show all cards"));
  const auto* Grid = Screen->findChild<ResponsiveCardGrid*>();
  ASSERT_EQ(Grid->visible_cards().size(), 2);
  Screen->collapse_all_button->click();
  EXPECT_TRUE(card(*Screen, "Mission")->is_collapsed());
  EXPECT_FALSE(card(*Screen, "Geography")->is_collapsed());  // hidden cards are not touched
  // The text follows the cards on show. Both are folded now, so the button offers to expand them,
  // though the hidden ones are open.
  EXPECT_EQ(Screen->collapse_all_button->text(), QStringLiteral("Expand all"));
  Screen->collapse_all_button->click();
  EXPECT_FALSE(card(*Screen, "Mission")->is_collapsed());

  // Filling Mission while the view is on takes its card out of the grid at once. Folded before
  // its edit, it opens for the edit and comes back folded afterwards.
  card(*Screen, "Mission")->collapse_button->click();
  button(card(*Screen, "Mission"), "✏️ Edit")->click();
  EXPECT_FALSE(card(*Screen, "Mission")->is_collapsed());
  // A card being edited stays open through Collapse all.
  Screen->collapse_all_button->click();
  EXPECT_FALSE(card(*Screen, "Mission")->is_collapsed());
  EXPECT_TRUE(card(*Screen, "Team & Board")->is_collapsed());
  // Mission is still open for its edit, so not all cards on show are folded and the button goes on
  // offering to collapse.
  EXPECT_EQ(Screen->collapse_all_button->text(), QStringLiteral("Collapse all"));
  editor_of(card(*Screen, "Mission"))->setPlainText(QStringLiteral("Water"));
  button(card(*Screen, "Mission"), "💾 Save")->click();
  // Mission now counts as filled and leaves the view, so Team & Board is the one card left in it.
  EXPECT_EQ(Screen->findChild<ResponsiveCardGrid*>()->visible_cards().size(), 1);
  EXPECT_EQ(Screen->card_count_label->text(), QStringLiteral("1 of 14 cards still to fill in"));
  // The folded Team card came back folded after the rebuild.
  EXPECT_TRUE(card(*Screen, "Team & Board")->is_collapsed());
  EXPECT_TRUE(card(*Screen, "Mission")->is_collapsed());

  // Reaches hidden cards too, unlike Collapse all: Geography is filled and out of view, and it is
  // folded here, while the unfilled Team card opens.
  Screen->expand_unfilled_only();
  EXPECT_TRUE(card(*Screen, "Geography")->is_collapsed());
  EXPECT_FALSE(card(*Screen, "Team & Board")->is_collapsed());
}

TEST_F(NGOProfileScreenTest, EverythingFilledWithTheViewOnShowsTheEmptyLine) {
  store(filled_profile());
  auto Screen = make_screen();
  const auto* Empty = Screen->findChild<QLabel*>();
  Q_UNUSED(Empty);
  EXPECT_EQ(Screen->card_count_label->text(), QStringLiteral("All 14 cards filled in"));
  // With nothing left to fill in, both buttons that deal with unfilled cards are off.
  EXPECT_FALSE(Screen->unfilled_only_button->isEnabled());
  EXPECT_FALSE(Screen->expand_unfilled_button->isEnabled());
  EXPECT_EQ(Screen->unfilled_only_button->toolTip(), QStringLiteral("Every card is filled in"));
  // Switched on by hand because a disabled button ignores click. The test needs the state in which
  // the view is on while no card is unfilled.
  Screen->unfilled_only_button->setEnabled(true);
  Screen->unfilled_only_button->click();
  // Runs at once and finds the line by its text. Null means that there is no such label, and the
  // cast gives both returns the same type.
  const auto EmptyLine = [&] {
    for (const QLabel* Label : Screen->findChildren<QLabel*>()) {
      if (Label->text() == QStringLiteral("Every card is filled in. Nothing left to complete.")) return Label;
    }
    return static_cast<const QLabel*>(nullptr);
  }();
  ASSERT_NE(EmptyLine, nullptr);
  EXPECT_FALSE(EmptyLine->isHidden());
  // No card is on show, so there is nothing to fold.
  EXPECT_FALSE(Screen->collapse_all_button->isEnabled());
  // Has to stay enabled while the view is on, or there would be no way to bring the cards back.
  EXPECT_TRUE(Screen->unfilled_only_button->isEnabled());
  EXPECT_TRUE(Screen->unfilled_only_button->isChecked());
  EXPECT_EQ(Screen->unfilled_only_button->text(), QStringLiteral("Show all cards"));
  Screen->unfilled_only_button->click();
  EXPECT_TRUE(EmptyLine->isHidden());
  // Once the view is off, the usual rule for a complete profile applies again.
  EXPECT_FALSE(Screen->unfilled_only_button->isEnabled());
}

TEST_F(NGOProfileScreenTest, CardsSitInColumnsByTheGridsWidth) {
  for (const auto& [Width, Columns] : std::vector<std::pair<int, int>>{{900, 1}, {1000, 2}, {1500, 3}}) {
    auto Screen = make_screen(Width);
    const ResponsiveCardGrid* Grid = Screen->findChild<ResponsiveCardGrid*>();
    QSet<int> Lefts;
    // Cards in one column share their left edge, so the number of different x values is the number
    // of columns.
    for (const ProfileCard* Each : cards(*Screen)) Lefts.insert(Each->x());
    // The grid's own width decides the columns and can differ from the screen's, so the failure
    // text gives both.
    EXPECT_EQ(Lefts.size(), Columns) << "screen " << Width << ", grid " << Grid->width();
  }
}

TEST_F(NGOProfileScreenTest, PreviewShowsTheSectionAndCopiesBothFormats) {
  store(filled_profile());
  auto Screen = make_screen();
  QString Title, Shown, CopyText;
  // The script runs while the dialog is open, which is when its widgets can be read. It copies
  // what it finds into the locals above for checking after the click.
  Ask->Dialogs.push_back([&](QDialog& Dialog) {
    Title = Dialog.windowTitle();
    Shown = Dialog.findChild<QTextBrowser*>()->toHtml();
    QPushButton* Copy = button(&Dialog, "📋 Copy formatted");
    // Clicked twice to show that a second copy leaves the text at "✔ Copied".
    Copy->click();
    Copy->click();
    CopyText = Copy->text();
    return int(QDialog::Accepted);
  });
  button(Screen.get(), "👁 Preview as proposal section")->click();
  EXPECT_EQ(Title, QStringLiteral("Preview: About the Organization"));
  EXPECT_TRUE(Shown.contains(QStringLiteral("Riverbank Trust")));
  EXPECT_EQ(CopyText, QStringLiteral("✔ Copied"));
  // Read after the dialog has closed, so the copy has to outlast it.
  const QMimeData* Copied = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(Copied, nullptr);
  // The expected texts are composed from a second filled_profile, equal to the stored one, so the
  // copy must match the composer's output exactly in both formats.
  EXPECT_EQ(Copied->html(), ngo_profile_ai::compose_about_the_organization_html(filled_profile()));
  EXPECT_EQ(Copied->text(), ngo_profile_ai::compose_about_the_organization(filled_profile()));
}

TEST_F(NGOProfileScreenTest, DeletionWaitsForTheTypedName) {
  // Builds a script that types the text and closes the dialog with Code. Both are captured by
  // value, because the script runs after this call has returned.
  const auto typing = [](const QString& Typed, QDialog::DialogCode Code) {
    return [Typed, Code](QDialog& Dialog) {
      Dialog.findChild<QLineEdit*>()->setText(Typed);
      return int(Code);
    };
  };
  NGOProfile Blank;
  Blank.NGOName = QStringLiteral("   ");
  store(Blank);
  auto Screen = make_screen();
  button(Screen.get(), "🗑 Delete profile")->click();
  // A name made of blanks counts as empty, so the screen shows this message and opens no
  // confirmation dialog. A dialog would have added a second entry.
  ASSERT_EQ(Ask->Log.size(), 1u);
  EXPECT_EQ(Ask->Log[0].Title, QStringLiteral("Nothing to Delete"));
  EXPECT_EQ(Ask->Log[0].Text, QStringLiteral("This profile is still empty."));

  NGOProfile Named = filled_profile();
  Named.NGOName = QStringLiteral(" Riverbank Trust ");
  store(Named);
  // A new screen is needed to load the named profile, as the first was built from the blank one.
  auto Named_ = make_screen();
  Ask->Log.clear();
  QString Warning;
  // Three scripts for three clicks, used in this order: a cancel, the name in the wrong letter
  // case, and an empty text.
  Ask->Dialogs.push_back([&](QDialog& Dialog) {
    Warning = Dialog.findChild<QLabel*>()->text();
    return int(QDialog::Rejected);
  });
  Ask->Dialogs.push_back(typing(QStringLiteral("riverbank trust"), QDialog::Accepted));
  Ask->Dialogs.push_back(typing(QString(), QDialog::Accepted));
  button(Named_.get(), "🗑 Delete profile")->click();
  // The name is shown as stored, outer blanks included.
  EXPECT_EQ(Warning, QStringLiteral("This permanently deletes ALL data for \" Riverbank Trust \" (certificates, team, "
                                    "financials, gallery, everything).\n\nType the organization name to confirm:  "
                                    "Riverbank Trust "));
  button(Named_.get(), "🗑 Delete profile")->click();
  button(Named_.get(), "🗑 Delete profile")->click();
  // The cancel logs its dialog alone, and each mismatch logs a dialog and a message: 1 + 2 + 2 =
  // 5. The messages are therefore at 2 and 4.
  ASSERT_EQ(Ask->Log.size(), 5u);
  EXPECT_EQ(Ask->Log[2].Title, QStringLiteral("Name Doesn't Match"));
  EXPECT_EQ(Ask->Log[2].Text, QStringLiteral("Typed name does not match the organization name on this profile."));
  EXPECT_EQ(Ask->Log[4].Title, QStringLiteral("Name Doesn't Match"));
  // None of the three attempts may have touched the stored profile.
  EXPECT_EQ(stored().NGOName, QStringLiteral(" Riverbank Trust "));

  QString NameWhenTold;
  // Outer blanks are ignored on both sides, so this matches the stored name although the blanks
  // differ. Letter case does count, as the attempt above showed.
  Ask->Dialogs.push_back(typing(QStringLiteral("  Riverbank Trust"), QDialog::Accepted));
  button(Named_.get(), "🗑 Delete profile")->click();
  EXPECT_EQ(Ask->Log.back().Title, QStringLiteral("Deleted"));
  EXPECT_EQ(Ask->Log.back().Text, QStringLiteral("Profile deleted. A fresh empty profile has been created."));
  // stored still finds a profile here, because the deletion puts a blank one in its place at once.
  EXPECT_EQ(stored().NGOName, QString());
  EXPECT_TRUE(stored().LegalCertificates.isEmpty());
  // The same screen has to show the blank profile without being built again.
  EXPECT_EQ(label_text(*Named_, "ProfileNameLabel"),
            QStringLiteral("Unnamed Organization — click ✏️ Edit on Contact & Identity (the last card)"));
  EXPECT_EQ(body_text(card(*Named_, "Mission")), QStringLiteral("Not set."));
}

}  // namespace
}  // namespace qz

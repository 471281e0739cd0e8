// The card editors under the application's own style sheet and font: every field reads whole at
// the size the dialog opens, captions sit close above their fields, and nothing runs past the
// dialog's edge.
#include "core/config.h"
#include "core/font_manager.h"
#include "core/locale_service.h"
#include "core/stylesheet.h"
#include "repositories/db_location.h"
#include "screens/ngo_profile/dialogs.h"
#include "screens/ngo_profile/dialogs_cards.h"
#include "screens/ngo_profile/ngo_profile_screen.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"
#include "widgets/choice_field.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cstdlib>
#include <memory>
#include <vector>

namespace qz {
namespace {

using ngo_profile_dialogs::CardDialog;

NGOProfile sample_profile() {
  NGOProfile P;
  P.NGOName = QStringLiteral("Lake Victoria Livelihoods Trust");
  P.Tagline = QStringLiteral("Clean water and fair markets for every lakeside village");
  P.EstablishedYear = QStringLiteral("2004");
  P.Address = QStringLiteral("Plot 12, Oginga Odinga Street, Kisumu 40100, Kenya");
  P.Email = QStringLiteral("info@lakelivelihoods.org");
  P.Phone = QStringLiteral("+254 712 345 678");
  P.Website = QStringLiteral("https://lakelivelihoods.org");
  P.RegistrationNumber = QStringLiteral("OP.218/051/2004/0123");
  P.RegistrationDate = QDate(2004, 3, 15);
  P.FocusAreas = {QStringLiteral("Water"), QStringLiteral("Livelihoods")};
  P.TeamMembers = {{.Name = "Grace Achieng", .Role = "Executive Director", .MemberType = "Staff",
                    .Bio = "Twenty years in community water.", .PhotoPath = "/grace.png"},
                   {.Name = "Peter Otieno", .Role = "Board Chair", .MemberType = "Board"}};
  P.LegalCertificates = {{.CertType = "PAN", .Number = "AAATL1234F", .IsPermanent = true},
                         {.CertType = "80G", .Number = "80G/2021/77", .ExpiryDate = QDate(2026, 3, 31)}};
  P.AnnualBudget = QStringLiteral("KES 42,000,000");
  P.FundingHistory = {{.Year = "2023", .Donor = "Lakeside Water Fund", .Amount = "KES 8,000,000", .Theme = "Water"}};
  P.Milestones = {{QStringLiteral("2010"), QStringLiteral("First 40 village water committees")}};
  P.FoundingStory = QStringLiteral("Began with one borehole in Nyakach.");
  P.DarpanId = QStringLiteral("KE/2004/0123");
  return P;
}

class CardDialogFitTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    const QString DbPath = path(QStringLiteral("proposals.db"));
    db_location::set_preferences_db_path_lookup([DbPath] { return DbPath; });
    set_territory(QStringLiteral("KE"));
    Font = QApplication::font();
    qApp->setStyleSheet(stylesheet::app_stylesheet());
    QApplication::setFont(FontManager::create_default_font());
  }
  void TearDown() override {
    qApp->setStyleSheet(QString());
    QApplication::setFont(Font);
    db_location::set_preferences_db_path_lookup(nullptr);
    locale_service::reset_shared_instance();
  }

  static void set_territory(const QString& Territory) {
    locale_service::reset_shared_instance();
    AppConfig Config = AppConfig::load();
    Config.currency_territory = Territory;
    LocaleService::instance().reload(Config);
  }
  static std::unique_ptr<QDialog> open(CardDialog Kind, const NGOProfile& Profile = sample_profile()) {
    auto Dialog = ngo_profile_dialogs::make_card_dialog(Kind, Profile, nullptr);
    Dialog->show();
    QCoreApplication::processEvents();
    return Dialog;
  }
  // A row that wraps on a resize lays its controls out anew on the next rounds of the loop.
  static void settle() {
    for (int Round = 0; Round < 3; ++Round) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QCoreApplication::processEvents();
    }
  }
  // The width a line edit shows its text in, padding and frame taken off.
  static int text_width(QLineEdit* Edit) {
    QStyleOptionFrame Option;
    Option.initFrom(Edit);
    Option.lineWidth = Edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &Option, Edit);
    return Edit->style()->subElementRect(QStyle::SE_LineEditContents, &Option, Edit).width();
  }
  static QWidget* form_page(QDialog& Dialog) { return Dialog.findChild<QScrollArea*>()->widget(); }

  QFont Font;
};

TEST_F(CardDialogFitTest, TeamRowsReadAUsualNameAndRoleAndStayCompact) {
  auto Dialog = open(CardDialog::Team);
  auto& Team = dynamic_cast<TeamDialog&>(*Dialog);
  ASSERT_EQ(Team.size(), QSize(620, 640));
  const QList<TeamMemberRowWidget*> Rows = Team.rows_table->rows_of<TeamMemberRowWidget>();
  ASSERT_EQ(Rows.size(), 2);
  TeamMemberRowWidget* Row = Rows.at(0);
  EXPECT_GE(text_width(Row->name_input), Row->name_input->fontMetrics().horizontalAdvance("Grace Achieng"));
  EXPECT_GE(text_width(Row->role_input), Row->role_input->fontMetrics().horizontalAdvance("Executive Director"));
  EXPECT_GE(Row->bio_input->width(), Row->role_input->width()) << "a bio gets at least a role's room";
  // A bio of some eighty words gets a box of three lines, not one.
  const QWidget* Bio = Row->bio_input;
  EXPECT_GE(Bio->height(), 3 * Bio->fontMetrics().lineSpacing());
  // Each row keeps its natural height (its one-line controls over the bio at most) whatever
  // room the dialog has left.
  EXPECT_LE(Row->height(), Row->name_input->height() + Bio->height() + 12);
  EXPECT_LE(Rows.at(1)->y() - (Row->y() + Row->height()), 12);
  // The camera and its tick are drawn whole inside the 50 px button.
  QStyleOptionButton Option;
  Option.initFrom(Row->photo_button);
  Option.text = Row->photo_button->text();
  EXPECT_EQ(Row->photo_button->text(), QStringLiteral("📷 ✔"));
  EXPECT_EQ(Row->photo_button->width(), 50);
  EXPECT_GE(Row->photo_button->style()->subElementRect(QStyle::SE_PushButtonContents, &Option, Row->photo_button).width(),
            Row->photo_button->fontMetrics().horizontalAdvance(Row->photo_button->text()));

  // A dialog made wide enough puts the whole member on one line again, in its stated order.
  Team.resize(1200, 640);
  settle();
  EXPECT_FALSE(Row->is_wrapped());
  EXPECT_EQ(Row->bio_input->y(), Row->name_input->y()) << "the one-line controls stand at the bio's top";
  EXPECT_GT(Row->bio_input->x(), Row->type_combo->x());
  EXPECT_LT(Row->bio_input->x(), Row->photo_button->x());
  Team.resize(620, 640);
  settle();
  EXPECT_TRUE(Row->is_wrapped());
  EXPECT_GT(Row->bio_input->y(), Row->name_input->y());
}

// The two story boxes of History & Approach share the height the dialog has: no band of empty
// form is left under them, and each shows at least four lines.
TEST_F(CardDialogFitTest, HistoryStoriesTakeTheDialogsSpareHeight) {
  for (const int Height : {640, 900}) {
    auto Dialog = open(CardDialog::HistoryApproach);
    Dialog->resize(560, Height);
    settle();
    auto& History = dynamic_cast<HistoryApproachDialog&>(*Dialog);
    QWidget* Page = form_page(History);
    const QWidget* Last = History.approach_edit;
    const int FormBottom = Last->mapTo(Page, QPoint(0, Last->height())).y();
    EXPECT_LE(Page->height() - FormBottom, 24) << Height;
    for (const QWidget* Story : {static_cast<QWidget*>(History.founding_story_edit), static_cast<QWidget*>(History.approach_edit)}) {
      EXPECT_GE(Story->height(), 4 * Story->fontMetrics().lineSpacing()) << Height;
    }
    EXPECT_LE(std::abs(History.founding_story_edit->height() - History.approach_edit->height()), 2) << Height;
  }
}

// A caption made for a field stands one line high right above it, with no gap the form's spare
// height could open.
TEST_F(CardDialogFitTest, CaptionsSitRightAboveTheirFields) {
  for (const CardDialog Kind : {CardDialog::ContactIdentity, CardDialog::Financials, CardDialog::Geography,
                                CardDialog::HistoryApproach, CardDialog::Recognition, CardDialog::ImpactStories}) {
    auto Dialog = open(Kind);
    const QString Name = ngo_profile_dialogs::dialog_class_name(Kind);
    int Checked = 0;
    for (QWidget* Box : form_page(*Dialog)->findChildren<QWidget*>()) {
      auto* Layout = qobject_cast<QVBoxLayout*>(Box->layout());
      if (Layout == nullptr || Layout->count() != 2 || !Box->isVisible()) continue;
      auto* Caption = qobject_cast<QLabel*>(Layout->itemAt(0)->widget());
      QWidget* Field = Layout->itemAt(1)->widget();
      if (Caption == nullptr || Field == nullptr) continue;
      ++Checked;
      EXPECT_LE(Caption->height(), Caption->sizeHint().height()) << Name.toStdString() << " " << Caption->text().toStdString();
      EXPECT_LE(Field->y() - (Caption->y() + Caption->height()), Layout->spacing() + 1)
          << Name.toStdString() << " " << Caption->text().toStdString();
    }
    EXPECT_GT(Checked, 0) << Name.toStdString();
  }
}

// At the size each editor opens, in either certificate mode and with a long logo name, every
// control lies inside the visible width: nothing is cut at the right and nothing scrolls sideways.
TEST_F(CardDialogFitTest, NothingRunsPastTheRightEdge) {
  NGOProfile LongLogo = sample_profile();
  LongLogo.LogoPath = QStringLiteral("/home/grace/lake-victoria-livelihoods-trust-logo-2024.png");
  struct Case {
    const char* Territory;
    CardDialog Kind;
  };
  for (const Case& C : std::vector<Case>{{"KE", CardDialog::LegalCompliance}, {"IN", CardDialog::LegalCompliance},
                                         {"KE", CardDialog::ContactIdentity}, {"KE", CardDialog::Team},
                                         {"KE", CardDialog::Financials}, {"KE", CardDialog::Geography},
                                         {"KE", CardDialog::CoverPage}, {"KE", CardDialog::Gallery}}) {
    set_territory(QString::fromLatin1(C.Territory));
    auto Dialog = open(C.Kind, LongLogo);
    const std::string Name = ngo_profile_dialogs::dialog_class_name(C.Kind).toStdString() + " " + C.Territory;
    auto* Scroll = Dialog->findChild<QScrollArea*>();
    EXPECT_FALSE(Scroll->horizontalScrollBar()->isVisible()) << Name;
    const int Visible = Scroll->viewport()->width();
    EXPECT_LE(Scroll->widget()->width(), Visible) << Name;
    for (QWidget* Each : Scroll->widget()->findChildren<QWidget*>()) {
      if (!Each->isVisible() || Each->width() == 0) continue;
      const int Right = Each->mapTo(Scroll->viewport(), QPoint(Each->width(), 0)).x();
      EXPECT_LE(Right, Visible) << Name << " " << Each->metaObject()->className() << " "
                                << Each->accessibleName().toStdString();
    }
  }
}

// Certificate rows too narrow for one line move Permanent, the date and the file to a second line
// under a readable number, and the captions of those columns step aside; wide enough, one line.
TEST_F(CardDialogFitTest, CertificateRowsWrapOnlyWhenOneLineDoesNotFit) {
  struct Case {
    const char* Territory;
    int Width;
    bool IsWrapped;
  };
  for (const Case& C : std::vector<Case>{{"KE", 640, true}, {"KE", 1000, false}, {"IN", 1000, false}}) {
    set_territory(QString::fromLatin1(C.Territory));
    auto Dialog = open(CardDialog::LegalCompliance);
    Dialog->resize(C.Width, 640);
    settle();
    auto& Legal = dynamic_cast<LegalComplianceDialog&>(*Dialog);
    ASSERT_FALSE(Legal.rows_.isEmpty());
    for (CertificateRowWidget* Row : Legal.rows_) {
      EXPECT_EQ(Row->is_wrapped(), C.IsWrapped) << C.Territory << " " << C.Width;
      EXPECT_EQ(Row->expiry_date_edit->y() >= Row->number_input->geometry().bottom(), C.IsWrapped) << C.Territory << " " << C.Width;
      EXPECT_GE(Row->number_input->width(), 120) << C.Territory << " " << C.Width;
    }
    for (QLabel* Caption : Legal.findChildren<QLabel*>()) {
      if (Caption->text() == QStringLiteral("Expiry") || Caption->text() == QStringLiteral("File")) {
        EXPECT_EQ(Caption->isVisible(), !C.IsWrapped) << C.Territory << " " << C.Width;
      }
    }
  }
}

// Each editor over the profile screen at the two window sizes users have, kept for review.
TEST_F(CardDialogFitTest, Screenshots) {
  const QString Folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR");
  NGOProfileScreen Screen;
  for (const QSize Size : {QSize(1400, 900), QSize(1920, 1080), QSize(1401, 900)}) {
    // The last round shows the Indian certificate preset.
    if (Size.width() == 1401) set_territory(QStringLiteral("IN"));
    Screen.resize(Size);
    Screen.show();
    QCoreApplication::processEvents();
    for (const CardDialog Kind : {CardDialog::Team, CardDialog::Gallery, CardDialog::FocusSdgs, CardDialog::ContactIdentity, CardDialog::LegalCompliance,
                                  CardDialog::Financials, CardDialog::Geography, CardDialog::HistoryApproach,
                                  CardDialog::Recognition, CardDialog::CoverPage, CardDialog::ImpactStories}) {
      auto Dialog = open(Kind);
      QPixmap Shot = Screen.grab();
      const QPixmap Over = Dialog->grab();
      EXPECT_FALSE(Over.isNull());
      QPainter Painter(&Shot);
      Painter.fillRect(Shot.rect(), QColor(0, 0, 0, 60));
      Painter.drawPixmap((Shot.width() - Over.width()) / 2, (Shot.height() - Over.height()) / 2, Over);
      Painter.end();
      if (!Folder.isEmpty()) {
        Shot.save(QDir(Folder).filePath(ngo_profile_dialogs::dialog_class_name(Kind) + u'_' +
                                        QString::number(Size.width()) + QStringLiteral(".png")));
      }
    }
  }
}

}  // namespace
}  // namespace qz

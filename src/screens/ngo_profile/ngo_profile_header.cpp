// The profile header: identity, completeness ring, missing items, expiring certificates, and
// the preview and delete actions on the whole profile.
#include "screens/ngo_profile/ngo_profile_screen.h"

#include "core/store_failure.h"
#include "core/guarded.h"

#include "core/font_manager.h"
#include "core/qt_connect.h"
#include "screens/ngo_profile/dialogs.h"
#include "screens/ngo_profile/widgets_common.h"
#include "services/ai/ngo_profile_ai.h"
#include "services/profile/completeness.h"
#include "utils/text.h"
#include "widgets/prompter.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace qz {
namespace {

using widgets_common::make_button;
using widgets_common::make_chip_label;

// Rebuilds the header from profile_ on each call and handles the two actions that concern the
// profile as a whole. rebuild_header empties the shared header_layout_, computes completeness
// once, and feeds the result to the ring and the list of missing items. Its buttons lead to a
// preview dialog, which only reads the profile, and to deletion. Deletion asks for the
// organization name, leaves the comparison to the repository, and then loads a new profile into
// profile_ before the screen is refreshed.
QString kit_colour(const char* Key) { return widgets_common::PALETTE().at(QString::fromLatin1(Key)); }
QString colour(const char* Token) { return theme::COLORS().at(QString::fromLatin1(Token)); }
int font_px(const char* Tier) { return font_manager::FONTS().at(QString::fromLatin1(Tier)); }

// The colour fills the first placeholder and the pixel size the second, so the order of the two
// arg calls matters.
QString small_text_sheet(const char* PaletteKey) {
  return QStringLiteral("color:%1; font-size:%2px;").arg(kit_colour(PaletteKey)).arg(font_px("small"));
}

// Used for text that comes from the profile, so that markup typed into a name or tagline is shown
// literally instead of being rendered.
QLabel* plain_label(const QString& Text) {
  auto* Label = new QLabel(Text);
  Label->setTextFormat(Qt::PlainText);
  return Label;
}

}  // namespace

// ---- completeness ring ----

CompletenessRingWidget::CompletenessRingWidget(QWidget* Parent) : QWidget(Parent) { setFixedSize(60, 60); }

// Clamps to 0–100 before storing, so 130 becomes 100 and -5 becomes 0. The paint code relies on
// that range and does no checks of its own. update() only schedules a repaint, so several calls in
// a row can end in one paint.
void CompletenessRingWidget::set_percent(int Percent) {
  percent_ = std::max(0, std::min(100, Percent));
  update();
}

// Draws a full grey track first, then the coloured arc over it, and the number last so that
// nothing covers it. The body runs inside guarded because it is called from Qt's event handling,
// which exceptions must not pass through.
void CompletenessRingWidget::paintEvent(QPaintEvent*) {
  guarded(QStringLiteral("completeness ring: paint"), [&] {
    QPainter Painter(this);
    Painter.setRenderHint(QPainter::Antialiasing);
    // The margin of 5 leaves a 50-pixel square in the 60-pixel widget. The pen is 6 wide and
    // reaches 3 pixels outside that square, so the stroke is not clipped at the edge.
    const QRect Ring = rect().adjusted(5, 5, -5, -5);
    Painter.setPen(QPen(QColor(kit_colour("border")), 6));
    // Qt measures arc angles in sixteenths of a degree, so 5760 is the full circle (360 × 16).
    Painter.drawArc(Ring, 0, 5760);
    QPen Arc(QColor(percent_ >= 60 ? kit_colour("ok") : kit_colour("warn")), 6);
    Arc.setCapStyle(Qt::RoundCap);
    Painter.setPen(Arc);
    // Multiplying before dividing matters in integer arithmetic, as percent_ / 100 alone would be
    // 0 for anything below 100. At 60 percent the span is 3456, which is 216 degrees.
    const int SpanAngle = 5760 * percent_ / 100;
    // The arc starts at 1440, which is 90 degrees or twelve o'clock. Qt counts positive angles
    // anticlockwise, so the negative span makes the ring fill clockwise.
    Painter.drawArc(Ring, 1440, -SpanAngle);
    Painter.setPen(QColor(kit_colour("text")));
    QFont Font = Painter.font();
    Font.setPixelSize(font_px("small"));
    Font.setBold(true);
    Painter.setFont(Font);
    Painter.drawText(rect(), Qt::AlignCenter, QString::number(percent_) + u'%');
  });
}

// ---- header ----

void NGOProfileScreen::rebuild_header() {
  // The layout is reused between calls, so it has to be emptied first; otherwise each refresh
  // would add another header below the old one.
  widgets_common::clear_layout(header_layout_);
  const CompletenessResult Completeness = ngo_profile_completeness::compute_completeness(profile_);

  auto* TopRow = new QHBoxLayout();
  TopRow->addWidget(build_logo_widget());

  auto* InfoColumn = new QVBoxLayout();
  InfoColumn->setSpacing(2);
  auto* NameRow = new QHBoxLayout();
  QLabel* NameLabel = plain_label(
      profile_.NGOName.isEmpty()
          ? QStringLiteral("Unnamed Organization — click ✏️ Edit on Contact & Identity (the last card)")
          : profile_.NGOName);
  NameLabel->setObjectName(QStringLiteral("ProfileNameLabel"));
  NameLabel->setStyleSheet(QStringLiteral("font-size:%1px; font-weight:700;").arg(font_px("large")));
  // A long name (or the placeholder) wraps instead of widening the page past the window.
  NameLabel->setWordWrap(true);
  NameRow->addWidget(NameLabel);
  QLabel* TypeChip = make_chip_label(profile_.RegistrationType, QStringLiteral("on"));
  TypeChip->setTextFormat(Qt::PlainText);
  NameRow->addWidget(TypeChip);
  NameRow->addStretch(1);
  InfoColumn->addLayout(NameRow);

  QStringList MetaBits;
  if (!profile_.Tagline.isEmpty()) MetaBits << u'"' + profile_.Tagline + u'"';
  if (!profile_.EstablishedYear.isEmpty()) MetaBits << QStringLiteral("Est. ") + profile_.EstablishedYear;
  // Districts take priority, and the state appears only when there are none, so the two are never
  // shown together here.
  QString Location = profile_.Districts.join(u", ");
  if (Location.isEmpty()) Location = profile_.State;
  if (!Location.isEmpty()) MetaBits << Location;
  // Added without a condition, so the line has content even for an empty profile.
  MetaBits << text::count_of(profile_.ProposalsGeneratedCount, QStringLiteral("proposal")) +
              QStringLiteral(" generated from this profile");
  QLabel* MetaLabel = plain_label(MetaBits.join(QStringLiteral(" · ")));
  MetaLabel->setObjectName(QStringLiteral("ProfileMetaLabel"));
  MetaLabel->setStyleSheet(small_text_sheet("muted"));
  MetaLabel->setWordWrap(true);
  InfoColumn->addWidget(MetaLabel);
  // The stretch factor gives spare width to the name and details, while the logo, ring and preview
  // button keep to the size they need.
  TopRow->addLayout(InfoColumn, 1);

  auto* RingColumn = new QVBoxLayout();
  auto* RingRow = new QHBoxLayout();
  auto* Ring = new CompletenessRingWidget();
  Ring->set_percent(Completeness.Percent);
  RingRow->addWidget(Ring);
  auto* MissingColumn = new QVBoxLayout();
  QLabel* MissingTitle = plain_label(QStringLiteral("Profile completeness"));
  MissingTitle->setStyleSheet(small_text_sheet("muted"));
  MissingColumn->addWidget(MissingTitle);
  if (!Completeness.MissingItems.isEmpty()) {
    // With five missing items, the first three are named and "+2 more" follows; with exactly
    // three, nothing is added.
    QString MissingText = QStringLiteral("Missing: ") + Completeness.MissingItems.mid(0, 3).join(u", ");
    if (Completeness.MissingItems.size() > 3) {
      MissingText += QStringLiteral(" +%1 more").arg(Completeness.MissingItems.size() - 3);
    }
    QLabel* MissingLabel = plain_label(MissingText);
    MissingLabel->setObjectName(QStringLiteral("ProfileMissingLabel"));
    MissingLabel->setStyleSheet(small_text_sheet("warn"));
    MissingLabel->setWordWrap(true);
    // Together with word wrap, the limit makes long item names grow downwards instead of taking
    // width from the name column.
    MissingLabel->setMaximumWidth(150);
    MissingColumn->addWidget(MissingLabel);
  }
  RingRow->addLayout(MissingColumn);
  RingColumn->addLayout(RingRow);
  TopRow->addLayout(RingColumn);

  QPushButton* PreviewButton = make_button(QStringLiteral("👁 Preview as proposal section"), QStringLiteral("secondary"));
  qz::connect(PreviewButton, &QPushButton::clicked, this, [this] { on_preview_clicked(); });
  TopRow->addWidget(PreviewButton);
  header_layout_->addLayout(TopRow);

  // Uses the same day limit and the same today() as the legal card, so both judge expiry by the
  // same rule. The certificate pointers are read straight away and not kept, which matters because
  // profile_ can be replaced later.
  const QList<const LegalCertificate*> Expiring = ngo_profile_completeness::expiring_certificates(
      profile_, ngo_profile_dialogs::EXPIRY_WARNING_DAYS, ngo_profile_dialogs::today());
  if (!Expiring.isEmpty()) {
    QStringList Names;
    for (const LegalCertificate* Certificate : Expiring) Names << Certificate->CertType;
    QLabel* WarningLabel =
        plain_label(QStringLiteral("⚠ Expiring soon: ") + Names.join(u", ") + QStringLiteral(" — see Legal & Compliance"));
    WarningLabel->setObjectName(QStringLiteral("ProfileExpiryLabel"));
    WarningLabel->setStyleSheet(small_text_sheet("warn"));
    header_layout_->addWidget(WarningLabel);
  }

  auto* BottomRow = new QHBoxLayout();
  BottomRow->addStretch(1);
  QPushButton* DeleteButton = make_button(QStringLiteral("🗑 Delete profile"), QStringLiteral("danger"));
  qz::connect(DeleteButton, &QPushButton::clicked, this, [this] { on_delete_profile_clicked(); });
  BottomRow->addWidget(DeleteButton);
  header_layout_->addLayout(BottomRow);
}

// Returns the logo if the path is set and the image loads, and a placeholder otherwise. A file
// that was moved or cannot be read therefore ends up the same way as having no logo.
QWidget* NGOProfileScreen::build_logo_widget() {
  auto* LogoLabel = new QLabel();
  LogoLabel->setObjectName(QStringLiteral("ProfileLogoLabel"));
  LogoLabel->setFixedSize(54, 54);
  LogoLabel->setAlignment(Qt::AlignCenter);
  if (!profile_.LogoPath.isEmpty()) {
    const QPixmap Pixmap(profile_.LogoPath);
    if (!Pixmap.isNull()) {
      // Expanding fills the square and keeps the proportions: a 200×100 image becomes 108×54, and
      // the fixed-size, centred label cuts off the sides.
      LogoLabel->setPixmap(Pixmap.scaled(54, 54, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
      LogoLabel->setStyleSheet(QStringLiteral("border-radius:8px;"));
      return LogoLabel;
    }
  }
  LogoLabel->setText(QStringLiteral("🌱"));
  LogoLabel->setStyleSheet(QStringLiteral("background:qlineargradient(x1:0,y1:0,x2:1,y2:1, stop:0 %1, stop:1 %2); "
                                          "color:%3; border-radius:8px; font-size:%4px;")
                               .arg(colour("success"), colour("success_soft"), colour("on_accent"))
                               .arg(font_manager::ICON_SIZES().at(QStringLiteral("small"))));
  return LogoLabel;
}

// ---- preview and deletion ----

void NGOProfileScreen::on_preview_clicked() {
  // Composed once, so the preview and the formatted copy are the same HTML.
  const QString SectionHtml = ngo_profile_ai::compose_about_the_organization_html(profile_);
  // The dialog lives on the stack for the length of the modal call. Widgets placed in its layout
  // become its children and are destroyed with it.
  QDialog Dialog(this);
  Dialog.setObjectName(QStringLiteral("ProfilePreviewDialog"));
  Dialog.setWindowTitle(QStringLiteral("Preview: About the Organization"));
  Dialog.resize(760, 640);
  auto* Layout = new QVBoxLayout(&Dialog);
  Layout->setContentsMargins(16, 16, 16, 12);
  auto* Browser = new QTextBrowser(&Dialog);
  Browser->setAccessibleName(QStringLiteral("About the Organization"));
  // Keeps a click on a link in the profile text from launching an external browser.
  Browser->setOpenExternalLinks(false);
  Browser->document()->setDocumentMargin(28);
  Browser->setStyleSheet(
      QStringLiteral("QTextBrowser{background:white; border:1px solid %1; border-radius:6px;}").arg(kit_colour("border")));
  Browser->setHtml(SectionHtml);
  Layout->addWidget(Browser);

  QPushButton* CopyButton = make_button(QStringLiteral("📋 Copy formatted"), QStringLiteral("secondary"));
  CopyButton->setToolTip(QStringLiteral("Copies with formatting — paste into Word, Google Docs or the Proposal Maker"));
  qz::connect(CopyButton, &QPushButton::clicked, &Dialog, [this, CopyButton, SectionHtml] {
    // Offers both formats so that the receiving program can choose: rich editors take the HTML,
    // plain text fields take the text. The clipboard takes ownership of Data, so it must not be
    // deleted here.
    auto* Data = new QMimeData();
    Data->setHtml(SectionHtml);
    Data->setText(ngo_profile_ai::compose_about_the_organization(profile_));
    QGuiApplication::clipboard()->setMimeData(Data);
    CopyButton->setText(QStringLiteral("✔ Copied"));
  });
  QPushButton* CloseButton = make_button(QStringLiteral("Close"), QStringLiteral("primary"));
  qz::connect(CloseButton, &QPushButton::clicked, &Dialog, [&Dialog] { Dialog.accept(); });
  auto* Row = new QHBoxLayout();
  Row->addWidget(CopyButton);
  Row->addStretch(1);
  Row->addWidget(CloseButton);
  Layout->addLayout(Row);
  // The result is ignored because closing the preview has no consequence, whichever way it is
  // done.
  prompter::current().exec_dialog(Dialog);
}

// Deletes in stages: confirm, delete in the repository, load a replacement, redraw. Each stage
// returns early on failure, so the closing message appears only after all of them have succeeded.
void NGOProfileScreen::on_delete_profile_clicked() {
  // Without a name there is nothing the user could type to confirm, so the dialog is not opened. A
  // name made up of spaces is treated the same way.
  if (text::strip(profile_.NGOName).isEmpty()) {
    prompter::current().information(this, QStringLiteral("Nothing to Delete"), QStringLiteral("This profile is still empty."));
    return;
  }
  QDialog Dialog(this);
  Dialog.setObjectName(QStringLiteral("ProfileDeleteDialog"));
  Dialog.setWindowTitle(QStringLiteral("Delete Profile"));
  auto* Layout = new QVBoxLayout(&Dialog);
  auto* Warning = new QLabel(QStringLiteral("This permanently deletes ALL data for \"") + profile_.NGOName +
                                 QStringLiteral("\" (certificates, team, financials, gallery, everything).\n\n"
                                                "Type the organization name to confirm: ") +
                                 profile_.NGOName,
                             &Dialog);
  // Plain text matters here because the user has to retype the name: markup characters in it must
  // be visible, not rendered. The line breaks in the message also rely on it.
  Warning->setTextFormat(Qt::PlainText);
  Warning->setWordWrap(true);
  Layout->addWidget(Warning);
  auto* NameEdit = new QLineEdit(&Dialog);
  Layout->addWidget(NameEdit);
  auto* Row = new QHBoxLayout();
  Row->addStretch(1);
  QPushButton* CancelButton = make_button(QStringLiteral("✖ Cancel"), QStringLiteral("ghost"));
  qz::connect(CancelButton, &QPushButton::clicked, &Dialog, [&Dialog] { Dialog.reject(); });
  QPushButton* DeleteButton = make_button(QStringLiteral("🗑 Delete Permanently"), QStringLiteral("danger"));
  // Accepting does not check the typed name; that happens in the repository call after the dialog
  // closes.
  qz::connect(DeleteButton, &QPushButton::clicked, &Dialog, [&Dialog] { Dialog.accept(); });
  Row->addWidget(CancelButton);
  Row->addWidget(DeleteButton);
  Layout->addLayout(Row);
  if (prompter::current().exec_dialog(Dialog) != QDialog::Accepted) return;

  bool IsDeleted = false;
  try {
    // NameEdit can still be read after the dialog has closed, because Dialog is a local object and
    // lives until the method returns. The text is passed on exactly as typed.
    IsDeleted = store_failure::briefly([&] { return repository_.delete_(organization_id_, NameEdit->text()); });
  } catch (const OrganizationNameMismatchError& Mismatch) {
    prompter::current().warning(this, QStringLiteral("Name Doesn't Match"), Mismatch.message());
    return;
  } catch (const std::exception& Error) {
    show_store_failure(QStringLiteral("deleted"), Error);
    return;
  }
  if (!IsDeleted) return;
  try {
    // profile_ still holds the deleted data at this point, so it must be replaced before refresh()
    // redraws from it. A failure here is reported as a loading problem, since the deletion itself
    // has already gone through.
    profile_ = store_failure::briefly([&] { return repository_.get_or_create(organization_id_); });
  } catch (const std::exception& Error) {
    show_store_failure(QStringLiteral("loaded"), Error);
    return;
  }
  refresh();
  prompter::current().information(this, QStringLiteral("Deleted"),
                                  QStringLiteral("Profile deleted. A fresh empty profile has been created."));
}

}  // namespace qz

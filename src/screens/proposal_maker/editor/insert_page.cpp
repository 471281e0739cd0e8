/*
 * Builds the ready-made pages as strings of rich-text HTML and asks, through a small dialog, where
 * one should go. Each builder opens its fragment with page_break() and reads only its arguments,
 * apart from the cover's date and the picture files on disk. Text from the profile passes through
 * text_of() and pictures through image_tag(), so a new field should take one of those two ways
 * into the markup. Nothing here touches a document: SheetControls::on_insert_page picks the
 * builder by the key from PAGE_TYPES(), runs InsertPositionDialog and inserts the result. The
 * "index_toc" page has no builder here, as its list comes from the document's headings and is put
 * together there.
 */
#include "screens/proposal_maker/editor/insert_page.h"

#include <algorithm>

#include <QButtonGroup>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QFileInfo>
#include <QUrl>

#include "models/ngo_profile.h"
#include "utils/dates.h"
#include "core/qt_connect.h"
#include "utils/html.h"

namespace qz::insert_page {

namespace {

QString page_break() { return QString::fromLatin1(PAGE_BREAK_HTML); }

// Profile texts are the writer's own words: escaped, so "A & B" or a "<" reads as typed.
QString text_of(const QString& Value) { return html::escape(Value); }

// What follows the last "/" or "\\": a Windows path names its file on every system.
QString file_name_of(const QString& Path) {
  // lastIndexOf gives -1 for a separator that is absent, so the larger index is the last separator
  // of either kind. In "C:\docs/pan.pdf" they stand at 2 and 7, and the name starts at 8; with
  // neither, the cut is -1 and the whole text is the name.
  const qsizetype Cut = std::max(Path.lastIndexOf(QLatin1Char('/')), Path.lastIndexOf(QLatin1Char('\\')));
  return Path.mid(Cut + 1);
}

}  // namespace

const std::vector<PageType>& PAGE_TYPES() {
  // Made on the first call and kept for the life of the program, so callers may hold references to
  // its entries. The keys are matched letter for letter in SheetControls::on_insert_page; a key
  // added here needs a branch there, or choosing its entry inserts nothing.
  static const std::vector<PageType> Types{
      {QStringLiteral("ngo_cover"), QStringLiteral("🏢 Cover page"),
       QStringLiteral("Pre-filled: organization name, logo & photo from Profile — always page 1")},
      {QStringLiteral("gallery"), QStringLiteral("🖼 Gallery page"),
       QStringLiteral("Pre-filled: past project photos from Success Stories")},
      {QStringLiteral("blank"), QStringLiteral("Blank page"), QString()},
      {QStringLiteral("index_toc"), QStringLiteral("Index / TOC page"), QStringLiteral("Auto-built from section headings")},
      {QStringLiteral("section_break"), QStringLiteral("Section break page"), QString()},
      {QStringLiteral("annexure"), QStringLiteral("Annexure page"), QStringLiteral("Auto-attaches certificates from Profile")},
  };
  return Types;
}

QString image_tag(const QString& FilePath, int MaxWidthPx) {
  // An empty answer lets the builders append the result unchecked: a picture that has been moved
  // or deleted is left out.
  if (FilePath.isEmpty() || !QFileInfo::exists(FilePath)) return {};
  const QFileInfo Info(FilePath);
  // canonicalFilePath resolves links and ".." but is empty for a file that no longer exists, so
  // one that vanishes after the check above still gets its absolute path.
  const QString Resolved = Info.canonicalFilePath();
  const QString Absolute = Resolved.isEmpty() ? Info.absoluteFilePath() : Resolved;
  // Full encoding turns the space of "my logo.png" into "%20" but leaves an "&" of the path as it
  // is, which is why the address is still escaped for the attribute.
  const QString Uri = QUrl::fromLocalFile(Absolute).toString(QUrl::FullyEncoded);
  return QStringLiteral("<img src=\"") + html::escape(Uri) + QStringLiteral("\" width=\"") +
         QString::number(MaxWidthPx) + QStringLiteral("\">");
}

// The order of the blocks is their order on the page, from the photo down to the registration
// number. Each block needs its switch in the configuration, and all but the name and the date also
// need a value, so an empty field leaves no blank line.
QString build_ngo_cover_page_html(const NGOProfile& Profile, const QString& ProposalTitle, const QString& DonorName) {
  const CoverPageConfig& Config = Profile.CoverPage;
  QString Html = page_break() + QStringLiteral("<div style=\"text-align:center;\">");
  if (Config.ShowCoverPhoto && !Config.CoverPhotoPath.isEmpty()) Html += image_tag(Config.CoverPhotoPath, 480);
  if (Config.ShowLogo && !Profile.LogoPath.isEmpty()) Html += image_tag(Profile.LogoPath, 100);
  // A nameless profile still gets the line, with a placeholder the writer can type over.
  if (Config.ShowNgoName)
    Html += QStringLiteral("<p style=\"margin-top:12px;\"><span style=\"font-size:24pt; font-weight:700;\">") +
            (Profile.NGOName.isEmpty() ? QStringLiteral("Organization Name") : text_of(Profile.NGOName)) +
            QStringLiteral("</span></p>");
  if (Config.ShowTagline && !Profile.Tagline.isEmpty())
    Html += QStringLiteral("<p><i>") + text_of(Profile.Tagline) + QStringLiteral("</i></p>");
  if (Config.ShowProposalTitle && !ProposalTitle.isEmpty())
    Html += QStringLiteral("<p style=\"margin-top:10px;\"><span style=\"font-size:16pt; font-weight:700;\">") +
            text_of(ProposalTitle) + QStringLiteral("</span></p>");
  if (Config.ShowDonorName && !DonorName.isEmpty())
    Html += QStringLiteral("<p>submitted to ") + text_of(DonorName) + QStringLiteral("</p>");
  // The date is written as plain text when the page is built, so it stays at that day when the
  // proposal is opened later.
  if (Config.ShowDate)
    Html += QStringLiteral("<p>") + dates::strftime(QDate::currentDate(), QStringLiteral("%d %B %Y")) +
            QStringLiteral("</p>");
  if (Config.ShowRegistrationNumber && !Profile.RegistrationNumber.isEmpty())
    Html += QStringLiteral("<p>Reg. No. ") + text_of(Profile.RegistrationNumber) + QStringLiteral("</p>");
  // The centred block is closed before the second break, which keeps the text after the cover off
  // its page.
  return Html + QStringLiteral("</div>") + page_break();
}

QString build_gallery_page_html(const NGOProfile& Profile) {
  QList<GalleryPhoto> Photos;
  for (const GalleryPhoto& Photo : Profile.GalleryPhotos)
    if (Photo.IsGalleryPageEligible) Photos << Photo;
  // When no photo is marked for the gallery, all are taken: two marked out of five give two, none
  // marked out of five give five. The note below therefore appears only when the profile has no
  // photos whatsoever.
  if (Photos.isEmpty()) Photos = Profile.GalleryPhotos;
  QString Html = page_break() + QStringLiteral("<h2>Gallery</h2>");
  if (Photos.isEmpty()) Html += QStringLiteral("<p><i>No gallery photos in Profile yet.</i></p>");
  for (const GalleryPhoto& Photo : Photos) {
    Html += QStringLiteral("<div style=\"display:inline-block; margin:6px; text-align:center;\">");
    // A photo whose file is gone still keeps its block and its caption.
    if (!Photo.FilePath.isEmpty()) Html += image_tag(Photo.FilePath, 200);
    if (!Photo.Caption.isEmpty()) Html += QStringLiteral("<br><small>") + text_of(Photo.Caption) + QStringLiteral("</small>");
    Html += QStringLiteral("</div>");
  }
  return Html + page_break();
}

QString build_blank_page_html() { return page_break() + QStringLiteral("<p></p>"); }

QString build_section_break_html() { return page_break(); }

QString build_annexure_page_html(const NGOProfile& Profile) {
  QString Html = page_break() + QStringLiteral("<h2>Annexures</h2>");
  // The rows are gathered apart from the heading, so that their being empty can decide on the note
  // further down.
  QString Rows;
  for (const LegalCertificate& Certificate : Profile.LegalCertificates) {
    // A certificate recorded without a file is skipped; if that holds for each of them, the page
    // reads as it does for a profile without certificates.
    if (Certificate.FilePath.isEmpty()) continue;
    Rows += QStringLiteral("<p>📎 ") + text_of(Certificate.CertType) + QStringLiteral(" — ") +
            text_of(file_name_of(Certificate.FilePath)) + QStringLiteral("</p>");
  }
  if (Rows.isEmpty())
    Rows = QStringLiteral("<p><i>No certificate files on record in Profile → Legal &amp; Compliance yet.</i></p>");
  return Html + Rows;
}

InsertPositionDialog::InsertPositionDialog(const QStringList& SectionNames, QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Insert Position"));
  auto* Layout = new QVBoxLayout(this);
  at_cursor_radio = new QRadioButton(QStringLiteral("At cursor"), this);
  before_section_radio = new QRadioButton(QStringLiteral("Before section:"), this);
  end_of_document_radio = new QRadioButton(QStringLiteral("End of document"), this);
  group_ = new QButtonGroup(this);
  group_->setExclusive(true);
  for (QRadioButton* Radio : {at_cursor_radio, before_section_radio, end_of_document_radio}) {
    group_->addButton(Radio);
    Layout->addWidget(Radio);
  }
  at_cursor_radio->setChecked(true);
  section_combo = new QComboBox(this);
  // Filling the empty list makes its first name current, so selected_section() has an answer even
  // if the writer never opens the list.
  section_combo->addItems(SectionNames);
  section_combo->setEnabled(!SectionNames.isEmpty());
  // With no sections this choice cannot be clicked, so the dialog does not answer "before_section"
  // with an empty name.
  before_section_radio->setEnabled(!SectionNames.isEmpty());
  Layout->addWidget(section_combo);
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  qz::connect(Buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
  qz::connect(Buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
  Layout->addWidget(Buttons);
}

QString InsertPositionDialog::selected_mode() const {
  if (before_section_radio->isChecked()) return QString::fromLatin1(INSERT_MODE_BEFORE_SECTION);
  if (end_of_document_radio->isChecked()) return QString::fromLatin1(INSERT_MODE_END);
  // The caret is what remains when neither other button is checked, matching the button checked at
  // the start.
  return QString::fromLatin1(INSERT_MODE_CURSOR);
}

QString InsertPositionDialog::selected_section() const { return section_combo->currentText(); }

}  // namespace qz::insert_page

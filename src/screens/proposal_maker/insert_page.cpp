/*
 * Turns an organization's profile into HTML strings for the pages a writer can insert into a
 * proposal: cover, gallery, blank, section break and annexure. Each builder starts with the page
 * break and returns its string without touching a document, so placing the result is up to the
 * caller. Only the cover and the gallery also end with a break; after the others, whatever follows
 * continues on the inserted page. Profile texts pass through text_of and pictures through
 * image_tag, which keeps the assembled markup well formed.
 */
#include "screens/proposal_maker/insert_page.h"

#include <QDate>
#include <QFileInfo>
#include <QUrl>

#include "models/ngo_profile.h"
#include "utils/dates.h"
#include "utils/html.h"

namespace qz::insert_page {

namespace {

QString page_break() { return QString::fromLatin1(PAGE_BREAK_HTML); }

// Profile texts are the writer's own words: escaped, so "A & B" or a "<" reads as typed.
QString text_of(const QString& Value) { return html::escape(Value); }

}  // namespace

const std::vector<PageType>& PAGE_TYPES() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // for callers that hold it.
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

// Returns an empty string for an empty path or a file that is gone, so callers can append the
// result unchecked and a moved picture leaves no broken image.
QString image_tag(const QString& FilePath, int MaxWidthPx) {
  if (FilePath.isEmpty() || !QFileInfo::exists(FilePath)) return {};
  const QFileInfo Info(FilePath);
  const QString Resolved = Info.canonicalFilePath();
  // canonicalFilePath resolves symbolic links but gives an empty string when the file cannot be
  // found, as when it vanishes after the check above; the absolute path then stands in.
  const QString Absolute = Resolved.isEmpty() ? Info.absoluteFilePath() : Resolved;
  const QString Uri = QString::fromUtf8(QUrl::fromLocalFile(Absolute).toEncoded());
  // URL encoding leaves an "&" in a file name as it is, so the address is still escaped for the
  // attribute.
  return QStringLiteral("<img src=\"") + html::escape(Uri) + QStringLiteral("\" width=\"") +
         QString::number(MaxWidthPx) + QStringLiteral("\">");
}

QString build_ngo_cover_page_html(const NGOProfile& Profile, const QString& ProposalTitle, const QString& DonorName) {
  const CoverPageConfig& Config = Profile.CoverPage;
  QString Html = page_break() + QStringLiteral("<div style=\"text-align:center;\">");
  if (Config.ShowCoverPhoto && !Config.CoverPhotoPath.isEmpty()) Html += image_tag(Config.CoverPhotoPath, 480);
  if (Config.ShowLogo && !Profile.LogoPath.isEmpty()) Html += image_tag(Profile.LogoPath, 100);
  // The name is the one text with a placeholder: switched on but empty, it shows "Organization
  // Name", while the other empty fields drop their whole line.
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
  // The date is written as plain text when the page is built, so it does not move on later.
  if (Config.ShowDate)
    Html += QStringLiteral("<p>") + dates::strftime(QDate::currentDate(), QStringLiteral("%d %B %Y")) +
            QStringLiteral("</p>");
  if (Config.ShowRegistrationNumber && !Profile.RegistrationNumber.isEmpty())
    Html += QStringLiteral("<p>Reg. No. ") + text_of(Profile.RegistrationNumber) + QStringLiteral("</p>");
  return Html + QStringLiteral("</div>") + page_break();
}

QString build_gallery_page_html(const NGOProfile& Profile) {
  QList<GalleryPhoto> Photos;
  for (const GalleryPhoto& Photo : Profile.GalleryPhotos)
    if (Photo.IsGalleryPageEligible) Photos << Photo;
  // With no photo marked eligible, the page shows them all: of five photos, two marked gives two,
  // none marked gives five.
  if (Photos.isEmpty()) Photos = Profile.GalleryPhotos;
  QString Html = page_break() + QStringLiteral("<h2>Gallery</h2>");
  if (Photos.isEmpty()) Html += QStringLiteral("<p><i>No gallery photos in Profile yet.</i></p>");
  for (const GalleryPhoto& Photo : Photos) {
    Html += QStringLiteral("<div style=\"display:inline-block; margin:6px; text-align:center;\">");
    // A photo whose file is gone still gets its box, with the caption alone.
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
  QString Rows;
  for (const LegalCertificate& Certificate : Profile.LegalCertificates) {
    if (Certificate.FilePath.isEmpty()) continue;
    Rows += QStringLiteral("<p>📎 ") + text_of(Certificate.CertType) + QStringLiteral(" — ") +
            text_of(QFileInfo(Certificate.FilePath).fileName()) + QStringLiteral("</p>");
  }
  // Tests the rows, not the certificate list, so a profile whose certificates all lack a file path
  // gets this note too.
  if (Rows.isEmpty())
    Rows = QStringLiteral("<p><i>No certificate files on record in Profile → Legal &amp; Compliance yet.</i></p>");
  return Html + Rows;
}

}  // namespace qz::insert_page

// The gallery editor: photos added by the picker or dropped on the window, each row with a
// thumbnail, a caption, a project tag and the gallery-page switch.

#include "core/guarded.h"
#include "core/qt_connect.h"
#include "screens/ngo_profile/dialogs_cards.h"
#include "screens/ngo_profile/widgets_common.h"
#include "utils/record_json.h"
#include "widgets/file_dialog_folder.h"
#include "widgets/prompter.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

namespace qz {

using namespace ngo_profile_dialogs;
using namespace ngo_profile_dialogs::detail;

// The file path has no input of its own: it is held in FilePath, drives the thumbnail and comes
// back through to_model as it was given. The thumbnail is drawn last because it needs both the
// path and the label.
GalleryPhotoRowWidget::GalleryPhotoRowWidget(const GalleryPhoto& Photo, QWidget* Parent)
    : QWidget(Parent), FilePath(Photo.FilePath) {
  auto* Layout = new QHBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  thumbnail_label = new QLabel();
  thumbnail_label->setFixedSize(44, 44);
  thumbnail_label->setAlignment(Qt::AlignCenter);
  thumbnail_label->setStyleSheet(QStringLiteral("background-color:") + palette_colour("border") +
                                 QStringLiteral("; border-radius:4px;"));
  caption_input = line_edit(Photo.Caption, QStringLiteral("Caption"));
  project_tag_input = line_edit(Photo.ProjectTag, QStringLiteral("Project tag"));
  eligible_checkbox = new QCheckBox(QStringLiteral("Gallery-page eligible"));
  eligible_checkbox->setChecked(Photo.IsGalleryPageEligible);
  Layout->addWidget(thumbnail_label);
  // The caption and the project tag share the width the other controls leave, two parts to one.
  Layout->addWidget(caption_input, 2);
  Layout->addWidget(project_tag_input, 1);
  Layout->addWidget(eligible_checkbox);
  refresh_thumbnail();
}

// An empty path and a file that cannot be loaded as a picture both end at the placeholder glyph,
// so a photo moved or deleted on disk still gets a row.
void GalleryPhotoRowWidget::refresh_thumbnail() {
  if (!FilePath.isEmpty()) {
    const QPixmap Picture(FilePath);
    if (!Picture.isNull()) {
      // Scaled to cover the square, not to fit inside it: an 800 by 600 picture becomes about 58
      // by 44, and the centred label cuts off the overhang at the sides.
      thumbnail_label->setPixmap(
          Picture.scaled(44, 44, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
      return;
    }
  }
  thumbnail_label->setText(QStringLiteral("🖼"));
}

// The values are matched to the fields of GalleryPhoto by position. Caption and tag are both text,
// so swapping them would still compile.
GalleryPhoto GalleryPhotoRowWidget::to_model() const {
  return {FilePath, strip(caption_input->text()), strip(project_tag_input->text()), eligible_checkbox->isChecked()};
}

// Entries must be lower case and start with the dot, because is_supported compares them with the
// end of a lower-cased path.
const QStringList& GalleryDialog::SUPPORTED_EXTENSIONS() {
  static const QStringList Extensions = {QStringLiteral(".png"), QStringLiteral(".jpg"), QStringLiteral(".jpeg")};
  return Extensions;
}

// The file picker and drag and drop both lead to add_photo. Photos already in the profile become
// rows directly, so a stored photo with another extension keeps its row and is saved again.
GalleryDialog::GalleryDialog(const NGOProfile& Profile, QWidget* Parent)
    : BaseCardDialog(QStringLiteral("🖼 Edit: Gallery"), QStringLiteral("feeds Insert Page → Gallery in Proposal Maker"),
                     Parent) {
  setMinimumWidth(560);
  // Without this, Qt delivers no drag or drop events to the dialog.
  setAcceptDrops(true);
  photos_table = new DynamicRowsTable();
  for (const GalleryPhoto& Photo : Profile.GalleryPhotos) photos_table->add_row(new GalleryPhotoRowWidget(Photo));
  form_layout->addWidget(photos_table);
  add_photos_button = widgets_common::make_button(QStringLiteral("＋ Add photos… (or drag & drop onto this window)"),
                                                  QStringLiteral("ghost"));
  qz::connect(add_photos_button, &QPushButton::clicked, this, [this] { on_add_photos_clicked(); },
              QStringLiteral("GalleryDialog.add_photos"));
  form_layout->addWidget(add_photos_button);
}

// Judges by the name alone: "Site.JPG" passes, "photo.jpeg.txt" and an empty path do not. The file
// is not opened.
bool GalleryDialog::is_supported(const QString& FilePath) {
  const QString Lower = FilePath.toLower();
  for (const QString& Ending : SUPPORTED_EXTENSIONS()) {
    if (Lower.endsWith(Ending)) return true;
  }
  return false;
}

// Leaves out an unsupported file without a message; callers that want to report it have to test
// first. Paths are not compared with the existing rows, so adding one photo twice gives two rows.
void GalleryDialog::add_photo(const QString& FilePath) {
  if (!is_supported(FilePath)) return;
  photos_table->add_row(new GalleryPhotoRowWidget(GalleryPhoto{.FilePath = FilePath}));
}

void GalleryDialog::on_add_photos_clicked() {
  // The dialog may be destroyed while the file picker is open. The guarded pointer is then null
  // and the method returns before touching the table.
  const QPointer<GalleryDialog> Self(this);
  const QStringList Chosen = file_dialog_folder::get_open_file_names(this, QStringLiteral("Select Photos"),
                                                                     QString::fromLatin1(IMAGE_FILE_FILTER));
  if (!Self) return;
  for (const QString& Path : Chosen) add_photo(Path);
}

// Accepts any drag that carries URLs, whatever their type; extensions are checked on the drop. A
// drag not accepted here would bring no dropEvent.
void GalleryDialog::dragEnterEvent(QDragEnterEvent* Event) {
  guarded(QStringLiteral("GalleryDialog.dragEnterEvent"), [&] {
    if (Event->mimeData()->hasUrls()) Event->acceptProposedAction();
  });
}

void GalleryDialog::dropEvent(QDropEvent* Event) {
  guarded(QStringLiteral("GalleryDialog.dropEvent"), [&] {
    int Skipped = 0;
    for (const QUrl& Url : Event->mimeData()->urls()) {
      // A URL that is not a local file, such as a picture dragged from a web page, gives an empty
      // path and is counted as skipped.
      const QString Path = Url.toLocalFile();
      // Tested here as well as in add_photo, which returns nothing and so could not tell the loop
      // what to count.
      if (is_supported(Path)) add_photo(Path);
      else ++Skipped;
    }
    // One message after the loop covers the whole drop: two photos and a PDF add two rows and
    // report one skipped file.
    if (Skipped > 0) {
      prompter::current().information(this, QStringLiteral("Unsupported Files"),
                                      QStringLiteral("Skipped ") + QString::number(Skipped) +
                                          QStringLiteral(" file(s) — only PNG/JPG images are supported."));
    }
  });
}

// Rows are read in table order and none is filtered out, so a photo without a caption or tag is
// kept.
json_text::Json GalleryDialog::get_values() const {
  QList<GalleryPhoto> Photos;
  for (const GalleryPhotoRowWidget* Row : photos_table->rows_of<GalleryPhotoRowWidget>()) Photos << Row->to_model();
  json_text::Json Values = json_text::Json::object();
  Values["GalleryPhotos"] = record_json::to_json_safe(Photos);
  return Values;
}

}  // namespace qz

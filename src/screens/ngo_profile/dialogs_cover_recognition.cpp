// The cover page editor, with its live miniature and full preview, and the recognition editor.

#include "widgets/file_dialog_folder.h"
#include "widgets/font_manager_widgets.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "screens/ngo_profile/dialogs_cards.h"
#include "screens/ngo_profile/widgets_common.h"
#include "screens/proposal_maker/editor/insert_page.h"
#include "utils/record_json.h"
#include "widgets/chip_field.h"
#include "widgets/choice_field.h"
#include "widgets/prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qz {

using namespace ngo_profile_dialogs;
using namespace ngo_profile_dialogs::detail;

namespace {
// Edits which elements the proposal cover shows, its layout and its photo, and in a second dialog
// the organisation's Darpan ID, accreditations, awards and partnerships. One table of elements
// drives the cover editor: the constructor makes a checkbox per entry, and
// current_cover_page_config() walks the same table to read them back. Checkbox changes reach the
// miniature through refresh_preview(), while the full preview renders a copy of the profile
// holding the current choices. The chosen photo is kept in CoverPhotoPath, set either from a file
// or from the gallery list. The recognition editor is a plain form, filled once and read back by
// get_values().
struct ElementSpec {
  // Also the key under which element_checkbox() finds the box, so it must match the names
  // refresh_preview() asks for.
  const char* Field;
  const char* Text;
  // A pointer to member lets one entry both read its flag from the stored configuration and write
  // it into a new one.
  bool CoverPageConfig::*Member;
};
// Built on the first call and shared afterwards. The order here is the order of the checkboxes. A
// new entry gets a checkbox and is saved without further code, but the miniature shows only what
// build_preview_frame() and refresh_preview() handle by name.
const std::vector<ElementSpec>& element_specs() {
  static const std::vector<ElementSpec> Specs = {
      {"ShowLogo", "Logo", &CoverPageConfig::ShowLogo},
      {"ShowNgoName", "Organization name", &CoverPageConfig::ShowNgoName},
      {"ShowTagline", "Tagline", &CoverPageConfig::ShowTagline},
      {"ShowCoverPhoto", "Cover photo", &CoverPageConfig::ShowCoverPhoto},
      {"ShowProposalTitle", "Proposal title", &CoverPageConfig::ShowProposalTitle},
      {"ShowDonorName", "Donor name", &CoverPageConfig::ShowDonorName},
      {"ShowDate", "Date", &CoverPageConfig::ShowDate},
      {"ShowRegistrationNumber", "Reg. number", &CoverPageConfig::ShowRegistrationNumber},
  };
  return Specs;
}
}  // namespace

// Keeps its own copy of the profile, as both previews need the name and tagline after the
// constructor returns. The checkboxes and the miniature's labels must all exist before
// refresh_preview() first runs, which is why that call comes last.
CoverPageDialog::CoverPageDialog(const NGOProfile& Profile, QWidget* Parent)
    : BaseCardDialog(QStringLiteral("📕 Edit: Proposal Cover Page"),
                     QStringLiteral("page 1 of every proposal (Insert Page → Cover page)"), Parent),
      profile(Profile) {
  setMinimumWidth(640);
  const CoverPageConfig& Stored = Profile.CoverPage;
  auto* BodyRow = new QHBoxLayout();
  auto* LeftColumn = new QVBoxLayout();

  layout_combo = choice(ngo_profile::COVER_LAYOUTS(), Stored.Layout);
  LeftColumn->addWidget(labeled(QStringLiteral("Cover layout"), layout_combo));

  auto* Columns = new QHBoxLayout();
  auto* LeftBoxes = new QVBoxLayout();
  auto* RightBoxes = new QVBoxLayout();
  // Even positions go left and odd ones right, so the eight entries fill two columns of four: Logo
  // (0), Tagline (2), Proposal title (4) and Date (6) on the left, the others on the right.
  int Position = 0;
  for (const ElementSpec& Spec : element_specs()) {
    auto* Box = new QCheckBox(QString::fromUtf8(Spec.Text));
    Box->setChecked(Stored.*(Spec.Member));
    // Connected after setChecked(), because a toggle at that point would call refresh_preview()
    // while later checkboxes and the preview labels are still null.
    qz::connect(Box, &QCheckBox::toggled, this, [this] { refresh_preview(); }, QStringLiteral("CoverPageDialog.element"));
    element_checkboxes.push_back({QString::fromLatin1(Spec.Field), Box});
    (Position % 2 == 0 ? LeftBoxes : RightBoxes)->addWidget(Box);
    ++Position;
  }
  Columns->addLayout(LeftBoxes);
  Columns->addLayout(RightBoxes);
  LeftColumn->addWidget(labeled(QStringLiteral("Elements to show"), wrap_layout(Columns)));

  auto* PhotoRow = new QHBoxLayout();
  // Must be set before the button is made, since its caption is derived from this path.
  CoverPhotoPath = Stored.CoverPhotoPath;
  cover_photo_button = widgets_common::make_button(cover_photo_button_text(), QStringLiteral("ghost"));
  qz::connect(cover_photo_button, &QPushButton::clicked, this, [this] { on_pick_cover_photo(); },
              QStringLiteral("CoverPageDialog.pick_photo"));
  PhotoRow->addWidget(cover_photo_button);
  // With an empty gallery the list is not created and from_gallery_combo stays null, so code using
  // it outside its own signal has to check.
  if (!Profile.GalleryPhotos.isEmpty()) {
    from_gallery_combo = new QComboBox();
    from_gallery_combo->addItem(QStringLiteral("From Gallery…"));
    for (const GalleryPhoto& Photo : Profile.GalleryPhotos) {
      // A photo without a caption is listed by its file name: "pics/well.jpg" appears as
      // "well.jpg". The full path travels as the item's data, so equal captions still lead to the
      // right file.
      from_gallery_combo->addItem(Photo.Caption.isEmpty() ? file_name_of(Photo.FilePath) : Photo.Caption,
                                  Photo.FilePath);
    }
    // Connected after the items are added, as adding the first one to an empty list already
    // changes the current index from -1 to 0.
    qz::connect(from_gallery_combo, &QComboBox::currentIndexChanged, this,
                [this](int Index) { on_gallery_photo_chosen(Index); }, QStringLiteral("CoverPageDialog.gallery"));
    PhotoRow->addWidget(from_gallery_combo);
  }
  LeftColumn->addWidget(labeled(QStringLiteral("Cover photo"), wrap_layout(PhotoRow)));

  preview_button = widgets_common::make_button(QStringLiteral("👁 Preview"), QStringLiteral("ghost"));
  qz::connect(preview_button, &QPushButton::clicked, this, [this] { on_preview_clicked(); },
              QStringLiteral("CoverPageDialog.preview"));
  LeftColumn->addWidget(preview_button);
  auto* Hint = new QLabel(QStringLiteral("Fonts, colors, header/footer come from the applied 🎨 Theme in Proposal Maker "
                                         "— the cover re-styles automatically with every theme."));
  Hint->setWordWrap(true);
  Hint->setStyleSheet(QStringLiteral("color:") + palette_colour("muted") + QStringLiteral("; font-size:") + small_px() +
                      QStringLiteral("px;"));
  LeftColumn->addWidget(Hint);
  qz::connect(layout_combo, &ChoiceField::Changed, this, [this] { refresh_preview(); },
              QStringLiteral("CoverPageDialog.layout"));

  BodyRow->addLayout(LeftColumn, 1);
  preview_frame = build_preview_frame();
  BodyRow->addWidget(preview_frame);
  form_layout->addLayout(BodyRow);
  // Gives the miniature its first state; until here its name and tagline labels have no text.
  refresh_preview();
}

// Returns null for a name that is not in the table. The callers here use the result unchecked, so
// they must pass names that element_specs() holds.
QCheckBox* CoverPageDialog::element_checkbox(const QString& FieldName) const {
  for (const auto& [Name, Box] : element_checkboxes) {
    if (Name == FieldName) return Box;
  }
  return nullptr;
}

// Gathers the choices as they stand in the widgets now. Both get_values() and the full preview go
// through it, so the preview is drawn from the same configuration that would be handed back.
CoverPageConfig CoverPageDialog::current_cover_page_config() const {
  CoverPageConfig Config;
  Config.Layout = layout_combo->currentText();
  Config.CoverPhotoPath = CoverPhotoPath;
  for (const ElementSpec& Spec : element_specs()) {
    // For the entry "ShowDate", this looks up the box of that name and writes its state to
    // Config.ShowDate.
    Config.*(Spec.Member) = element_checkbox(QString::fromLatin1(Spec.Field))->isChecked();
  }
  return Config;
}

// The whole configuration goes under the single key "CoverPage", so it replaces the stored one as
// a unit instead of flag by flag.
json_text::Json CoverPageDialog::get_values() const {
  json_text::Json Values = json_text::Json::object();
  Values["CoverPage"] = record_json::to_json_safe(current_cover_page_config());
  return Values;
}

QString CoverPageDialog::cover_photo_button_text() const {
  if (CoverPhotoPath.isEmpty()) return QStringLiteral("＋ Select cover photo…");
  return QStringLiteral("🖼 ") + file_name_of(CoverPhotoPath) + QStringLiteral(" · Replace…");
}

// Creates the labels refresh_preview() writes to, so it has to run first. The frame has no parent
// yet; adding it to the dialog's layout gives it one, and the labels belong to the frame.
QWidget* CoverPageDialog::build_preview_frame() {
  auto* Frame = new QWidget();
  Frame->setObjectName(QStringLiteral("CoverMiniature"));
  // Makes the widget paint the background its style sheet sets.
  Frame->setAttribute(Qt::WA_StyledBackground, true);
  Frame->setFixedWidth(170);
  auto* Layout = new QVBoxLayout(Frame);
  Layout->setContentsMargins(10, 10, 10, 10);
  // Scoped by name, so the frame's border does not box every block inside it.
  Frame->setStyleSheet(QStringLiteral("#CoverMiniature{background:white; border:1px solid ") + palette_colour("border") +
                       QStringLiteral(";}"));
  preview_photo_label = new QLabel(QStringLiteral("cover photo"));
  preview_photo_label->setFixedHeight(42);
  preview_photo_label->setAlignment(Qt::AlignCenter);
  preview_photo_label->setStyleSheet(QStringLiteral("background:") + colour("success_soft") + QStringLiteral("; color:") +
                                     colour("success") + QStringLiteral("; border-radius:3px; font-size:") + small_px() +
                                     QStringLiteral("px;"));
  preview_name_label = new QLabel();
  // The name is the user's own text; as plain text, characters such as "<b>" are shown as typed
  // and not read as markup.
  preview_name_label->setTextFormat(Qt::PlainText);
  preview_name_label->setStyleSheet(QStringLiteral("font-weight:700; font-size:") + small_px() + QStringLiteral("px;"));
  font_manager::apply_small_caps_label(preview_name_label);
  preview_tagline_label = new QLabel();
  preview_tagline_label->setTextFormat(Qt::PlainText);
  preview_tagline_label->setWordWrap(true);
  preview_tagline_label->setStyleSheet(QStringLiteral("color:") + palette_colour("muted") +
                                       QStringLiteral("; font-style:italic; font-size:") + small_px() +
                                       QStringLiteral("px;"));
  preview_meta_label = new QLabel(QStringLiteral("2026 Proposal\nsubmitted to Donor"));
  preview_meta_label->setStyleSheet(QStringLiteral("font-size:") + small_px() + QStringLiteral("px; border-top:1px solid ") +
                                    colour("border") + QStringLiteral("; padding-top:6px;"));
  Layout->addWidget(preview_photo_label);
  Layout->addWidget(preview_name_label);
  Layout->addWidget(preview_tagline_label);
  Layout->addWidget(preview_meta_label);
  // Takes up the spare height at the bottom, so the remaining blocks stay together at the top when
  // others are hidden.
  Layout->addStretch(1);
  return Frame;
}

// Hidden labels give up their space, so the blocks below move up. The texts come from the profile
// copy taken when the dialog opened; an empty name or tagline is replaced by a sample word so that
// its block can still be seen.
void CoverPageDialog::refresh_preview() {
  preview_photo_label->setVisible(element_checkbox(QStringLiteral("ShowCoverPhoto"))->isChecked());
  preview_name_label->setVisible(element_checkbox(QStringLiteral("ShowNgoName"))->isChecked());
  preview_name_label->setText(profile.NGOName.isEmpty() ? QStringLiteral("Organization name") : profile.NGOName);
  preview_tagline_label->setVisible(element_checkbox(QStringLiteral("ShowTagline"))->isChecked());
  preview_tagline_label->setText(profile.Tagline.isEmpty() ? QStringLiteral("Tagline") : profile.Tagline);
}

void CoverPageDialog::on_pick_cover_photo() {
  const QPointer<CoverPageDialog> Self(this);
  const QString Chosen = file_dialog_folder::get_open_file_name(this, QStringLiteral("Select Cover Photo"),
                                                                QString::fromLatin1(IMAGE_FILE_FILTER));
  // A cancelled chooser returns an empty path and leaves the earlier photo in place. Self is
  // tested first, as the dialog may be gone by the time the chooser closes.
  if (!Self || Chosen.isEmpty()) return;
  CoverPhotoPath = Chosen;
  cover_photo_button->setText(cover_photo_button_text());
  refresh_preview();
}

void CoverPageDialog::on_gallery_photo_chosen(int Index) {
  // Index 0 is the "From Gallery…" prompt and -1 means no selection; neither carries a path. The
  // first gallery photo is therefore at index 1.
  if (Index <= 0) return;
  CoverPhotoPath = from_gallery_combo->itemData(Index).toString();
  cover_photo_button->setText(cover_photo_button_text());
  refresh_preview();
}

void CoverPageDialog::on_preview_clicked() {
  // The current choices go into a copy, so looking at the preview changes neither the dialog's
  // profile nor what get_values() returns.
  NGOProfile PreviewProfile = profile;
  PreviewProfile.CoverPage = current_cover_page_config();
  const QString Html = insert_page::build_ngo_cover_page_html(PreviewProfile, QStringLiteral("Sample Proposal Title"),
                                                 QStringLiteral("Sample Donor"));
  // Lives on the stack, so it is destroyed when this method ends, and the layout and text view go
  // with it as its children.
  QDialog Preview(this);
  Preview.setWindowTitle(QStringLiteral("👁 Preview · Proposal Cover Page"));
  Preview.resize(520, 680);
  auto* Layout = new QVBoxLayout(&Preview);
  auto* View = new QTextEdit();
  View->setReadOnly(true);
  View->setHtml(Html);
  Layout->addWidget(View);
  prompter::current().exec_dialog(Preview);
}

// ---- recognition ----

RecognitionDialog::RecognitionDialog(const NGOProfile& Profile, QWidget* Parent)
    : BaseCardDialog(QStringLiteral("🏅 Edit: Recognition & Partnerships"),
                     QStringLiteral("Track Record, credibility paragraphs · AI context"), Parent) {
  darpan_id_input = line_edit(Profile.DarpanId, QStringLiteral("OR/2019/0234567"));
  form_layout->addWidget(labeled(QStringLiteral("NITI Aayog Darpan ID"), darpan_id_input));
  // Takes the member pointer by reference because it assigns the new field to it; get_values()
  // later reads the chips through that member. The order of the calls below is the order on the
  // form.
  const auto add_chips = [this](ChipField*& Field, const QString& Caption, const QString& Placeholder,
                                const QStringList& Values) {
    Field = new ChipField(Placeholder);
    Field->set_values(Values);
    form_layout->addWidget(labeled(Caption, Field));
  };
  add_chips(accreditations_chip_field, QStringLiteral("Accreditations (GuideStar, etc.)"),
            QStringLiteral("Add accreditation…"), Profile.Accreditations);
  add_chips(awards_chip_field, QStringLiteral("Awards & recognitions"), QStringLiteral("Add award…"), Profile.Awards);
  add_chips(partnerships_chip_field, QStringLiteral("Partnerships (govt / nonprofits / networks)"),
            QStringLiteral("Add partnership…"), Profile.Partnerships);
}

// All four keys are written each time, so a field the user emptied is returned as empty and not
// left out. Only the Darpan ID is stripped here; the chip lists go out as the fields return them.
json_text::Json RecognitionDialog::get_values() const {
  json_text::Json Values = json_text::Json::object();
  Values["DarpanId"] = record_json::to_json_safe(strip(darpan_id_input->text()));
  Values["Accreditations"] = record_json::to_json_safe(accreditations_chip_field->values());
  Values["Awards"] = record_json::to_json_safe(awards_chip_field->values());
  Values["Partnerships"] = record_json::to_json_safe(partnerships_chip_field->values());
  return Values;
}

}  // namespace qz

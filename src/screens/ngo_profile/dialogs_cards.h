#pragma once

// The eleven card editors of the profile and their row widgets. Each editor starts from the
// profile it is given, never changes it, and returns from get_values() only its own card's
// fields; the profile screen applies them and stores the profile.

#include "core/qt_connect.h"
#include "models/ngo_profile.h"
#include "screens/ngo_profile/dialogs.h"
#include "screens/ngo_profile/widgets_common.h"
#include "utils/text.h"

#include <QMap>
#include <functional>
#include <QPushButton>
#include <QSet>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDragEnterEvent;
class QDropEvent;
class QHBoxLayout;
class QLabel;
class QResizeEvent;
class QLineEdit;
class QPlainTextEdit;
class QTextEdit;

namespace qz {

class ChipField;
class SdgPickerWidget;
struct SdgReason;

namespace widgets {
class FlowLayout;
}

// ---- focus areas and goals ----

class FocusSdgsDialog : public BaseCardDialog {
  Q_OBJECT
 public:
  explicit FocusSdgsDialog(const NGOProfile& Profile, QWidget* Parent = nullptr);
  json_text::Json get_values() const override;

  ChipField* focus_chip_field = nullptr;
  QWidget* suggestion_host_ = nullptr;
  widgets::FlowLayout* suggestion_layout_ = nullptr;
  QLabel* suggestion_hint_ = nullptr;
  SdgPickerWidget* sdg_picker = nullptr;
  QSet<QString> offered_;
  QSet<QString> dismissed_;

 private:
  void apply_sdg_suggestions();
  void on_sdgs_changed();
  void render_sdg_suggestions(const QList<SdgReason>& Reasons);
};

// A row of controls that moves some of them to a second line while it is narrower than one line
// of them all needs, and back once it is wide enough again.
class WrappingRowWidget : public QWidget {
 public:
  explicit WrappingRowWidget(QWidget* Parent = nullptr);
  bool is_wrapped() const { return is_wrapped_; }
  // The width one line of all the controls needs.
  virtual int one_line_width() const = 0;

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  // Moves the controls for the new state; called only when the state changes.
  virtual void rearrange(bool IsWrapped) = 0;
  // The row's two lines, one above the other; the second is empty while the row is not wrapped.
  QHBoxLayout* first_line_ = nullptr;
  QHBoxLayout* second_line_ = nullptr;

 private:
  bool is_wrapped_ = false;
};

// ---- legal compliance ----

class CertificateRowWidget : public WrappingRowWidget {
  Q_OBJECT
 public:
  explicit CertificateRowWidget(const LegalCertificate& Certificate, QWidget* Parent = nullptr,
                                bool IsFixedType = true);
  QString CertType() const;
  LegalCertificate to_model() const;

  bool is_fixed_type_ = true;
  QString cert_type_;
  QLineEdit* type_input = nullptr;
  QWidget* type_label = nullptr;
  QLineEdit* number_input = nullptr;
  QCheckBox* permanent_checkbox = nullptr;
  QDateEdit* expiry_date_edit = nullptr;
  QString FilePath;
  QPushButton* file_button = nullptr;
  QLabel* status_label = nullptr;
  // Whether the row holds a date: the stored one, or one the user edited or picked. A date left
  // alone on a certificate that had none is not saved.
  bool has_expiry_date_ = false;
  // Wrapped, Permanent, the expiry date and the file button stand on a second line, under the
  // number. One line needs the number box readable.
  int one_line_width() const override;
  QSize minimumSizeHint() const override;
  // Told whenever the row wraps or unwraps.
  std::function<void(bool IsWrapped)> on_wrapped_changed_;

 protected:
  void rearrange(bool IsWrapped) override;

 private:
  QWidget* second_line_indent_ = nullptr;
  QString file_button_text() const;
  void on_pick_file();
  void refresh_status();
};

class LegalComplianceDialog : public BaseCardDialog {
  Q_OBJECT
 public:
  explicit LegalComplianceDialog(const NGOProfile& Profile, QWidget* Parent = nullptr);
  json_text::Json get_values() const override;

  QList<CertificateRowWidget*> rows_;
  bool is_fixed_set_ = false;
  QPushButton* add_registration_button = nullptr;
  // Stored certificates without a row of the preset, kept after the preset rows as stored.
  QList<LegalCertificate> kept_certificates_;

 private:
  void add_row(const LegalCertificate& Certificate);
  QWidget* header_row_ = nullptr;
  // The column captions of the controls a wrapped row moves to its second line.
  QList<QWidget*> second_line_captions_;
};

// ---- contact and identity ----

class ContactIdentityDialog : public BaseCardDialog {
  Q_OBJECT
 public:
  explicit ContactIdentityDialog(const NGOProfile& Profile, QWidget* Parent = nullptr);
  std::optional<QString> validate() const override;
  json_text::Json get_values() const override;

  QLineEdit* ngo_name_input = nullptr;
  QLineEdit* established_year_input = nullptr;
  QLineEdit* tagline_input = nullptr;
  QLineEdit* address_input = nullptr;
  QLineEdit* email_input = nullptr;
  QLineEdit* phone_input = nullptr;
  QLineEdit* website_input = nullptr;
  QString LogoPath;
  QPushButton* logo_button = nullptr;
  QLineEdit* registration_number_input = nullptr;
  QDateEdit* registration_date_edit = nullptr;
  ChoiceField* registration_type_combo = nullptr;
  // Whether the registration date is the stored one or one the user edited or picked.
  bool has_registration_date_ = false;

 private:
  QString logo_button_text() const;
  void on_pick_logo();
};

// ---- geography ----

class GeographyDialog : public BaseCardDialog {
  Q_OBJECT
 public:
  explicit GeographyDialog(const NGOProfile& Profile, QWidget* Parent = nullptr);
  json_text::Json get_values() const override;

  QLineEdit* country_input = nullptr;
  QComboBox* state_combo = nullptr;
  QComboBox* district_combo = nullptr;
  QPushButton* add_district_button = nullptr;
  ChipField* districts_chip_field = nullptr;
  ChipField* villages_chip_field = nullptr;
  QPushButton* paste_villages_button = nullptr;
  QCheckBox* aspirational_checkbox = nullptr;

 private:
  void refresh_district_choices(const QString& StateName);
  void on_add_district_clicked();
  void on_paste_villages_clicked();
};

// ---- team ----

class TeamMemberRowWidget : public WrappingRowWidget {
  Q_OBJECT
 public:
  explicit TeamMemberRowWidget(const TeamMember& Member, QWidget* Parent = nullptr);
  TeamMember to_model() const;

  QLineEdit* name_input = nullptr;
  QLineEdit* role_input = nullptr;
  ChoiceField* type_combo = nullptr;
  // A box of a few lines: a bio runs to some eighty words.
  QPlainTextEdit* bio_input = nullptr;
  QPushButton* photo_button = nullptr;
  QString PhotoPath;

  // Wrapped, the bio stands on a line of its own under the others. One line leaves every box
  // readable.
  int one_line_width() const override;
  QSize minimumSizeHint() const override;

 protected:
  void rearrange(bool IsWrapped) override;

 private:
  void on_pick_photo();
};

class TeamDialog : public BaseCardDialog {
  Q_OBJECT
 public:
  explicit TeamDialog(const NGOProfile& Profile, QWidget* Parent = nullptr);
  json_text::Json get_values() const override;

  DynamicRowsTable* rows_table = nullptr;
  QPushButton* add_member_button = nullptr;
};

// ---- financials ----

class AuditReportRowWidget : public QWidget {
  Q_OBJECT
 public:
  explicit AuditReportRowWidget(const AuditReport& Report, QWidget* Parent = nullptr);
  AuditReport to_model() const;

  QLineEdit* fy_input = nullptr;
  QString FilePath;
  QPushButton* file_button = nullptr;

 private:
  void on_pick_file();
};

class FundingHistoryRowWidget : public QWidget {
  Q_OBJECT
 public:
  explicit FundingHistoryRowWidget(const FundingHistoryEntry& Entry, QWidget* Parent = nullptr);
  FundingHistoryEntry to_model() const;

  QLineEdit* year_input = nullptr;
  QLineEdit* donor_input = nullptr;
  QLineEdit* amount_input = nullptr;
  QLineEdit* theme_input = nullptr;
};

class FinancialsDialog : public BaseCardDialog {
  Q_OBJECT
 public:
  explicit FinancialsDialog(const NGOProfile& Profile, QWidget* Parent = nullptr);
  std::optional<QString> validate() const override;
  json_text::Json get_values() const override;

  QLineEdit* budget_input = nullptr;
  QLineEdit* bank_account_input = nullptr;
  QLineEdit* bank_ifsc_input = nullptr;
  QLineEdit* fcra_account_input = nullptr;
  DynamicRowsTable* audit_rows_table = nullptr;
  DynamicRowsTable* funding_rows_table = nullptr;
  QPushButton* add_audit_button = nullptr;
  QPushButton* add_funding_button = nullptr;
};

// ---- impact and stories ----

class ImpactMetricRowWidget : public QWidget {
  Q_OBJECT
 public:
  explicit ImpactMetricRowWidget(const ImpactMetric& Metric, QWidget* Parent = nullptr);
  ImpactMetric to_model() const;

  QLineEdit* value_input = nullptr;
  QLineEdit* label_input = nullptr;
};

class SuccessStoryRowWidget : public QWidget {
  Q_OBJECT
 public:
  static constexpr int WORD_COUNT_TARGET = 150;

  explicit SuccessStoryRowWidget(const SuccessStory& Story, QWidget* Parent = nullptr);
  SuccessStory to_model() const;

  QLineEdit* title_input = nullptr;
  QString PhotoPath;
  QPushButton* photo_button = nullptr;
  QPushButton* polish_button = nullptr;
  QTextEdit* story_text_edit = nullptr;
  QLabel* word_count_label = nullptr;

 private:
  void on_pick_photo();
  void on_polish_clicked();
  void refresh_word_count();
};

class ImpactStoriesDialog : public BaseCardDialog {
  Q_OBJECT
 public:
  explicit ImpactStoriesDialog(const NGOProfile& Profile, QWidget* Parent = nullptr);
  std::optional<QString> validate() const override;
  json_text::Json get_values() const override;

  DynamicRowsTable* metrics_table = nullptr;
  DynamicRowsTable* stories_table = nullptr;
  QPushButton* add_metric_button = nullptr;
  QPushButton* add_story_button = nullptr;
};

// ---- gallery ----

class GalleryPhotoRowWidget : public QWidget {
  Q_OBJECT
 public:
  explicit GalleryPhotoRowWidget(const GalleryPhoto& Photo, QWidget* Parent = nullptr);
  GalleryPhoto to_model() const;

  QString FilePath;
  QLabel* thumbnail_label = nullptr;
  QLineEdit* caption_input = nullptr;
  QLineEdit* project_tag_input = nullptr;
  QCheckBox* eligible_checkbox = nullptr;

 private:
  void refresh_thumbnail();
};

class GalleryDialog : public BaseCardDialog {
  Q_OBJECT
 public:
  // File endings a new photo must have, compared on the lower-cased path.
  static const QStringList& SUPPORTED_EXTENSIONS();

  explicit GalleryDialog(const NGOProfile& Profile, QWidget* Parent = nullptr);
  json_text::Json get_values() const override;

  DynamicRowsTable* photos_table = nullptr;
  QPushButton* add_photos_button = nullptr;

 protected:
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

 private:
  static bool is_supported(const QString& FilePath);
  void add_photo(const QString& FilePath);
  void on_add_photos_clicked();
};

// ---- cover page ----

class CoverPageDialog : public BaseCardDialog {
  Q_OBJECT
 public:
  explicit CoverPageDialog(const NGOProfile& Profile, QWidget* Parent = nullptr);
  json_text::Json get_values() const override;
  CoverPageConfig current_cover_page_config() const;

  NGOProfile profile;
  ChoiceField* layout_combo = nullptr;
  // Keyed by CoverPageConfig field name, in the element order.
  QList<std::pair<QString, QCheckBox*>> element_checkboxes;
  QString CoverPhotoPath;
  QPushButton* cover_photo_button = nullptr;
  QComboBox* from_gallery_combo = nullptr;
  QPushButton* preview_button = nullptr;
  QWidget* preview_frame = nullptr;
  QLabel* preview_photo_label = nullptr;
  QLabel* preview_name_label = nullptr;
  QLabel* preview_tagline_label = nullptr;
  QLabel* preview_meta_label = nullptr;

  QCheckBox* element_checkbox(const QString& FieldName) const;

 private:
  QString cover_photo_button_text() const;
  QWidget* build_preview_frame();
  void on_pick_cover_photo();
  void on_gallery_photo_chosen(int Index);
  void refresh_preview();
  void on_preview_clicked();
};

// ---- history and approach ----

class MilestoneRowWidget : public QWidget {
  Q_OBJECT
 public:
  explicit MilestoneRowWidget(const Milestone& MilestoneEntry, QWidget* Parent = nullptr);
  Milestone to_model() const;

  QLineEdit* year_input = nullptr;
  QLineEdit* achievement_input = nullptr;
};

class HistoryApproachDialog : public BaseCardDialog {
  Q_OBJECT
 public:
  explicit HistoryApproachDialog(const NGOProfile& Profile, QWidget* Parent = nullptr);
  json_text::Json get_values() const override;

  QTextEdit* founding_story_edit = nullptr;
  QTextEdit* approach_edit = nullptr;
  DynamicRowsTable* milestones_table = nullptr;
  QPushButton* add_milestone_button = nullptr;
};

// ---- recognition ----

class RecognitionDialog : public BaseCardDialog {
  Q_OBJECT
 public:
  explicit RecognitionDialog(const NGOProfile& Profile, QWidget* Parent = nullptr);
  json_text::Json get_values() const override;

  QLineEdit* darpan_id_input = nullptr;
  ChipField* accreditations_chip_field = nullptr;
  ChipField* awards_chip_field = nullptr;
  ChipField* partnerships_chip_field = nullptr;
};

namespace ngo_profile_dialogs::detail {
// Shared pieces of the editors.
using text::strip;
// A table holding a row per stored record, and its add button (AddButton), which appends a
// blank row; Name names the button's connection.
template <class Row, class Record>
DynamicRowsTable* make_rows_table(const QList<Record>& Stored, QPushButton*& AddButton, const QString& ButtonText,
                                  const QString& Name) {
  auto* Table = new DynamicRowsTable();
  for (const Record& Each : Stored) Table->add_row(new Row(Each));
  AddButton = widgets_common::make_button(ButtonText, QStringLiteral("ghost"));
  qz::connect(AddButton, &QPushButton::clicked, Table, [Table] { Table->add_row(new Row(Record{})); }, Name);
  return Table;
}
// A date edit showing "dd MMM yyyy" in English whatever the system locale, with a calendar.
QDateEdit* make_date_edit(const QDate& Shown);
// Calls Mark once the user changes the date or picks a day in the calendar.
void on_date_touched(QDateEdit* Edit, QObject* Context, std::function<void()> Mark);
// A plain-text line edit filled with Text.
QLineEdit* line_edit(const QString& Text, const QString& Placeholder = {});
// Keeps Edit Width pixels wide, or wider where its placeholder needs more in the font and the
// padding the field is drawn with (read again whenever its font or style changes), so the
// placeholder is read whole, never cut short.
void fit_width_to_placeholder(QLineEdit* Edit, int Width);
QString small_px();
// A plain-text heading in the medium size, semi-bold.
QLabel* heading_label(const QString& Text);
// The note under a card editor's form: "✨ used in: " and where the card's data goes.
QLabel* used_in_note(const QString& UsedInText);
// A plain-text, word-wrapped caption in the small size and the muted colour.
QLabel* small_caption(const QString& Text);
QString colour(const char* Token);
QString palette_colour(const char* Key);
// The part of Path after its last "/"; all of it without one.
QString file_name_of(const QString& Path);
}  // namespace ngo_profile_dialogs::detail

}  // namespace qz

// The legal compliance editor: one row per certificate of the region's preset, or rows the user
// names when the region has none, each with a live status around today's date.

#include "core/guarded.h"
#include "core/locale_service.h"
#include "core/qt_connect.h"
#include "screens/ngo_profile/dialogs_cards.h"
#include "screens/ngo_profile/widgets_common.h"
#include "utils/record_json.h"
#include "widgets/file_dialog_folder.h"
#include "widgets/prompter.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace qz {

using namespace ngo_profile_dialogs;
using namespace ngo_profile_dialogs::detail;

namespace {
// The number box keeps room for a usual certificate number ("AAATL1234F") before the row wraps.
constexpr int NUMBER_READABLE_WIDTH_PX = 120;

// Shared by the column captions and the hint under the rows. The colour is read once, when the
// label is made.
QLabel* caption_label(const QString& Text) {
  auto* Label = new QLabel(Text);
  Label->setStyleSheet(QStringLiteral("color:") + palette_colour("muted") + QStringLiteral("; font-size:") + small_px() +
                       QStringLiteral("px;"));
  return Label;
}
}  // namespace

// The controls go into the first line in the order type, number, Permanent, date, file, status.
// rearrange relies on this order: it takes out the three before the status and later puts them
// back in front of it. The status depends on the number, the Permanent tick and the date, so a
// change in any of them leads to refresh_status.
CertificateRowWidget::CertificateRowWidget(const LegalCertificate& Certificate, QWidget* Parent, bool IsFixedType)
    : WrappingRowWidget(Parent), is_fixed_type_(IsFixedType), cert_type_(Certificate.CertType), FilePath(Certificate.FilePath) {
  QHBoxLayout* Layout = first_line_;
  // type_label points to whichever widget shows the type, so the width calculations need no second
  // case. type_input is set only for a type the user can edit and must not be used for a fixed
  // one.
  if (is_fixed_type_) {
    auto* Label = new QLabel(Certificate.CertType);
    Label->setTextFormat(Qt::PlainText);
    Label->setFixedWidth(60);
    Label->setStyleSheet(QStringLiteral("font-weight:600;"));
    type_label = Label;
  } else {
    type_input = line_edit(Certificate.CertType, QStringLiteral("Registration"));
    type_input->setFixedWidth(120);
    type_label = type_input;
  }
  Layout->addWidget(type_label);
  number_input = line_edit(Certificate.Number, QStringLiteral("Number"));
  Layout->addWidget(number_input, 2);
  permanent_checkbox = new QCheckBox(QStringLiteral("Permanent"));
  permanent_checkbox->setChecked(Certificate.IsPermanent);
  Layout->addWidget(permanent_checkbox);
  // A date box always shows some date, so it cannot say that none was stored. This flag does:
  // while it is false, the date on show is neither saved nor used for the status.
  has_expiry_date_ = Certificate.ExpiryDate && Certificate.ExpiryDate->isValid();
  expiry_date_edit = make_date_edit(date_to_qdate(Certificate.ExpiryDate));
  // Sets the starting state by hand; the connection below handles later changes of the tick only.
  expiry_date_edit->setEnabled(!Certificate.IsPermanent);
  Layout->addWidget(expiry_date_edit);
  file_button = widgets_common::make_button(file_button_text(), QStringLiteral("ghost"));
  file_button->setFixedWidth(90);
  Layout->addWidget(file_button);
  status_label = new QLabel();
  status_label->setFixedWidth(90);
  Layout->addWidget(status_label);
  // The row's own child from the start: it stands in a layout only while the row is wrapped, and
  // a row that never wraps must still delete it.
  second_line_indent_ = new QWidget(this);
  // Takes the fixed width given above, 60 or 120, so the wrapped controls start to the right of
  // the type column.
  second_line_indent_->setFixedWidth(type_label->width());
  second_line_indent_->hide();

  qz::connect(permanent_checkbox, &QCheckBox::toggled, this,
              [this](bool IsTicked) { expiry_date_edit->setEnabled(!IsTicked); },
              QStringLiteral("CertificateRow.permanent"));
  qz::connect(file_button, &QPushButton::clicked, this, [this] { on_pick_file(); },
              QStringLiteral("CertificateRow.pick_file"));
  // Once the user touches the date it counts as a real expiry date. The flag is set before the
  // refresh because refresh_status reads it.
  on_date_touched(expiry_date_edit, this, [this] {
    has_expiry_date_ = true;
    refresh_status();
  });
  qz::connect(number_input, &QLineEdit::textChanged, this, [this] { refresh_status(); },
              QStringLiteral("CertificateRow.number"));
  // A second connection to the same signal: the first enables or disables the date box, this one
  // updates the status, as a permanent certificate is in order whatever date is shown.
  qz::connect(permanent_checkbox, &QCheckBox::toggled, this, [this] { refresh_status(); },
              QStringLiteral("CertificateRow.permanent_status"));
  refresh_status();
}

// The width the row needs with all six controls side by side, hence five gaps. The number box
// counts with its readable width, not its size hint. With a type of 60 and a spacing of 6, the
// first sum is 60 + 120 + 30 = 210, and the other four controls are added to it.
int CertificateRowWidget::one_line_width() const {
  // A layout can report a spacing of -1 when the style gives no single value; counted as it is,
  // that would make the row look narrower.
  const int Spacing = std::max(0, first_line_->spacing());
  int Width = type_label->width() + NUMBER_READABLE_WIDTH_PX + 5 * Spacing;
  for (const QWidget* Each : {static_cast<QWidget*>(permanent_checkbox), static_cast<QWidget*>(expiry_date_edit),
                              static_cast<QWidget*>(file_button), static_cast<QWidget*>(status_label)}) {
    // The size hint knows nothing of a fixed width, which shows up as the minimum width, so the
    // larger of the two is what the control really takes.
    Width += std::max(Each->minimumWidth(), Each->sizeHint().width());
  }
  return Width;
}

// Gives the width of the wrapped form, because a layout does not normally make a widget narrower
// than this hint. If it gave the one-line width, the row could not shrink far enough to need
// wrapping. When the guarded part yields no value, the base class's hint is used.
QSize CertificateRowWidget::minimumSizeHint() const {
  return guarded(QStringLiteral("CertificateRow.minimumSizeHint"), [&] {
           // Wrapped, the widest line is the second: the indent under the type, then Permanent,
           // the date and the file button.
           const int Spacing = std::max(0, first_line_->spacing());
           // Three gaps for four widgets: the indent, Permanent, the date and the file button.
           int Second = type_label->width() + 3 * Spacing;
           for (const QWidget* Each : {static_cast<QWidget*>(permanent_checkbox),
                                       static_cast<QWidget*>(expiry_date_edit), static_cast<QWidget*>(file_button)}) {
             Second += std::max(Each->minimumWidth(), Each->sizeHint().width());
           }
           // The first line keeps type, number and status, with two gaps. A type of 60 and a
           // spacing of 6 give 60 + 120 + 90 + 12 = 282.
           const int First = type_label->width() + NUMBER_READABLE_WIDTH_PX + status_label->width() + 2 * Spacing;
           return QSize(std::max(First, Second), QWidget::minimumSizeHint().height());
         })
      .value_or(QWidget::minimumSizeHint());
}

// Moves Permanent, the date and the file button between the two lines. It expects a real change of
// state: each control is taken from the line it must be in beforehand. The widgets themselves stay
// the same, so their values and connections survive the move.
void CertificateRowWidget::rearrange(bool IsWrapped) {
  if (on_wrapped_changed_) on_wrapped_changed_(IsWrapped);
  QWidget* const Moved[] = {permanent_checkbox, expiry_date_edit, file_button};
  // removeWidget only takes the control out of the layout; it is neither deleted nor given another
  // parent.
  for (QWidget* Each : Moved) (IsWrapped ? first_line_ : second_line_)->removeWidget(Each);
  if (IsWrapped) {
    second_line_->addWidget(second_line_indent_);
    for (QWidget* Each : Moved) second_line_->addWidget(Each);
    // The stretch takes up the rest of the line, so the controls stay together at the left.
    second_line_->addStretch(1);
    second_line_indent_->show();
  } else {
    // The indent leaves the layout before the loop empties it and stays a hidden child of the row,
    // ready for the next wrap.
    second_line_->removeWidget(second_line_indent_);
    second_line_indent_->hide();
    while (QLayoutItem* Rest = second_line_->takeAt(0)) delete Rest;  // the stretch
    // Back between the number and the status, in their one-line order.
    int At = first_line_->indexOf(status_label);
    // Each insertion pushes the status one place on. With the status at index 2, the three
    // controls land at 2, 3 and 4 and the status ends at 5.
    for (QWidget* Each : Moved) first_line_->insertWidget(At++, Each);
  }
}

// A preset type comes back exactly as stored, so it still equals the name in the preset; only a
// typed one is trimmed.
QString CertificateRowWidget::CertType() const { return is_fixed_type_ ? cert_type_ : strip(type_input->text()); }

LegalCertificate CertificateRowWidget::to_model() const {
  LegalCertificate Certificate{.CertType = CertType(),
                               .Number = strip(number_input->text()),
                               .IsPermanent = permanent_checkbox->isChecked(),
                               .FilePath = FilePath};
  // The date is saved only if it is a real one and the certificate can expire. Ticking Permanent
  // therefore drops a stored date on saving, while unticking it before that brings the date back,
  // since the box and the flag are kept.
  if (!Certificate.IsPermanent && has_expiry_date_) Certificate.ExpiryDate = qdate_to_date(expiry_date_edit->date());
  return Certificate;
}

QString CertificateRowWidget::file_button_text() const {
  return FilePath.isEmpty() ? QStringLiteral("＋ upload") : QStringLiteral("📎 replace");
}

// An empty result means the user cancelled, and the earlier file stays. The guarded pointer covers
// the row being destroyed while the file picker is open.
void CertificateRowWidget::on_pick_file() {
  const QPointer<CertificateRowWidget> Self(this);
  const QString Caption = QStringLiteral("Upload ") + CertType();
  const QString Chosen =
      file_dialog_folder::get_open_file_name(this, Caption, QString::fromLatin1(DOCUMENT_FILE_FILTER));
  if (!Self || Chosen.isEmpty()) return;
  FilePath = Chosen;
  file_button->setText(file_button_text());
  refresh_status();
}

// The order of the tests sets their rank. A missing number comes before everything else, so even a
// permanent certificate shows as not added without one; then come the cases without an expiry, and
// only then are days counted.
void CertificateRowWidget::refresh_status() {
  QString Text;
  QString Colour;
  if (strip(number_input->text()).isEmpty()) {
    Text = QStringLiteral("✖ not added");
    Colour = palette_colour("danger");
  } else if (permanent_checkbox->isChecked() || !has_expiry_date_) {
    // A certificate without an expiry date is in order, as the profile's own expiry check says.
    Text = QStringLiteral("✔ ok");
    Colour = palette_colour("ok");
  } else {
    const qint64 DaysRemaining = today().daysTo(qdate_to_date(expiry_date_edit->date()));
    // A certificate that expires today has 0 days left and is still valid, shown as "0d left";
    // from the day after, the count is -1 and it is expired. The last day of the warning period is
    // included by the test below.
    if (DaysRemaining < 0) {
      Text = QStringLiteral("⚠ expired");
      Colour = palette_colour("danger");
    } else if (DaysRemaining <= EXPIRY_WARNING_DAYS) {
      Text = QStringLiteral("⚠ ") + QString::number(DaysRemaining) + QStringLiteral("d left");
      Colour = palette_colour("warn");
    } else {
      Text = QStringLiteral("✔ ok");
      Colour = palette_colour("ok");
    }
  }
  status_label->setText(Text);
  status_label->setStyleSheet(QStringLiteral("color:") + Colour + QStringLiteral("; font-size:") + small_px() +
                              QStringLiteral("px;"));
}

// With a preset, each of its types gets one row, and stored certificates without a row are held in
// kept_certificates_ for get_values. Without a preset, each stored certificate gets a row and the
// user can add more. The header goes into the form first, because add_row places the first row by
// it.
LegalComplianceDialog::LegalComplianceDialog(const NGOProfile& Profile, QWidget* Parent)
    : BaseCardDialog(QStringLiteral("⚖ Edit: Legal & Compliance"),
                     QStringLiteral("Document Repository · auto-annexed to every proposal"), Parent) {
  setMinimumWidth(640);
  std::map<QString, const LegalCertificate*> ByType;
  // Of several certificates of one type, the last one wins. The map points into Profile, which is
  // enough because it is used only within this constructor.
  for (const LegalCertificate& Certificate : Profile.LegalCertificates) ByType[Certificate.CertType] = &Certificate;

  header_row_ = new QWidget();
  auto* HeaderLayout = new QHBoxLayout(header_row_);
  HeaderLayout->setContentsMargins(0, 0, 0, 0);
  const auto add_caption = [HeaderLayout](const QString& Text, int Width, int Stretch) {
    QLabel* Caption = caption_label(Text);
    if (Width > 0) Caption->setFixedWidth(Width);
    HeaderLayout->addWidget(Caption, Stretch);
    return Caption;
  };
  // These widths repeat those set in CertificateRowWidget: 60 for a preset type, 90 for the file
  // button and 90 for the status. A change on one side needs the same change on the other, or
  // captions and columns drift apart.
  add_caption(QStringLiteral("Cert"), 60, 0);
  add_caption(QStringLiteral("Number"), 0, 2);
  second_line_captions_ << add_caption(QStringLiteral("Expiry"), 190, 0);
  second_line_captions_ << add_caption(QStringLiteral("File"), 90, 0);
  add_caption(QStringLiteral("Status"), 90, 0);
  form_layout->addWidget(header_row_);

  const QStringList Types = LocaleService::instance().region().CertificateTypes;
  // Must be set before the first add_row, which passes it on to tell the row whether its type is
  // fixed.
  is_fixed_set_ = !Types.isEmpty();
  if (is_fixed_set_) {
    for (const QString& Type : Types) {
      const auto Found = ByType.find(Type);
      // A type with nothing stored still gets an empty row, so the user sees what is missing. A
      // new PAN row starts with Permanent ticked; a stored one keeps its own setting.
      add_row(Found != ByType.end() ? *Found->second
                                    : LegalCertificate{.CertType = Type, .IsPermanent = Type == QStringLiteral("PAN")});
    }
    // Stored certificates the preset shows no row for (other types, earlier duplicates) are
    // kept as stored, after the preset rows.
    for (const LegalCertificate& Certificate : Profile.LegalCertificates) {
      // Compares addresses, not contents, to tell whether this very entry got the row. With two
      // stored "PAN" entries the second has the row and the first is kept. at() finds an entry
      // each time, since every stored type was put into the map.
      if (!Types.contains(Certificate.CertType) || ByType.at(Certificate.CertType) != &Certificate) {
        kept_certificates_ << Certificate;
      }
    }
  } else {
    for (const LegalCertificate& Certificate : Profile.LegalCertificates) add_row(Certificate);
    // An empty profile starts with one blank row to type into; left unnamed, it is not saved.
    if (Profile.LegalCertificates.isEmpty()) add_row(LegalCertificate{});
    add_registration_button = widgets_common::make_button(QStringLiteral("＋ registration"), QStringLiteral("ghost"));
    qz::connect(add_registration_button, &QPushButton::clicked, this, [this] { add_row(LegalCertificate{}); },
                QStringLiteral("LegalComplianceDialog.add"));
    form_layout->addWidget(add_registration_button);
  }
  QLabel* Hint = caption_label(QStringLiteral(
      "Files go to Document Repository · expiry creates a local reminder · proposals always annex the CURRENT valid "
      "copy."));
  Hint->setWordWrap(true);
  form_layout->addWidget(Hint);
}

// Inserts the new row below the last one, or below the header if it is the first, so the add
// button and the hint stay underneath. Putting the row into the form gives it its parent and
// owner.
void LegalComplianceDialog::add_row(const LegalCertificate& Certificate) {
  auto* Row = new CertificateRowWidget(Certificate, nullptr, is_fixed_set_);
  // Over wrapped rows the captions of the second line's controls would stand over other ones.
  Row->on_wrapped_changed_ = [this](bool IsWrapped) {
    for (QWidget* Caption : second_line_captions_) Caption->setVisible(!IsWrapped);
  };
  QWidget* Above = rows_.isEmpty() ? header_row_ : rows_.back();
  rows_ << Row;
  form_layout->insertWidget(form_layout->indexOf(Above) + 1, Row);
}

// Only the type decides whether a row is saved. A preset row has one from the start and is saved
// even with its number empty, while a row the user left unnamed is dropped. The kept certificates
// must be added back here, or saving would delete them from the profile.
json_text::Json LegalComplianceDialog::get_values() const {
  QList<LegalCertificate> Certificates;
  for (const CertificateRowWidget* Row : rows_) {
    if (!strip(Row->CertType()).isEmpty()) Certificates << Row->to_model();
  }
  Certificates << kept_certificates_;
  json_text::Json Values = json_text::Json::object();
  Values["LegalCertificates"] = record_json::to_json_safe(Certificates);
  return Values;
}

}  // namespace qz

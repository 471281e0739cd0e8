// The contact and identity editor: the organisation's name and the details the proposal cover
// page carries.

#include "core/qt_connect.h"
#include "screens/ngo_profile/dialogs_cards.h"
#include "screens/ngo_profile/widgets_common.h"
#include "utils/record_json.h"
#include "widgets/file_dialog_folder.h"
#include "widgets/choice_field.h"
#include "widgets/flow_layout.h"
#include "widgets/prompter.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz {

using namespace ngo_profile_dialogs;
using namespace ngo_profile_dialogs::detail;

// Builds the form for the organisation's name, contact details, logo and registration, then turns
// it back into field values. The constructor fills the widgets from the given profile; validate()
// and get_values() read what the widgets hold at the time of the call. Two values live outside the
// widgets: LogoPath, which on_pick_logo() changes and the logo button only displays, and
// has_registration_date_, which decides whether the shown date counts. The profile itself is not
// kept, so get_values() is the way the edits leave the dialog.
ContactIdentityDialog::ContactIdentityDialog(const NGOProfile& Profile, QWidget* Parent)
    : BaseCardDialog(QStringLiteral("🏢 Edit: Contact & Identity"), QStringLiteral("Proposal cover page"), Parent),
      LogoPath(Profile.LogoPath) {
  auto* NameRow = new QHBoxLayout();
  ngo_name_input = line_edit(Profile.NGOName, QStringLiteral("Organization name *"));
  established_year_input = line_edit(Profile.EstablishedYear, QStringLiteral("Est. year"));
  fit_width_to_placeholder(established_year_input, 90);
  NameRow->addWidget(labeled(QStringLiteral("Organization Name *"), ngo_name_input), 1);
  NameRow->addWidget(labeled(QStringLiteral("Established Year"), established_year_input));
  form_layout->addLayout(NameRow);

  tagline_input = line_edit(Profile.Tagline, QStringLiteral("e.g. \"Education for every tribal child\""));
  form_layout->addWidget(labeled(QStringLiteral("Tagline"), tagline_input));
  address_input = line_edit(Profile.Address);
  form_layout->addWidget(labeled(QStringLiteral("Registered Address"), address_input));

  auto* ContactRow = new QHBoxLayout();
  email_input = line_edit(Profile.Email);
  phone_input = line_edit(Profile.Phone);
  ContactRow->addWidget(labeled(QStringLiteral("Email"), email_input));
  ContactRow->addWidget(labeled(QStringLiteral("Phone"), phone_input));
  form_layout->addLayout(ContactRow);
  website_input = line_edit(Profile.Website);
  form_layout->addWidget(labeled(QStringLiteral("Website / Socials"), website_input));

  // The registration controls need most of the dialog's width (the type capsule alone about
  // 350 px), so they get a line of their own under the logo and wrap inside it.
  auto* LogoRow = new QVBoxLayout();
  LogoRow->setSpacing(10);
  // The caption is worked out from LogoPath, which the initialiser list has already set from the
  // profile.
  logo_button = widgets_common::make_button(logo_button_text(), QStringLiteral("ghost"));
  qz::connect(logo_button, &QPushButton::clicked, this, [this] { on_pick_logo(); },
              QStringLiteral("ContactIdentityDialog.pick_logo"));
  LogoRow->addWidget(labeled(QStringLiteral("Logo (PNG, square)"), logo_button), 0, Qt::AlignLeft);
  auto* Registration = new QWidget();
  auto* Flow = new widgets::FlowLayout(Registration, QMargins(0, 0, 0, 0), 8, 6);
  widgets::apply_flow_size_policy(Registration);
  registration_number_input = line_edit(Profile.RegistrationNumber, QStringLiteral("Reg. No."));
  registration_number_input->setMinimumWidth(160);
  // A date edit always shows some day, so this flag, not the widget, tells whether there is a
  // date. A stored date must be both present and valid to count.
  has_registration_date_ = Profile.RegistrationDate && Profile.RegistrationDate->isValid();
  registration_date_edit = make_date_edit(date_to_qdate(Profile.RegistrationDate));
  // The mark only goes from false to true: after the first touch, get_values() returns whatever
  // day is shown.
  on_date_touched(registration_date_edit, this, [this] { has_registration_date_ = true; });
  registration_type_combo = choice(ngo_profile::REGISTRATION_TYPES(), Profile.RegistrationType);
  Flow->addWidget(registration_number_input);
  Flow->addWidget(registration_date_edit);
  Flow->addWidget(registration_type_combo);
  LogoRow->addWidget(labeled(QStringLiteral("Registration No. / Date / Type"), Registration));
  form_layout->addLayout(LogoRow);
}

QString ContactIdentityDialog::logo_button_text() const {
  if (LogoPath.isEmpty()) return QStringLiteral("＋ Upload logo…");
  return QStringLiteral("🌱 ") + file_name_of(LogoPath) + QStringLiteral(" · Replace…");
}

void ContactIdentityDialog::on_pick_logo() {
  // The dialog can be destroyed while the file chooser is open. The guarded pointer then turns
  // null, and no member may be touched after that.
  const QPointer<ContactIdentityDialog> Self(this);
  const QString Chosen = file_dialog_folder::get_open_file_name(this, QStringLiteral("Select Logo"),
                                                                QString::fromLatin1(IMAGE_FILE_FILTER));
  if (!Self || Chosen.isEmpty()) return;
  const QPixmap Picture(Chosen);
  // A file that does not load as a picture skips the shape check and is still taken as the logo.
  // The height test also keeps the division below from dividing by zero.
  if (!Picture.isNull() && Picture.width() > 0 && Picture.height() > 0) {
    const double Ratio = double(Picture.width()) / double(Picture.height());
    // Nearly square passes: 1100 x 1000 gives 1.1 and no message, 1200 x 1000 gives 1.2 and the
    // message. It informs only, and the logo is used either way.
    if (Ratio < 0.85 || Ratio > 1.15) {
      prompter::current().information(this, QStringLiteral("Logo Not Square"),
                                      QStringLiteral("This logo isn't square — it will still be used, but a square "
                                                     "PNG looks best on the proposal cover page."));
      // The message box is a second wait during which the dialog may go away, so the pointer is
      // tested again before the members are written.
      if (!Self) return;
    }
  }
  LogoPath = Chosen;
  logo_button->setText(logo_button_text());
}

// Returns the first problem found, or nullopt when there is none. Texts are stripped first, so a
// name of spaces counts as empty. The email may stay empty; otherwise it only has to contain an
// "@".
std::optional<QString> ContactIdentityDialog::validate() const {
  if (strip(ngo_name_input->text()).isEmpty()) return QStringLiteral("Enter the organization name.");
  const QString Email = strip(email_input->text());
  if (!Email.isEmpty() && !Email.contains(u'@')) {
    return QStringLiteral("Enter an email address like name@example.org.");
  }
  return std::nullopt;
}

// Each key is spelled like the profile field it was loaded from, so renaming a field means
// changing its key here too. Typed texts are stripped; the logo path and the registration type go
// out as they are.
json_text::Json ContactIdentityDialog::get_values() const {
  json_text::Json Values = json_text::Json::object();
  const auto put = [&Values](const char* Key, const QString& Text) { Values[Key] = record_json::to_json_safe(Text); };
  put("NGOName", strip(ngo_name_input->text()));
  put("Tagline", strip(tagline_input->text()));
  put("EstablishedYear", strip(established_year_input->text()));
  put("Address", strip(address_input->text()));
  put("Email", strip(email_input->text()));
  put("Phone", strip(phone_input->text()));
  put("Website", strip(website_input->text()));
  put("LogoPath", LogoPath);
  put("RegistrationNumber", strip(registration_number_input->text()));
  // A date the user never set stays unset rather than becoming the day the dialog opened.
  const std::optional<QDate> Date =
      has_registration_date_ ? std::optional<QDate>(qdate_to_date(registration_date_edit->date())) : std::nullopt;
  // The key is written even when there is no date, so the result has the same set of keys each
  // time.
  Values["RegistrationDate"] = record_json::to_json_safe(Date);
  put("RegistrationType", registration_type_combo->currentText());
  return Values;
}

}  // namespace qz

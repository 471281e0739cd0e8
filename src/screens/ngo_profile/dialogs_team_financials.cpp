// The team editor and the financials editor: repeating rows of records, each row removable, the
// rows without their naming field dropped on Save.

#include "core/guarded.h"
#include "core/qt_connect.h"
#include "screens/ngo_profile/dialogs_cards.h"
#include "screens/ngo_profile/widgets_common.h"
#include "utils/record_json.h"
#include "utils/text.h"
#include "widgets/file_dialog_folder.h"
#include "widgets/choice_field.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qz {

using namespace ngo_profile_dialogs;
using namespace ngo_profile_dialogs::detail;

namespace {
// The button shows only whether a photo is set; which file it is appears in the tool tip that
// photo_tip makes from the same path, so the two are set together wherever PhotoPath changes.
QString photo_caption(const QString& PhotoPath) {
  return PhotoPath.isEmpty() ? QStringLiteral("📷") : QStringLiteral("📷 ✔");
}
QString photo_tip(const QString& PhotoPath) {
  return PhotoPath.isEmpty() ? QStringLiteral("Choose a photo") : file_name_of(PhotoPath);
}
// Room a box keeps for a usual entry, measured on a sample of one: a name, a role and, on the
// row's one line, enough of a bio to read. The whole name or role also shows as its tool tip.
constexpr char NAME_ROOM_SAMPLE[] = "Grace Achieng";
constexpr char ROLE_ROOM_SAMPLE[] = "Executive Director";
constexpr char BIO_ROOM_SAMPLE[] = "Twenty years in community";
// The line edit's padding, border and cursor around its text.
constexpr int LINE_EDIT_FRAME_PX = 22;
// The lines a bio box shows: some eighty words read in it with little scrolling.
constexpr int BIO_LINES = 3;

// Measured with the widget's own font, so the room grows with the font size. A sample 98 px wide
// gives 98 + 22 = 120. The samples go through fromLatin1, so they have to stay plain Latin-1 text.
int text_room(const QWidget* Edit, const char* Sample) {
  return Edit->fontMetrics().horizontalAdvance(QString::fromLatin1(Sample)) + LINE_EDIT_FRAME_PX;
}

QPlainTextEdit* bio_box(const QString& Text) {
  auto* Edit = new QPlainTextEdit(Text);
  Edit->setPlaceholderText(QStringLiteral("Short bio (~80 words)"));
  Edit->setAccessibleName(QStringLiteral("Short bio"));
  // Tab goes on to the next field, as from the one-line fields beside it.
  Edit->setTabChangesFocus(true);
  // The style can change font and margins when it polishes a widget, which otherwise waits until
  // the first show. The height below is computed from both, so the polish has to come first.
  Edit->ensurePolished();
  const QMargins Frame = Edit->contentsMargins();
  // A pixel more than a line's spacing for each line: the box's own layout gives its lines a
  // fraction more, and a third line cut by a pixel would bring a scroll bar.
  const int Line = int(std::ceil(QFontMetricsF(Edit->font()).lineSpacing())) + 1;
  // The height is fixed, so longer text scrolls inside the box instead of stretching the row. With
  // a line spacing of 16.3, Line is 17 + 1 = 18; a document margin of 4 and frame margins of 1 and
  // 1 then give 3 * 18 + 2 * 4 + 2 = 64 px.
  Edit->setFixedHeight(BIO_LINES * Line + 2 * int(std::ceil(Edit->document()->documentMargin())) + Frame.top() +
                       Frame.bottom());
  return Edit;
}

void tip_follows_text(QLineEdit* Edit, QObject* Context) {
  // textChanged fires only on later edits, so the text the box starts with needs its tool tip set
  // here.
  Edit->setToolTip(Edit->text());
  qz::connect(Edit, &QLineEdit::textChanged, Context, [Edit](const QString& Text) { Edit->setToolTip(Text); },
              QStringLiteral("TeamMemberRow.tip"));
}
}  // namespace

// ---- team ----

TeamMemberRowWidget::TeamMemberRowWidget(const TeamMember& Member, QWidget* Parent)
    : WrappingRowWidget(Parent), PhotoPath(Member.PhotoPath) {
  QHBoxLayout* Layout = first_line_;
  name_input = line_edit(Member.Name, QStringLiteral("Name"));
  role_input = line_edit(Member.Role, QStringLiteral("Role"));
  type_combo = choice(ngo_profile::TEAM_MEMBER_TYPES(), Member.MemberType);
  bio_input = bio_box(Member.Bio);
  // These minimums are also what minimumSizeHint adds up, so a different sample moves the width at
  // which the bio still fits on the first line.
  name_input->setMinimumWidth(text_room(name_input, NAME_ROOM_SAMPLE));
  role_input->setMinimumWidth(text_room(role_input, ROLE_ROOM_SAMPLE));
  for (QLineEdit* Edit : {name_input, role_input}) tip_follows_text(Edit, this);
  photo_button = widgets_common::make_button(photo_caption(PhotoPath), QStringLiteral("ghost"));
  // This width counts in minimumSizeHint too, through photo_button->width().
  photo_button->setFixedWidth(50);
  // The kit's side padding would leave the camera and its tick no room inside 50 px.
  photo_button->setStyleSheet(photo_button->styleSheet() +
                              QStringLiteral("QPushButton{padding:0px;}QPushButton:focus{padding:0px;}"));
  photo_button->setToolTip(photo_tip(PhotoPath));
  qz::connect(photo_button, &QPushButton::clicked, this, [this] { on_pick_photo(); },
              QStringLiteral("TeamMemberRow.pick_photo"));
  // Spare width is shared 2 : 2 : 3 between name, role and bio, while the type box and the photo
  // button have no stretch. The order here is also the tab order in which the fields were created,
  // apart from nothing else setting it.
  Layout->addWidget(name_input, 2);
  Layout->addWidget(role_input, 2);
  Layout->addWidget(type_combo, 0);
  Layout->addWidget(bio_input, 3);
  Layout->addWidget(photo_button, 0);
  // Beside a bio of several lines the one-line controls stand at its top.
  for (QWidget* OneLine : std::initializer_list<QWidget*>{name_input, role_input, type_combo, photo_button})
    Layout->setAlignment(OneLine, Qt::AlignTop);
}

// The narrowest width at which all five controls fit side by side. minimumSizeHint covers four of
// them and the three gaps between them; this adds the fourth gap and the bio's room. With a hint
// of 438, a spacing of 6 and a bio room of 190 it gives 438 + 6 + 190 = 634.
int TeamMemberRowWidget::one_line_width() const {
  return minimumSizeHint().width() + std::max(0, first_line_->spacing()) + text_room(bio_input, BIO_ROOM_SAMPLE);
}

// The width leaves the bio out on purpose: counting it would keep the row from ever becoming
// narrow enough to need wrapping. If the guarded body yields no value, the plain QWidget hint is
// used.
QSize TeamMemberRowWidget::minimumSizeHint() const {
  return guarded(QStringLiteral("TeamMemberRow.minimumSizeHint"), [&] {
           // Wrapped, the first line holds everything but the bio.
           const int Spacing = std::max(0, first_line_->spacing());
           // Four controls have three gaps between them: widths of 110, 140, 120 and 50 with a
           // spacing of 6 make 420 + 18 = 438. Spacing is held at zero or more because a layout
           // that leaves it to the style can report a negative value.
           const int Width = name_input->minimumWidth() + role_input->minimumWidth() + type_combo->sizeHint().width() +
                             photo_button->width() + 3 * Spacing;
           return QSize(Width, QWidget::minimumSizeHint().height());
         })
      .value_or(QWidget::minimumSizeHint());
}

// Moves the one bio box between the two lines. removeWidget takes it out of the layout without
// deleting it, so its text, cursor and undo history survive the move.
void TeamMemberRowWidget::rearrange(bool IsWrapped) {
  if (IsWrapped) {
    first_line_->removeWidget(bio_input);
    second_line_->addWidget(bio_input);
  } else {
    second_line_->removeWidget(bio_input);
    // The bio goes back in just before the photo button: with name, role and type at 0 to 2 and
    // the button at 3, it takes 3 and the button moves to 4. The stretch belongs to the layout
    // entry, which removeWidget dropped, so the 3 from the constructor has to be given again.
    first_line_->insertWidget(first_line_->indexOf(photo_button), bio_input, 3);
  }
}

void TeamMemberRowWidget::on_pick_photo() {
  // The file dialog runs its own event loop, during which this row can be deleted. The pointer
  // turns null in that case and is tested before any member is touched.
  const QPointer<TeamMemberRowWidget> Self(this);
  const QString Chosen = file_dialog_folder::get_open_file_name(this, QStringLiteral("Select Photo"),
                                                                QString::fromLatin1(IMAGE_FILE_FILTER));
  // An empty choice means the dialog was cancelled, and the photo set earlier stays.
  if (!Self || Chosen.isEmpty()) return;
  PhotoPath = Chosen;
  photo_button->setText(photo_caption(PhotoPath));
  photo_button->setToolTip(photo_tip(PhotoPath));
}

// Typed text is trimmed here, so a box holding only spaces counts as empty in the filter of
// TeamDialog::get_values. PhotoPath is passed on unchanged, since it comes from the record or the
// file dialog and not from typing.
TeamMember TeamMemberRowWidget::to_model() const {
  return {.Name = strip(name_input->text()),
          .Role = strip(role_input->text()),
          .MemberType = type_combo->currentText(),
          .Bio = strip(bio_input->toPlainText()),
          .PhotoPath = PhotoPath};
}

TeamDialog::TeamDialog(const NGOProfile& Profile, QWidget* Parent)
    : BaseCardDialog(QStringLiteral("👥 Edit: Team & Board"),
                     QStringLiteral("Team section · missing bios lower the completeness score"), Parent) {
  setMinimumWidth(620);
  // The call is handed add_member_button along with the rows, and the layout below uses both, so
  // it has to come first.
  rows_table = make_rows_table<TeamMemberRowWidget>(Profile.TeamMembers, add_member_button,
                                                    QStringLiteral("＋ Add member"), QStringLiteral("TeamDialog.add"));
  form_layout->addWidget(rows_table);
  form_layout->addWidget(add_member_button);
}

json_text::Json TeamDialog::get_values() const {
  // A name, a role or a bio is enough to keep a row. A row with only a role "Treasurer" stays; one
  // with just a type or a photo is dropped, since the type box can hold a value without the user
  // having entered anything.
  const QList<TeamMember> Members = rows_table->models_of<TeamMemberRowWidget>(
      [](const TeamMember& Member) { return !Member.Name.isEmpty() || !Member.Role.isEmpty() || !Member.Bio.isEmpty(); });
  json_text::Json Values = json_text::Json::object();
  Values["TeamMembers"] = record_json::to_json_safe(Members);
  return Values;
}

// ---- financials ----

AuditReportRowWidget::AuditReportRowWidget(const AuditReport& Report, QWidget* Parent)
    : QWidget(Parent), FilePath(Report.FilePath) {
  auto* Layout = new QHBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  fy_input = line_edit(Report.FinancialYear, QStringLiteral("FY 24-25"));
  // The tick caption is the same one on_pick_file sets after a choice; change both together.
  file_button = widgets_common::make_button(FilePath.isEmpty() ? QStringLiteral("＋ upload") : QStringLiteral("📎 ✔"),
                                            QStringLiteral("ghost"));
  qz::connect(file_button, &QPushButton::clicked, this, [this] { on_pick_file(); },
              QStringLiteral("AuditReportRow.pick_file"));
  Layout->addWidget(fy_input, 1);
  Layout->addWidget(file_button);
}

void AuditReportRowWidget::on_pick_file() {
  const QPointer<AuditReportRowWidget> Self(this);
  const QString Chosen = file_dialog_folder::get_open_file_name(this, QStringLiteral("Select Audit Report"),
                                                                QString::fromLatin1(DOCUMENT_FILE_FILTER));
  if (!Self || Chosen.isEmpty()) return;
  FilePath = Chosen;
  file_button->setText(QStringLiteral("📎 ✔"));
}

// The fields are filled by position and both are strings, so swapping them would still compile and
// put the path in the year. Their order has to match AuditReport.
AuditReport AuditReportRowWidget::to_model() const { return {strip(fy_input->text()), FilePath}; }

FundingHistoryRowWidget::FundingHistoryRowWidget(const FundingHistoryEntry& Entry, QWidget* Parent) : QWidget(Parent) {
  auto* Layout = new QHBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  year_input = line_edit(Entry.Year, QStringLiteral("Year"));
  year_input->setFixedWidth(60);
  donor_input = line_edit(Entry.Donor, QStringLiteral("Donor"));
  amount_input = line_edit(Entry.Amount, QStringLiteral("Amount"));
  theme_input = line_edit(Entry.Theme, QStringLiteral("Theme"));
  Layout->addWidget(year_input, 0);
  Layout->addWidget(donor_input, 2);
  Layout->addWidget(amount_input, 1);
  Layout->addWidget(theme_input, 2);
}

FundingHistoryEntry FundingHistoryRowWidget::to_model() const {
  // Four strings filled by position: the order must follow FundingHistoryEntry, as the compiler
  // can't tell a donor from a theme.
  return {strip(year_input->text()), strip(donor_input->text()), strip(amount_input->text()),
          strip(theme_input->text())};
}

FinancialsDialog::FinancialsDialog(const NGOProfile& Profile, QWidget* Parent)
    : BaseCardDialog(QStringLiteral("💰 Edit: Financials"), QStringLiteral("Track Record, budget credibility in proposals"),
                     Parent) {
  setMinimumWidth(620);
  auto* TopRow = new QHBoxLayout();
  // The budget is kept as free text; the rupee amount is only a placeholder and nothing here
  // parses it as a number.
  budget_input = line_edit(Profile.AnnualBudget, QStringLiteral("₹ 86,00,000"));
  TopRow->addWidget(labeled(QStringLiteral("Annual budget (current FY)"), budget_input));
  // Account number and IFSC share one holder widget so that a single label can stand over both.
  auto* Bank = new QWidget();
  auto* BankLayout = new QHBoxLayout(Bank);
  BankLayout->setContentsMargins(0, 0, 0, 0);
  bank_account_input = line_edit(Profile.BankAccountNumber, QStringLiteral("Account number"));
  bank_ifsc_input = line_edit(Profile.BankIfsc, QStringLiteral("IFSC"));
  BankLayout->addWidget(bank_account_input, 2);
  BankLayout->addWidget(bank_ifsc_input, 1);
  TopRow->addWidget(labeled(QStringLiteral("Bank account (for grant applications)"), Bank));
  form_layout->addLayout(TopRow);
  fcra_account_input = line_edit(Profile.FcraAccountNumber, QStringLiteral("Not added (needed for foreign grants)"));
  form_layout->addWidget(labeled(QStringLiteral("FCRA designated account"), fcra_account_input));

  audit_rows_table = make_rows_table<AuditReportRowWidget>(Profile.AuditReports, add_audit_button,
                                                           QStringLiteral("＋ Add audit report"),
                                                           QStringLiteral("FinancialsDialog.add_audit"));
  form_layout->addWidget(
      labeled(QStringLiteral("Audit reports (per financial year)"), table_with_button(audit_rows_table, add_audit_button)));

  funding_rows_table = make_rows_table<FundingHistoryRowWidget>(Profile.FundingHistory, add_funding_button,
                                                                QStringLiteral("＋ Add grant"),
                                                                QStringLiteral("FinancialsDialog.add_grant"));
  form_layout->addWidget(labeled(QStringLiteral("Funding history (past grants)"),
                                 table_with_button(funding_rows_table, add_funding_button)));
}

// Returns the message to show, or nullopt when the values may be saved. Only the IFSC is tested,
// and only for its length after trimming: blank passes, 11 characters with a space on either side
// pass, 10 give the message.
std::optional<QString> FinancialsDialog::validate() const {
  const QString Ifsc = strip(bank_ifsc_input->text());
  if (!Ifsc.isEmpty() && text::code_point_length(Ifsc) != 11) {
    return QStringLiteral("IFSC code should be 11 characters (e.g. SBIN0001234), or leave it blank.");
  }
  return std::nullopt;
}

json_text::Json FinancialsDialog::get_values() const {
  // A report is kept by its financial year alone, so a row with a chosen file but no year is
  // dropped.
  const QList<AuditReport> Reports = audit_rows_table->models_of<AuditReportRowWidget>(
      [](const AuditReport& Report) { return !Report.FinancialYear.isEmpty(); });
  // A donor or a year keeps a grant; a row with only an amount or a theme is dropped.
  const QList<FundingHistoryEntry> Grants = funding_rows_table->models_of<FundingHistoryRowWidget>(
      [](const FundingHistoryEntry& Entry) { return !Entry.Donor.isEmpty() || !Entry.Year.isEmpty(); });
  json_text::Json Values = json_text::Json::object();
  // These boxes are read directly, with no to_model to trim them, so each is stripped here. For
  // the IFSC that makes the saved text the same one validate measured.
  Values["AnnualBudget"] = record_json::to_json_safe(strip(budget_input->text()));
  Values["BankAccountNumber"] = record_json::to_json_safe(strip(bank_account_input->text()));
  Values["BankIfsc"] = record_json::to_json_safe(strip(bank_ifsc_input->text()));
  Values["FcraAccountNumber"] = record_json::to_json_safe(strip(fcra_account_input->text()));
  Values["AuditReports"] = record_json::to_json_safe(Reports);
  Values["FundingHistory"] = record_json::to_json_safe(Grants);
  return Values;
}

}  // namespace qz

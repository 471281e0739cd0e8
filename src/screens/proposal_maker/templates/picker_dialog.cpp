/*
 * Lets the user filter the template catalogue, look at one template's structure and leave with its
 * Id and an action. A filter change runs reload, which searches the repository, rebuilds the list
 * and restores the selection; a selection change ends in show_template, which sets current_ and
 * fills the detail pane. The buttons act on current_, not on the list. Whether a plan function was
 * passed decides the mode: with one, the main button applies to the open proposal and a second
 * button starts a new one; without it, the main button starts a new proposal.
 */
#include "screens/proposal_maker/templates/picker_dialog.h"

#include "core/font_manager.h"
#include "core/qt_connect.h"
#include "repositories/proposal_template_repository.h"
#include "screens/ngo_profile/widgets_common.h"
#include "services/visuals/document_visuals.h"
#include "utils/dates.h"
#include "utils/html.h"
#include "widgets/accessibility.h"
#include "widgets/feedback.h"
#include "widgets/hairline_splitter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace qz {

namespace template_picker {

// These labels hold characters outside ASCII and are decoded as UTF-8 by u8; reading them as
// Latin-1 would garble the ellipsis.
const char* const SEARCH_PLACEHOLDER = "Search templates, funders or sections\u2026";
const char* const FUNDER_FORMAT_LABEL = "Funder's format";
const char* const BEST_PRACTICE_LABEL = "Best practice";
const char* const USE_BUTTON_LABEL = "Use this template";
const char* const NEW_PROPOSAL_LABEL = "Start new proposal";
const char* const APPLY_LABEL = "Apply to this proposal";
const char* const EMPTY_LIST_TEXT = "No templates match. Clear the search or a filter.";
const char* const APPLY_NOTE =
    "Apply to this proposal keeps every word you have written: your sections stay where they are, the template's "
    "missing sections are added around them, and the proposal takes the template's style (theme, numbering, cover, "
    "Contents, and a header and footer if yours are empty). One Ctrl+Z takes the document back.";

// Built on the first call and then shared, so the returned reference stays valid while the program
// runs. A kind that is not listed gets the fallback sign in glyph_of.
const std::vector<std::pair<QString, QString>>& VISUAL_GLYPHS() {
  static const std::vector<std::pair<QString, QString>> Glyphs = {
      {QStringLiteral("kpi"), QStringLiteral("\u25A6")},
      {QStringLiteral("bar"), QStringLiteral("\u25AE")},
      {QStringLiteral("line"), QString::fromUtf8("\U0001F4C8")},
      {QStringLiteral("donut"), QStringLiteral("\u25D4")},
      {QStringLiteral("gantt"), QStringLiteral("\u25A4")},
      {QStringLiteral("results_chain"), QStringLiteral("\u279C")},
      {QStringLiteral("process"), QStringLiteral("\u279C")},
      {QStringLiteral("pictogram"), QString::fromUtf8("\U0001F465")},
      {QStringLiteral("risk"), QStringLiteral("\u26A0")},
      {QStringLiteral("photo"), QString::fromUtf8("\U0001F5BC")},
      {QStringLiteral("funding"), QStringLiteral("\u25AE")},
      {QStringLiteral("milestones"), QStringLiteral("\u2022")},
      {QStringLiteral("art_band"), QStringLiteral("\u25C6")},
  };
  return Glyphs;
}

// Pads with zeros to three digits so that short numbers line up: 7 gives "#007" and 42 gives
// "#042". A longer number is shown whole.
QString number_text(int Number) { return QStringLiteral("#") + QStringLiteral("%1").arg(Number, 3, 10, QLatin1Char('0')); }

// Writes day, short month name and year, with the month name taken from a fixed English table, so
// the result does not change with the system's language. Month 3 reads entry 2, "Mar". Text that
// is not a valid date comes back unchanged, so an empty value stays empty and the banner can leave
// its clause out.
QString readable_checked_on(const QString& CheckedOn) {
  static const char* const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::optional<QDate> Date = dates::parse_iso_date(CheckedOn);
  if (!Date || !Date->isValid()) return CheckedOn;
  return QString::number(Date->day()) + QLatin1Char(' ') + QString::fromLatin1(Months[Date->month() - 1]) +
         QLatin1Char(' ') + QString::number(Date->year());
}

bool is_openable_source_url(const QString& Address) {
  const QUrl Url(Address, QUrl::StrictMode);
  if (!Url.isValid() || Url.host().isEmpty()) return false;
  const QString Scheme = Url.scheme().toLower();
  return Scheme == QLatin1String("http") || Scheme == QLatin1String("https");
}

}  // namespace template_picker

namespace {

using namespace template_picker;

QString u8(const char* Text) { return QString::fromUtf8(Text); }
QString muted() { return widgets_common::PALETTE().at(QStringLiteral("muted")); }
// Gives the bare number; the style sheets that use it add "px" themselves.
QString font_px(const char* Tier) { return QString::number(font_manager::FONTS().at(QString::fromLatin1(Tier))); }

QString glyph_of(const QString& Kind) {
  for (const auto& [Key, Glyph] : VISUAL_GLYPHS()) {
    if (Key == Kind) return Glyph;
  }
  // An unlisted kind still gets a sign, the same one that art_band has.
  return QStringLiteral("\u25C6");
}

QString label_of(const QString& Kind) {
  for (const auto& [Key, Label] : document_visuals::KIND_LABELS()) {
    if (Key == Kind) return Label;
  }
  // Without a label the raw kind is shown, so the visual does not vanish from the structure.
  return Kind;
}

QString kind_word(const ProposalTemplate& Template) {
  return u8(Template.IsFunderFormat() ? FUNDER_FORMAT_LABEL : BEST_PRACTICE_LABEL);
}

}  // namespace

// The plan function has to be stored before build_ui, which tests it to choose the labels and
// buttons. reload comes last because it reads the filter controls and writes to the list, the
// labels and the buttons, all of which must exist by then.
TemplatePickerDialog::TemplatePickerDialog(const ProposalTemplateRepository& Repository, QWidget* Parent,
                                           TemplatePlanFunction PlanForCurrent, QString CurrentTitle)
    : QDialog(Parent),
      plan_for_current_(std::move(PlanForCurrent)),
      current_title_(std::move(CurrentTitle)),
      repository_(Repository) {
  setWindowTitle(QStringLiteral("Templates"));
  setMinimumSize(MIN_DIALOG_WIDTH, MIN_DIALOG_HEIGHT);
  build_ui();
  reload();
}

void TemplatePickerDialog::build_ui() {
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(12, 12, 12, 12);
  Layout->setSpacing(9);
  Layout->addLayout(build_filter_row());
  QSplitter* Splitter = hairline_splitter::make_splitter(Qt::Horizontal, this);
  Splitter->addWidget(build_list_pane());
  Splitter->addWidget(build_detail_pane());
  Splitter->setStretchFactor(0, LIST_STRETCH);
  Splitter->setStretchFactor(1, DETAIL_STRETCH);
  // Neither pane can be dragged shut, so the list and the details both stay in view.
  Splitter->setCollapsible(0, false);
  Splitter->setCollapsible(1, false);
  Layout->addWidget(Splitter, 1);
  Layout->addLayout(build_footer());
}

QHBoxLayout* TemplatePickerDialog::build_filter_row() {
  // Held here until it is handed over: reading the categories below can fail, and the row is
  // then dropped with the dialog's construction instead of being left behind.
  auto Row = std::make_unique<QHBoxLayout>();
  Row->setSpacing(8);
  search_field = new QLineEdit(this);
  search_field->setPlaceholderText(u8(SEARCH_PLACEHOLDER));
  search_field->setClearButtonEnabled(true);
  accessibility::name_control(search_field, QStringLiteral("Search templates"),
                              QStringLiteral("Filters by name, funder, section heading or guidance"));
  Row->addWidget(search_field, 1);

  category_filter = new QComboBox(this);
  // The first entry carries an empty key, which reload hands to the search as the category.
  category_filter->addItem(QStringLiteral("All categories"), QString());
  for (const TemplateCategory& Category : repository_.list_categories()) {
    category_filter->addItem(Category.Label, Category.Key);
  }
  accessibility::name_control(category_filter, QStringLiteral("Category"),
                              QStringLiteral("Shows only templates of one kind"));
  Row->addWidget(category_filter);

  funder_only_check = new QCheckBox(QStringLiteral("Funder formats only"), this);
  funder_only_check->setToolTip(QStringLiteral("Only templates that follow a form a named funder publishes"));
  Row->addWidget(funder_only_check);

  // The filters are connected only after the combo box is filled. Its first item moves the current
  // index from -1 to 0, and a connected reload would then use template_list, which build_list_pane
  // has not created yet.
  qz::connect(search_field, &QLineEdit::textChanged, this, [this](const QString&) { reload(); });
  qz::connect(category_filter, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) { reload(); });
  qz::connect(funder_only_check, &QCheckBox::toggled, this, [this](bool) { reload(); });
  // The caller's addLayout takes ownership of the row.
  return Row.release();
}

QWidget* TemplatePickerDialog::build_list_pane() {
  auto* Pane = new QWidget(this);
  auto* Layout = new QVBoxLayout(Pane);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(5);
  count_label = new QLabel(Pane);
  count_label->setStyleSheet(QStringLiteral("color:") + muted() + QStringLiteral("; font-size:") + font_px("small") +
                             QStringLiteral("px; font-weight:600;"));
  Layout->addWidget(count_label);
  template_list = new QListWidget(Pane);
  template_list->setWordWrap(true);
  // With word wrap on and no horizontal bar, a long name continues on the next line instead of
  // running out of view.
  template_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  template_list->setStyleSheet(QStringLiteral("QListWidget{font-size:") + font_px("small") +
                               QStringLiteral("px;} QListWidget::item{padding:5px 4px;}"));
  accessibility::name_control(template_list, QStringLiteral("Templates"),
                              QStringLiteral("The proposal templates that match the filters"));
  qz::connect(template_list, &QListWidget::currentItemChanged, this,
              [this](QListWidgetItem* Current, QListWidgetItem* Previous) { on_selection_changed(Current, Previous); });
  // A double click or an activation from the keyboard does what the main button does, so in apply
  // mode it applies the template rather than starting a new proposal.
  qz::connect(template_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { on_primary_clicked(); });
  qz::connect(template_list, &QListWidget::itemActivated, this, [this](QListWidgetItem*) { on_primary_clicked(); });
  Layout->addWidget(template_list, 1);
  empty_label = new QLabel(u8(EMPTY_LIST_TEXT), Pane);
  empty_label->setWordWrap(true);
  empty_label->setStyleSheet(QStringLiteral("color:") + muted() + QStringLiteral(";"));
  // Stays hidden until reload finds no match.
  empty_label->hide();
  Layout->addWidget(empty_label);
  return Pane;
}

QHBoxLayout* TemplatePickerDialog::build_footer() {
  // Set before the button is made and kept, since show_template writes the same label again for
  // each template shown.
  primary_label_ = u8(plan_for_current_ ? APPLY_LABEL : USE_BUTTON_LABEL);
  auto* Row = new QHBoxLayout();
  Row->setSpacing(8);
  apply_summary_label = new QLabel(this);
  apply_summary_label->setWordWrap(true);
  apply_summary_label->setStyleSheet(QStringLiteral("color:") + muted() + QStringLiteral("; font-size:") +
                                     font_px("small") + QStringLiteral("px;"));
  Row->addWidget(apply_summary_label, 1);
  QPushButton* Cancel = widgets_common::make_button(QStringLiteral("Cancel"), QStringLiteral("secondary"));
  // The dialog owns the button from here on, before the row is attached to the dialog's layout.
  Cancel->setParent(this);
  qz::connect(Cancel, &QPushButton::clicked, this, [this] { reject(); });
  Row->addWidget(Cancel);
  // Without an open proposal new_button stays null, which is why show_template tests it before
  // use.
  if (plan_for_current_) {
    new_button = widgets_common::make_button(u8(NEW_PROPOSAL_LABEL), QStringLiteral("secondary"));
    new_button->setParent(this);
    accessibility::name_control(new_button, u8(NEW_PROPOSAL_LABEL),
                                QStringLiteral("Starts a separate new proposal from this template"));
    qz::connect(new_button, &QPushButton::clicked, this, [this] { on_use_clicked(); });
    Row->addWidget(new_button);
  }
  use_button = widgets_common::make_button(primary_label_, QStringLiteral("primary"));
  use_button->setParent(this);
  // As the default button it also answers Enter pressed in the search field.
  use_button->setDefault(true);
  accessibility::name_control(use_button, primary_label_,
                              plan_for_current_
                                  ? QStringLiteral("Adds the template's sections and style to the open proposal, "
                                                   "keeping its text")
                                  : QStringLiteral("Starts a new proposal with this template's structure"));
  qz::connect(use_button, &QPushButton::clicked, this, [this] { on_primary_clicked(); });
  Row->addWidget(use_button);
  return Row;
}

QScrollArea* TemplatePickerDialog::build_detail_pane() {
  // Created without a parent; the scroll area takes ownership in setWidget below.
  auto* Pane = new QWidget();
  auto* Layout = new QVBoxLayout(Pane);
  Layout->setContentsMargins(12, 0, 4, 0);
  Layout->setSpacing(8);
  const QString Small = font_px("small");
  name_label = new QLabel(Pane);
  name_label->setWordWrap(true);
  name_label->setStyleSheet(QStringLiteral("font-size:") + font_px("medium") + QStringLiteral("px; font-weight:700;"));
  meta_label = new QLabel(Pane);
  meta_label->setWordWrap(true);
  meta_label->setStyleSheet(QStringLiteral("color:") + muted() + QStringLiteral("; font-size:") + Small +
                            QStringLiteral("px;"));
  verify_banner = new Banner(Pane, QString(), QStringLiteral("warning"), QString(), false);
  tip_label = new QLabel(Pane);
  tip_label->setWordWrap(true);
  tip_label->setStyleSheet(QStringLiteral("font-size:") + Small + QStringLiteral("px;"));
  auto* SectionsTitle = new QLabel(QStringLiteral("What this template builds"), Pane);
  SectionsTitle->setStyleSheet(QStringLiteral("font-weight:700; font-size:") + Small +
                               QStringLiteral("px; margin-top:4px;"));
  structure_label = new QLabel(Pane);
  structure_label->setWordWrap(true);
  // The text is set as markup, so structure_html has to escape the catalogue text that it puts
  // between its own tags.
  structure_label->setTextFormat(Qt::RichText);
  structure_label->setStyleSheet(QStringLiteral("font-size:") + Small + QStringLiteral("px;"));
  source_label = new QLabel(Pane);
  source_label->setWordWrap(true);
  source_label->setTextFormat(Qt::RichText);
  source_label->setStyleSheet(QStringLiteral("font-size:") + Small + QStringLiteral("px;"));
  // The catalogue's address is opened here, and only when it is a web address: a stored link
  // never reaches the desktop's handler for files or other schemes.
  source_label->setOpenExternalLinks(false);
  // Links answer to both the mouse and the keyboard; either way the click arrives as linkActivated
  // and goes through the address check.
  source_label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  qz::connect(source_label, &QLabel::linkActivated, this,
              [this](const QString& Address) { on_source_link_activated(Address); });
  // The casts give the braced list one common element type, which the loop needs because Banner
  // and QLabel are different classes.
  for (QWidget* Widget : {static_cast<QWidget*>(name_label), static_cast<QWidget*>(meta_label),
                          static_cast<QWidget*>(verify_banner), static_cast<QWidget*>(tip_label),
                          static_cast<QWidget*>(SectionsTitle), static_cast<QWidget*>(structure_label),
                          static_cast<QWidget*>(source_label)}) {
    Layout->addWidget(Widget);
  }
  Layout->addStretch(1);
  auto* Scroll = new QScrollArea(this);
  // The pane follows the width of the scroll area, so the wrapped labels break their lines again
  // when the splitter moves.
  Scroll->setWidgetResizable(true);
  Scroll->setFrameShape(QFrame::NoFrame);
  // Called once the pane has its layout, because Qt wants the layout in place before the widget is
  // handed over.
  Scroll->setWidget(Pane);
  return Scroll;
}

void TemplatePickerDialog::reload() {
  // Copied first, because show_template replaces current_ further down.
  const QString KeepId = current_ ? current_->Id : QString();
  templates_ = repository_.search(search_field->text(), category_filter->currentData().toString(),
                                  funder_only_check->isChecked());
  // With signals blocked, clearing and refilling the list does not run on_selection_changed for
  // states in between, when the rows and templates_ do not match yet.
  template_list->blockSignals(true);
  template_list->clear();
  int SelectRow = 0;
  for (int Row = 0; Row < templates_.size(); ++Row) {
    const ProposalTemplate& Template = templates_[Row];
    // An empty funder leaves its clause out rather than a dangling separator.
    auto* Item = new QListWidgetItem(number_text(Template.Number) + QStringLiteral("  ") + Template.Name +
                                     QLatin1Char('\n') + kind_word(Template) +
                                     (Template.Funder.isEmpty() ? QString() : QStringLiteral(" \u00B7 ") + Template.Funder));
    Item->setData(TEMPLATE_ID_ROLE, Template.Id);
    template_list->addItem(Item);
    // The template shown before keeps its selection wherever it now stands: one that was at row 5
    // and is at row 1 after filtering is selected at row 1. If the filter dropped it, row 0 is
    // used.
    if (!KeepId.isEmpty() && Template.Id == KeepId) SelectRow = Row;
  }
  template_list->blockSignals(false);
  empty_label->setVisible(templates_.isEmpty());
  count_label->setText(QString::number(templates_.size()) + QStringLiteral(" of 100 templates"));
  // There is no row to select, so the details are cleared and the buttons switched off here.
  if (templates_.isEmpty()) {
    show_template(std::nullopt);
    return;
  }
  template_list->setCurrentRow(SelectRow);
  // The direct call fills the pane even if setCurrentRow reports no change. When it does report
  // one, the same template is simply shown a second time.
  on_selection_changed(template_list->currentItem(), nullptr);
}

// Finds the template by the Id stored on the item rather than by its row. No current item, or an
// Id that is not in templates_, clears the details.
void TemplatePickerDialog::on_selection_changed(QListWidgetItem* Current, QListWidgetItem*) {
  const QString Id = Current != nullptr ? Current->data(TEMPLATE_ID_ROLE).toString() : QString();
  for (const ProposalTemplate& Template : templates_) {
    if (!Id.isEmpty() && Template.Id == Id) {
      show_template(Template);
      return;
    }
  }
  show_template(std::nullopt);
}

// The Id and action are set before accept, because the caller may read them as soon as the dialog
// closes. With no template shown nothing happens and the dialog stays open.
void TemplatePickerDialog::on_use_clicked() {
  if (!current_) return;
  selected_template_id = current_->Id;
  selected_action = QString::fromLatin1(ACTION_NEW);
  accept();
}

void TemplatePickerDialog::on_primary_clicked() {
  // Without a plan there is no open proposal to apply to, so the main button takes the path of a
  // new proposal and reports ACTION_NEW.
  if (!plan_for_current_) {
    on_use_clicked();
    return;
  }
  if (!current_) return;
  selected_template_id = current_->Id;
  selected_action = QString::fromLatin1(ACTION_APPLY);
  accept();
}

void TemplatePickerDialog::show_template(const std::optional<ProposalTemplate>& Template) {
  // current_ keeps its own copy, so it stays valid when reload replaces templates_. It is set
  // before the early return, so clearing the pane also leaves the buttons nothing to act on.
  current_ = Template;
  if (!Template) {
    for (QLabel* Label : {name_label, meta_label, tip_label, structure_label, source_label}) Label->setText(QString());
    verify_banner->hide();
    use_button->setEnabled(false);
    if (new_button != nullptr) new_button->setEnabled(false);
    apply_summary_label->setText(QString());
    return;
  }
  const QString Dot = QStringLiteral(" \u00B7 ");
  name_label->setText(number_text(Template->Number) + Dot + Template->Name);
  // A fact the catalogue leaves empty leaves its clause out, separator and all.
  QStringList Meta{kind_word(*Template), Template->Funder, Template->Length,
                   Template->Theme.isEmpty() ? QString()
                                             : QStringLiteral("opens in the ") + Template->Theme + QStringLiteral(" theme")};
  // A null QString compares equal to an empty one, so this drops the empty facts of both sorts. A
  // template with no funder and no theme is left with its kind and length, joined by a single dot.
  Meta.removeAll(QString());
  meta_label->setText(Meta.join(Dot));
  // The warning is shown only for a template that follows a funder's form, since only there can
  // the published form have changed after the catalogue was checked.
  if (Template->IsFunderFormat()) {
    const QString CheckedOn = checked_on_text();
    verify_banner->set_message(
        (Template->Funder.isEmpty() ? QStringLiteral("Follows the funder's published form")
                                    : QStringLiteral("Follows the form published by ") + Template->Funder) +
        (CheckedOn.isEmpty() ? QString() : QStringLiteral(", as checked on ") + CheckedOn) +
        QStringLiteral(". Funders change their forms between calls \u2014 compare the headings "
                       "with the call you are answering."));
    verify_banner->show();
  } else {
    verify_banner->hide();
  }
  tip_label->setText(Template->Tip);
  // Hidden when empty, so the layout leaves no gap for it.
  tip_label->setVisible(!Template->Tip.isEmpty());
  // Stays unset when there is no open proposal, which differs from a plan that finds none of the
  // sections present: the latter still gets status marks and a summary.
  std::optional<QMap<int, bool>> Present;
  if (plan_for_current_) Present = plan_for_current_(*Template);
  structure_label->setText(structure_html(*Template, Present));
  // The stored address goes into the attribute escaped, so it can never end the attribute early.
  source_label->setText(Template->SourceUrl.isEmpty()
                            ? QString()
                            : QStringLiteral("<a href=\"") + html::escape(Template->SourceUrl) +
                                  QStringLiteral("\">Open the funder's source form \u2197</a>"));
  use_button->setEnabled(true);
  if (new_button != nullptr) new_button->setEnabled(true);
  use_button->setText(primary_label_);
  if (!Present) {
    apply_summary_label->setText(QString());
    return;
  }
  // Counts the sections marked present; the rest are those to be added. A plan of 9 sections with
  // 4 present reads as 4 kept and 5 added.
  int Kept = 0;
  for (bool IsPresent : *Present) Kept += IsPresent ? 1 : 0;
  apply_summary_label->setText(QStringLiteral("Applying keeps your ") + QString::number(Kept) +
                               QStringLiteral(" matching section(s) as written and adds ") +
                               QString::number(Present->size() - Kept) +
                               QStringLiteral(". One Ctrl+Z takes it back."));
}

QString TemplatePickerDialog::checked_on_text() const { return readable_checked_on(repository_.checked_on()); }

// Collects one entry for each line of the structure and joins them with line breaks at the end.
// Without Present it describes the template alone; with it, each section also says whether it is
// kept or added.
QString TemplatePickerDialog::structure_html(const ProposalTemplate& Template,
                                             const std::optional<QMap<int, bool>>& Present) {
  const QString Muted = muted();
  QStringList Lines;
  if (Present) {
    // The break at the end of this entry and the one from the join together leave an empty line
    // below the note.
    Lines << QStringLiteral("<span style='color:") + Muted + QStringLiteral(";'>") + html::escape(u8(APPLY_NOTE)) +
                 QStringLiteral("</span><br>");
  }
  QString Cover = QStringLiteral("<b>Cover page</b> \u2014 abstract art, title, funder, amount (no header or footer)");
  if (Present) Cover += QStringLiteral(" \u00B7 added only if your proposal has no cover");
  Lines << Cover << QStringLiteral("<b>Contents</b> \u2014 every section with its page number");
  const bool HasFunderNumbering = Template.HasFunderNumbering();
  for (int Index = 1; Index <= Template.Sections.size(); ++Index) {
    const TemplateSection& Section = Template.Sections[Index - 1];
    // The section's own number comes first. Under funder numbering a section without one stays
    // unnumbered, because a made-up number would not match the form; otherwise its place is used,
    // so the third section shows "3.".
    const QString Number = !Section.Number.isEmpty() ? Section.Number
                           : HasFunderNumbering      ? QString()
                                                     : QString::number(Index) + QLatin1Char('.');
    QStringList Visuals;
    for (const QString& Kind : Section.Visuals) {
      // The art band is left out of the visuals named under a section.
      if (Kind == QLatin1String("art_band")) continue;
      Visuals << glyph_of(Kind) + QLatin1Char(' ') + label_of(Kind);
    }
    QString Status;
    if (Present) {
      // A section index that the plan does not hold counts as missing and is shown as one to be
      // added.
      if (Present->value(Index, false)) {
        Status = QStringLiteral("\u2713 in your proposal \u2014 kept as written \u00B7 ");
        // A kept section gets no template body when the template is applied, so listing its
        // visuals would promise pictures that are not inserted.
        Visuals.clear();
      } else {
        Status = QStringLiteral("\uFF0B will be added \u00B7 ");
      }
    }
    QString Line = Status + QStringLiteral("<b>") + html::escape(Number) + QLatin1Char(' ') +
                   html::escape(Section.Heading) + QStringLiteral("</b>");
    if (!Section.Guidance.isEmpty()) Line += QStringLiteral(" \u2014 ") + html::escape(Section.Guidance);
    if (!Visuals.isEmpty()) {
      Line += QStringLiteral("<br><span style='color:") + Muted + QStringLiteral(";'>&nbsp;&nbsp;&nbsp;") +
              Visuals.join(QStringLiteral(" \u00B7 ")) + QStringLiteral("</span>");
    }
    Lines << Line;
  }
  Lines << QStringLiteral("<span style='color:") + Muted +
               QStringLiteral(";'>Header and footer on every page after the cover.</span>");
  return Lines.join(QStringLiteral("<br>"));
}

void TemplatePickerDialog::on_source_link_activated(const QString& Address) {
  // An address that fails the check is ignored without a message.
  if (is_openable_source_url(Address)) QDesktopServices::openUrl(QUrl(Address));
}

}  // namespace qz

/*
 * Compares two stored HTML versions of a proposal and runs the windows that list, compare,
 * restore, rename, pin and delete them. The free functions reduce HTML to sections or words and
 * return plain data or HTML fragments, and the compare window feeds its two versions through them
 * while it is being constructed. The history window keeps a list of versions and a matching list
 * of checkboxes; its handlers go from ticked boxes to ids to versions and act through the
 * repository, and a write that succeeds is followed by a fresh read of the list. A restore has two
 * halves: do_restore asks and starts it, and restore_ended finishes it, lifts the busy state and
 * carries out a close asked for meanwhile.
 */
#include "screens/proposal_maker/versions/dialogs.h"

#include "core/crash_logger.h"
#include "core/db.h"
#include "core/font_manager.h"
#include "core/guarded.h"
#include "core/locale_service.h"
#include "core/qt_connect.h"
#include "core/store_failure.h"
#include "core/theme.h"
#include "screens/ngo_profile/widgets_common.h"
#include "services/document/proposal_document.h"
#include "utils/dates.h"
#include "utils/html.h"
#include "utils/sequence_match.h"
#include "utils/text.h"
#include "widgets/prompter.h"
#include "widgets/store_failure_box.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace qz::version_dialogs {

std::unique_ptr<QTextDocument> build_document(const QString& ContentHtml) {
  auto Document = std::make_unique<QTextDocument>();
  Document->setHtml(ContentHtml);
  return Document;
}

namespace {

// Rows ("Staff", "100") and ("Travel", "") give "Staff 100 | Travel " with a trailing space, which
// goes only if the table ends its section and store strips the body.
QString flatten_table(const std::vector<QStringList>& Rows) {
  QStringList Lines;
  Lines.reserve(qsizetype(Rows.size()));
  // Cells are kept as they are: an empty cell leaves two spaces, a cell's paragraphs their breaks.
  for (const QStringList& Row : Rows) Lines << Row.join(u' ');
  return Lines.join(QStringLiteral(" | "));
}

// Keeps sections in order of first appearance with quick lookup by heading. Each value in index_
// is the position of that heading in map_; entries are only appended or overwritten, so the
// positions stay right.
class OrderedBodies {
 public:
  // Storing "Goals", "Budget" and "Goals" again leaves two entries, "Goals" still first. The later
  // body replaces the earlier one even when it is empty; the two are not joined.
  void store(const QString& Heading, const QStringList& Buffer) {
    const QString Body = text::strip(Buffer.join(u' '));
    const auto Found = index_.constFind(Heading);
    if (Found != index_.constEnd()) {
      map_[std::size_t(*Found)].second = Body;
      return;
    }
    index_.insert(Heading, qsizetype(map_.size()));
    map_.emplace_back(Heading, Body);
  }
  // Moves the sections out and leaves index_ pointing at positions that are gone, so it must be
  // the last call on the object.
  SectionBodyMap take() { return std::move(map_); }

 private:
  SectionBodyMap map_;
  QHash<QString, qsizetype> index_;
};

// Index must have been built from this same Map. The result points into Map and holds only while
// Map lives unchanged; null means the heading is missing, which is not the same as a section with
// an empty body.
const QString* find_body(const SectionBodyMap& Map, const QHash<QString, qsizetype>& Index, const QString& Key) {
  const auto Found = Index.constFind(Key);
  return Found == Index.constEnd() ? nullptr : &Map[std::size_t(*Found)].second;
}

// Relies on each heading being in Map once, as OrderedBodies ensures; with a repeated heading the
// last position would win.
QHash<QString, qsizetype> index_of(const SectionBodyMap& Map) {
  QHash<QString, qsizetype> Index;
  Index.reserve(qsizetype(Map.size()));
  for (std::size_t I = 0; I < Map.size(); ++I) Index.insert(Map[I].first, qsizetype(I));
  return Index;
}

std::vector<QString> words_of(const QString& Text) {
  const QStringList Words = text::split(Text);
  return std::vector<QString>(Words.begin(), Words.end());
}

// Takes the half-open range From to To: 2 and 4 give words 2 and 3, and equal bounds give an empty
// string. The text is escaped here, before the callers wrap it in spans, so a "<" typed in a
// proposal stays a character while the spans remain markup.
QString joined(const std::vector<QString>& Words, int From, int To) {
  QString Out;
  for (int I = From; I < To; ++I) {
    if (I > From) Out += u' ';
    Out += Words[std::size_t(I)];
  }
  return html::escape(Out);
}

}  // namespace

SectionBodyMap section_body_map(const QString& ContentHtml) {
  const std::unique_ptr<QTextDocument> Document = build_document(ContentHtml);
  OrderedBodies Bodies;
  // Empty until the first heading is met. Being optional, it tells "no heading yet" from a heading
  // whose own text is empty, which still opens a section.
  std::optional<QString> Current;
  QStringList Buffer;
  for (const DocumentBlock& Block : proposal_document::walk_document_blocks(*Document)) {
    if (Block.Kind == QLatin1String(proposal_document::KIND_HEADING)) {
      // A section is stored only when the next heading shows that it is complete. Before the first
      // heading there is nothing to store, and the text gathered so far is dropped by the clear
      // below.
      if (Current) Bodies.store(*Current, Buffer);
      Current = Block.Text;
      Buffer.clear();
    } else if (Block.Kind == QLatin1String(proposal_document::KIND_TABLE)) {
      Buffer << flatten_table(Block.TableRows);
    } else {
      Buffer << Block.Text;
    }
  }
  // The last section has no heading after it to close it, so it is stored here; without this line
  // it would be lost. A document with no headings gives an empty map.
  if (Current) Bodies.store(*Current, Buffer);
  return Bodies.take();
}

// With A holding Goals "x" and Budget "y", and B holding Goals "z" and Team "w", the result is
// Goals changed, Team added, Budget removed. Sections are matched by heading text alone: a renamed
// heading appears as one added and one removed, and a section that only moved is not reported.
std::vector<SectionChange> compute_section_changes(const QString& ContentHtmlA, const QString& ContentHtmlB) {
  const SectionBodyMap A = section_body_map(ContentHtmlA);
  const SectionBodyMap B = section_body_map(ContentHtmlB);
  const QHash<QString, qsizetype> IndexA = index_of(A);
  const QHash<QString, qsizetype> IndexB = index_of(B);
  std::vector<SectionChange> Changes;
  for (const auto& [Name, Body] : B) {
    const QString* Before = find_body(A, IndexA, Name);
    if (!Before)
      Changes.push_back({Name, QStringLiteral("added")});
    else if (*Before != Body)
      Changes.push_back({Name, QStringLiteral("changed")});
  }
  for (const auto& Entry : A)
    if (!find_body(B, IndexB, Entry.first)) Changes.push_back({Entry.first, QStringLiteral("removed")});
  return Changes;
}

// Walks the matcher's opcodes and builds both sides at once. "a b c" against "a x c d" gives equal
// a, replace b by x, equal c, insert d: the left side strikes out b, the right side underlines x
// and d. The colours are written into the fragments, so a later theme change does not reach HTML
// already built.
std::pair<QString, QString> word_diff_html(const QString& TextA, const QString& TextB) {
  const QChar Quote = u'"';
  const QString RemovedOpen = QStringLiteral("<span style=") + Quote + QStringLiteral("background:") +
                              theme::COLORS().at(QStringLiteral("danger_soft")) +
                              QStringLiteral("; text-decoration:line-through;") + Quote + u'>';
  const QString AddedOpen = QStringLiteral("<span style=") + Quote + QStringLiteral("background:") +
                            theme::COLORS().at(QStringLiteral("success_soft")) +
                            QStringLiteral("; text-decoration:underline;") + Quote + u'>';
  const QString Close = QStringLiteral("</span>");

  const sequence_match::SequenceMatcher<QString> Matcher(words_of(TextA), words_of(TextB), {}, true);
  // The opcode ranges count words in the matcher's own two sequences, so the words are read back
  // from it; the vectors it was built from were temporaries.
  const std::vector<QString>& A = Matcher.a();
  const std::vector<QString>& B = Matcher.b();
  QStringList Left;
  QStringList Right;
  for (const sequence_match::Opcode& Op : Matcher.get_opcodes()) {
    switch (Op.Tag) {
      case sequence_match::OpTag::Equal:
        Left << joined(A, Op.I1, Op.I2);
        Right << joined(B, Op.J1, Op.J2);
        break;
      case sequence_match::OpTag::Replace:
        Left << RemovedOpen + joined(A, Op.I1, Op.I2) + Close;
        Right << AddedOpen + joined(B, Op.J1, Op.J2) + Close;
        break;
      case sequence_match::OpTag::Delete:
        // Only the left side gets a piece: an empty one on the right would leave a stray space
        // after the final join. Insert is the mirror case.
        Left << RemovedOpen + joined(A, Op.I1, Op.I2) + Close;
        break;
      case sequence_match::OpTag::Insert:
        Right << AddedOpen + joined(B, Op.J1, Op.J2) + Close;
        break;
    }
  }
  return {Left.join(u' '), Right.join(u' ')};
}

QString created_at_text(const QString& CreatedAt) {
  const std::optional<QDateTime> When = dates::parse_iso_datetime(CreatedAt);
  // A text that does not parse and a parsed but invalid time both fall back to the stored text, so
  // the row still shows something.
  if (!When || !When->isValid()) return CreatedAt;
  return LocaleService::instance().format_configured_date(When->date()) + QStringLiteral(", ") +
         dates::strftime(*When, QStringLiteral("%H:%M"));
}

}  // namespace qz::version_dialogs

namespace qz {
namespace {

int small_font_px() { return font_manager::FONTS().at(QStringLiteral("small")); }

QString muted_label_style() {
  return QStringLiteral("color:%1; font-size:%2px;")
      .arg(widgets_common::PALETTE().at(QStringLiteral("muted")))
      .arg(small_font_px());
}

// The name shown for a version in the history rows and the compare panes: its label, or its
// trigger when the label is empty.
QString version_name(const ProposalVersion& Version) { return Version.Label.isEmpty() ? Version.Trigger : Version.Label; }

}  // namespace

// ---- compare dialog ----------------------------------------------------------------------

CompareDialog::CompareDialog(ProposalVersion VersionA, ProposalVersion VersionB, QWidget* parent)
    : QDialog(parent), version_a_(std::move(VersionA)), version_b_(std::move(VersionB)) {
  setWindowTitle(QStringLiteral("Compare v%1 \u2194 v%2").arg(version_a_.VersionNumber).arg(version_b_.VersionNumber));
  resize(820, 560);
  auto* Root = new QVBoxLayout(this);
  // Reads version_a_ and version_b_, which the initializer list has already filled. The
  // constructor's parameters have been moved from by now, so the body must use the members.
  Root->addWidget(build_change_summary_bar());

  QString PlainA;
  QString PlainB;
  {
    // The block frees this parsed document as soon as its plain text is taken, so the two
    // documents are not held in memory together.
    const std::unique_ptr<QTextDocument> DocumentA = version_dialogs::build_document(version_a_.ContentHtml);
    PlainA = DocumentA->toPlainText();
  }
  {
    const std::unique_ptr<QTextDocument> DocumentB = version_dialogs::build_document(version_b_.ContentHtml);
    PlainB = DocumentB->toPlainText();
  }
  // The comparison works on plain text, so a change of formatting alone, such as bold, leaves no
  // mark, and the panes show running text without the paragraphs of the proposal.
  const auto [LeftHtml, RightHtml] = version_dialogs::word_diff_html(PlainA, PlainB);

  auto [LeftContainer, LeftView] = build_pane(version_a_, LeftHtml);
  auto [RightContainer, RightView] = build_pane(version_b_, RightHtml);
  left_pane = LeftView;
  right_pane = RightView;
  auto* Panes = new QHBoxLayout();
  Panes->addWidget(LeftContainer);
  Panes->addWidget(RightContainer);
  Root->addLayout(Panes, 1);

  syncing_scroll_ = false;
  // Each scroll bar drives the other pane. Both panes must exist by now, since their scroll bars
  // are taken here.
  qz::connect(left_pane->verticalScrollBar(), &QScrollBar::valueChanged, this,
              [this](int Value) { sync_scroll(left_pane, right_pane, Value); });
  qz::connect(right_pane->verticalScrollBar(), &QScrollBar::valueChanged, this,
              [this](int Value) { sync_scroll(right_pane, left_pane, Value); });

  auto* Footer = new QLabel(QStringLiteral("\u21c4 Comparing v%1 \u2194 v%2 \u00b7 scroll synchronized")
                                .arg(version_a_.VersionNumber)
                                .arg(version_b_.VersionNumber));
  Footer->setStyleSheet(muted_label_style());
  Root->addWidget(Footer);
}

QWidget* CompareDialog::build_change_summary_bar() {
  auto* Bar = new QWidget();
  auto* Row = new QHBoxLayout(Bar);
  Row->addWidget(new QLabel(QStringLiteral("<b>Changed sections:</b>")));
  const std::vector<version_dialogs::SectionChange> Changes =
      version_dialogs::compute_section_changes(version_a_.ContentHtml, version_b_.ContentHtml);
  // This line can appear above panes that do show differences: text above the first heading
  // belongs to no section, and sections that only changed places are not counted.
  if (Changes.empty()) {
    auto* None = new QLabel(QStringLiteral("no section-level changes"));
    None->setTextFormat(Qt::PlainText);
    Row->addWidget(None);
  }
  for (const version_dialogs::SectionChange& Change : Changes) {
    // The starting values are those of an added section; the branches below replace them for the
    // other two kinds. A changed Budget section gives the chip text "✎ Budget changed".
    QString Symbol = QStringLiteral("\uff0b");
    QString ChipKind = QStringLiteral("sdg");
    if (Change.Kind == QLatin1String("changed")) {
      Symbol = QStringLiteral("\u270e");
      ChipKind = QStringLiteral("on");
    } else if (Change.Kind == QLatin1String("removed")) {
      Symbol = QStringLiteral("\uff0d");
      ChipKind = QStringLiteral("danger");
    }
    QLabel* Chip = widgets_common::make_chip_label(Symbol + u' ' + Change.Name + u' ' + Change.Kind, ChipKind);
    // A heading is the user's own text: "<" or "&" in it is shown, never read as markup.
    Chip->setTextFormat(Qt::PlainText);
    Row->addWidget(Chip);
  }
  Row->addStretch(1);
  return Bar;
}

std::pair<QWidget*, QTextEdit*> CompareDialog::build_pane(const ProposalVersion& Version, const QString& DiffHtml) {
  auto* Container = new QWidget();
  auto* Column = new QVBoxLayout(Container);
  Column->setContentsMargins(0, 0, 0, 0);
  auto* Header = new QHBoxLayout();
  // The title is rich text, so the name must be escaped. It is also filled in last: a "%1" typed
  // in a label is not taken for a place marker by a later arg call.
  auto* Title = new QLabel(QStringLiteral("<b>v%1</b> \u00b7 %2 \u00b7 read-only")
                               .arg(Version.VersionNumber)
                               .arg(html::escape(version_name(Version))));
  Title->setTextFormat(Qt::RichText);
  Title->setStyleSheet(muted_label_style());
  Header->addWidget(Title);
  Header->addStretch(1);
  QPushButton* Restore = widgets_common::make_button(QStringLiteral("Restore this \u27f2"), QStringLiteral("ghost"));
  // The lambda keeps a copy of the id, so the button does not depend on the Version reference. A
  // version without an id is passed on as 0.
  const qint64 VersionId = Version.Id.value_or(0);
  // The click only sends the signal; nothing here closes the compare window, which stays open
  // while its receiver asks and restores.
  qz::connect(Restore, &QPushButton::clicked, this, [this, VersionId] { Q_EMIT RestoreRequested(VersionId); });
  Header->addWidget(Restore);
  Column->addLayout(Header);
  auto* View = new QTextEdit();
  View->setReadOnly(true);
  View->setHtml(QStringLiteral("<div>") + DiffHtml + QStringLiteral("</div>"));
  Column->addWidget(View);
  return {Container, View};
}

void CompareDialog::sync_scroll(QTextEdit* /*Source*/, QTextEdit* Target, int Value) {
  // Setting the target echoes back through its own valueChanged; the flag stops that echo, so a
  // target that clamped the value cannot pull the pane being scrolled back to its own limit.
  if (syncing_scroll_) return;
  // Say the left pane scrolls from 0 to 900 and the right from 0 to 500. Moving the left to 800
  // sets the right to 500, and the echo with 500 is dropped, so the left stays at 800. The value
  // is an absolute position, not a share of the length.
  syncing_scroll_ = true;
  Target->verticalScrollBar()->setValue(Value);
  syncing_scroll_ = false;
}

}  // namespace qz

// ---- version history dialog --------------------------------------------------------------

namespace qz {
namespace {

// A question that only Yes lets through; any other answer, or closing the box, cancels.
bool confirm(QWidget* Parent, const QString& Title, const QString& Text) {
  // The result is compared with 0, the place of Yes in the list, so the order of the two buttons
  // matters.
  return prompter::current().choose(Parent, QMessageBox::Question, Title, Text,
                                    {{QStringLiteral("&Yes"), QMessageBox::YesRole},
                                     {QStringLiteral("&No"), QMessageBox::NoRole}}) == 0;
}

}  // namespace

VersionHistoryDialog::VersionHistoryDialog(ProposalVersionEdits Versions, Proposal ProposalModel,
                                           QString CreatedBy, QWidget* parent, Restorer Restore)
    : QDialog(parent),
      repository_(std::move(Versions)),
      restore_(std::move(Restore)),
      proposal_(std::move(ProposalModel)),
      created_by_(std::move(CreatedBy)) {
  setWindowTitle(QStringLiteral("\U0001F552 Version History & Compare"));
  resize(720, 480);
  auto* Root = new QVBoxLayout(this);
  Root->addWidget(new QLabel(QStringLiteral("Select two versions to compare, or act on one below.")));

  auto* Scroll = new QScrollArea();
  Scroll->setWidgetResizable(true);
  auto* ListWidget = new QWidget();
  list_container = new QVBoxLayout(ListWidget);
  // The rows stand at the top, each as tall as what it shows: a short list leaves the spare
  // height below it instead of stretching its rows to fill the window.
  list_container->setAlignment(Qt::AlignTop);
  Scroll->setWidget(ListWidget);
  Root->addWidget(Scroll, 1);

  auto* Buttons = new QHBoxLayout();
  compare_button = widgets_common::make_button(QStringLiteral("\u21c4 Compare Selected"), QStringLiteral("primary"));
  open_button = widgets_common::make_button(QStringLiteral("Open"), QStringLiteral("ghost"));
  restore_button = widgets_common::make_button(QStringLiteral("Restore"), QStringLiteral("ghost"));
  rename_button = widgets_common::make_button(QStringLiteral("Rename"), QStringLiteral("ghost"));
  pin_button = widgets_common::make_button(QStringLiteral("\U0001F4CC Pin/Unpin"), QStringLiteral("ghost"));
  delete_button = widgets_common::make_button(QStringLiteral("Delete"), QStringLiteral("danger"));
  for (QPushButton* Button : {compare_button, open_button, restore_button, rename_button, pin_button, delete_button})
    Buttons->addWidget(Button);
  restoring_label_ = new QLabel(QStringLiteral("Restoring the version…"));
  restoring_label_->setObjectName(QStringLiteral("VersionHistoryRestoring"));
  restoring_label_->hide();
  Root->addWidget(restoring_label_);
  Root->addLayout(Buttons);

  qz::connect(compare_button, &QPushButton::clicked, this, [this] { on_compare_clicked(); });
  qz::connect(open_button, &QPushButton::clicked, this, [this] { on_open_clicked(); });
  qz::connect(restore_button, &QPushButton::clicked, this, [this] { on_restore_clicked(); });
  qz::connect(rename_button, &QPushButton::clicked, this, [this] { on_rename_clicked(); });
  qz::connect(pin_button, &QPushButton::clicked, this, [this] { on_pin_clicked(); });
  qz::connect(delete_button, &QPushButton::clicked, this, [this] { on_delete_clicked(); });

  // Must come after list_container is created above, since reading the list fills that layout.
  reload_versions();
}

// Empties the layout, forgets the old checkboxes, reads the versions and builds a row for each.
// Ticks do not survive it: the selection is empty afterwards.
void VersionHistoryDialog::reload_versions() {
  while (list_container->count() > 0) {
    QLayoutItem* Item = list_container->takeAt(0);
    // Hidden at once: while a message box runs its own event loop the deletion waits, and a
    // row still shown would be drawn under the rows that take its place.
    if (QWidget* Row = Item->widget()) {
      Row->hide();
      Row->deleteLater();
    }
    // takeAt hands over the layout item, which is then ours to delete. The row widget is a
    // separate object and goes by its own deleteLater.
    delete Item;
  }
  // These pointers lead to checkboxes in rows that are about to be deleted, so they are dropped
  // before a handler can read them.
  checkboxes_by_version_id_.clear();
  read_failure_.clear();
  try {
    // A database another program holds is waited for only a moment: the list says it then.
    const db::BusyTimeoutLimit Brief(db::INTERFACE_BUSY_TIMEOUT_MS);
    versions_ = repository_.list_versions(proposal_.Id.value_or(0));
  } catch (const db::DbError& E) {
    log_exception(QStringLiteral("version history"), E);
    // After a failed read the earlier versions must not stay selectable, so the list is emptied;
    // the loop below then adds no rows and the message stands alone.
    versions_.clear();
    read_failure_ = store_failure::message(QStringLiteral("Quillora cannot read the versions in"), E,
                                           QStringLiteral("Close this window and open History again in a moment."),
                                           repository_.DbPath);
    auto* Failure = new QLabel(read_failure_);
    Failure->setObjectName(QStringLiteral("VersionHistoryReadFailure"));
    Failure->setTextFormat(Qt::PlainText);
    Failure->setWordWrap(true);
    list_container->addWidget(Failure);
  }
  for (const ProposalVersion& Version : versions_) list_container->addWidget(build_version_row(Version));
}

// Besides building the row it records the checkbox under the version's id, so it is to be called
// once per listed version, after reload_versions has cleared the old records.
QWidget* VersionHistoryDialog::build_version_row(const ProposalVersion& Version) {
  auto* Row = new QWidget();
  // No selector: the frame is drawn around the row's labels and checkbox too.
  Row->setStyleSheet(QStringLiteral("border:1px solid %1; border-radius:5px; padding:4px;")
                         .arg(widgets_common::PALETTE().at(QStringLiteral("border"))));
  auto* Line = new QHBoxLayout(Row);
  auto* Check = new QCheckBox();
  // The box has no text of its own: it is announced as the version it selects.
  Check->setAccessibleName(QStringLiteral("Select v%1 \u00b7 ").arg(Version.VersionNumber) + version_name(Version));
  checkboxes_by_version_id_.emplace_back(Version.Id.value_or(0), Check);
  Line->addWidget(Check);
  auto* Info = new QVBoxLayout();
  const QString Pin = Version.IsPinned ? QStringLiteral("\U0001F4CC ") : QString();
  auto* Title = new QLabel(QStringLiteral("v%1 \u00b7 ").arg(Version.VersionNumber) + Pin + version_name(Version));
  // Labels are the user's own text: shown as typed, never read as markup.
  Title->setTextFormat(Qt::PlainText);
  Title->setStyleSheet(QStringLiteral("font-weight:600; font-size:%1px;").arg(small_font_px()));
  auto* Detail = new QLabel(version_dialogs::created_at_text(Version.CreatedAt) + QStringLiteral(" \u00b7 ") +
                            (Version.CreatedBy.isEmpty() ? QStringLiteral("unknown") : Version.CreatedBy) +
                            QStringLiteral(" \u00b7 %1 words").arg(Version.WordCount));
  Detail->setTextFormat(Qt::PlainText);
  Detail->setStyleSheet(muted_label_style());
  Info->addWidget(Title);
  Info->addWidget(Detail);
  Line->addLayout(Info, 1);
  return Row;
}

std::vector<std::int64_t> VersionHistoryDialog::selected_version_ids() const {
  std::vector<std::int64_t> Ids;
  for (const auto& [Id, Check] : checkboxes_by_version_id_)
    if (Check->isChecked()) Ids.push_back(Id);
  return Ids;
}

// Returns copies in list order, not in the order of ticking. A handler can go on using them after
// reload_versions has replaced versions_.
std::vector<ProposalVersion> VersionHistoryDialog::selected_versions() const {
  const std::vector<std::int64_t> Ids = selected_version_ids();
  std::vector<ProposalVersion> Selected;
  for (const ProposalVersion& Version : versions_)
    if (std::find(Ids.begin(), Ids.end(), Version.Id.value_or(0)) != Ids.end()) Selected.push_back(Version);
  return Selected;
}

void VersionHistoryDialog::on_compare_clicked() {
  std::vector<ProposalVersion> Selected = selected_versions();
  if (Selected.size() != 2) {
    prompter::current().information(this, QStringLiteral("Select Two Versions"),
                                    QStringLiteral("Check exactly two versions to compare."));
    return;
  }
  // Puts the older version on the left whatever the list order: ticking v7 and v4 in a list with
  // the newest first yields 7, 4, which becomes 4, 7.
  std::sort(Selected.begin(), Selected.end(),
            [](const ProposalVersion& L, const ProposalVersion& R) { return L.VersionNumber < R.VersionNumber; });
  // The window holds its own copies of both versions, so a restore started from it can reload the
  // list underneath without disturbing what it shows.
  CompareDialog Compare(Selected[0], Selected[1], this);
  qz::connect(&Compare, &CompareDialog::RestoreRequested, this, [this](qint64 Id) { restore_from_compare(Id); });
  prompter::current().exec_dialog(Compare);
}

void VersionHistoryDialog::on_open_clicked() {
  const std::vector<ProposalVersion> Selected = selected_versions();
  if (Selected.size() != 1) {
    prompter::current().information(this, QStringLiteral("Select One Version"),
                                    QStringLiteral("Check exactly one version to open."));
    return;
  }
  QDialog Viewer(this);
  Viewer.setWindowTitle(QStringLiteral("v%1 \u00b7 read-only").arg(Selected[0].VersionNumber));
  Viewer.resize(500, 400);
  auto* Layout = new QVBoxLayout(&Viewer);
  auto* View = new QTextEdit();
  View->setReadOnly(true);
  // Shows the stored HTML with its formatting, unlike the compare panes, which show words only.
  View->setHtml(Selected[0].ContentHtml);
  Layout->addWidget(View);
  prompter::current().exec_dialog(Viewer);
}

void VersionHistoryDialog::on_restore_clicked() {
  const std::vector<ProposalVersion> Selected = selected_versions();
  if (Selected.size() != 1) {
    prompter::current().information(this, QStringLiteral("Select One Version"),
                                    QStringLiteral("Check exactly one version to restore."));
    return;
  }
  do_restore(Selected[0].Id.value_or(0));
}

// Takes the same path as the Restore button, so the question and the check for a running restore
// apply here too.
void VersionHistoryDialog::restore_from_compare(qint64 VersionId) { do_restore(VersionId); }

// The busy state is set before restore_ is called because the restorer may report the end before
// it returns, and restore_ended ignores a report that comes while no restore is marked as running.
void VersionHistoryDialog::do_restore(std::int64_t VersionId) {
  // set_restoring disables this dialog's buttons but not those in an open compare window, so a
  // second request can still arrive and is dropped here.
  if (is_restoring_) return;
  if (!confirm(this, QStringLiteral("Restore Version"),
               QStringLiteral("This is non-destructive: your current draft is snapshotted first, then this version "
                              "becomes the new current draft. Continue?")))
    return;
  // The restore writes on a worker: the dialog waits for its end, which may come at once.
  set_restoring(true);
  bool IsStarted = false;
  try {
    // An empty restorer makes this false without a call, which ends like a restore that could not
    // be started.
    IsStarted = restore_ && restore_(VersionId);
  } catch (...) {
    // Without this an exception would leave the buttons disabled, and done would go on putting off
    // every close.
    set_restoring(false);
    throw;
  }
  // A restore that never started ends through the same function, so the user is told and a pending
  // close is honoured. If the restorer has already reported its end, this second report is
  // ignored.
  if (!IsStarted) restore_ended(std::nullopt, QString());
}

void VersionHistoryDialog::restore_ended(const std::optional<Proposal>& Restored, const QString& Failure) {
  if (!is_restoring_) return;
  set_restoring(false);
  if (!Restored) {
    prompter::current().warning(this, QStringLiteral("Cannot Restore"),
                                Failure.isEmpty() ? QStringLiteral("The version could not be restored. Nothing was changed.")
                                                  : Failure);
  } else {
    // The new proposal goes in first, because reload_versions lists the versions of proposal_.
    proposal_ = *Restored;
    reload_versions();
    // Cleared before the signal, since a receiver sets it through hold_restored_notice during
    // delivery. It is read right after the emit, so a receiver on a queued connection would set it
    // too late.
    is_restored_notice_held_ = false;
    Q_EMIT ProposalRestored(proposal_);
    if (!is_restored_notice_held_) show_restored_notice(this);
  }
  // Comes last, so the outcome is told before the window goes. The exchange empties close_asked_,
  // so one request closes the dialog once.
  if (const std::optional<int> Asked = std::exchange(close_asked_, std::nullopt)) QDialog::done(*Asked);
}

void VersionHistoryDialog::set_restoring(bool IsRestoring) {
  is_restoring_ = IsRestoring;
  for (QPushButton* Button : {compare_button, open_button, restore_button, rename_button, pin_button, delete_button})
    Button->setEnabled(!IsRestoring);
  restoring_label_->setVisible(IsRestoring);
  if (IsRestoring)
    setCursor(Qt::BusyCursor);
  else
    unsetCursor();
}

// Accepting, rejecting and closing the window all lead to QDialog's done, so this one override is
// enough to hold back a close during a restore.
void VersionHistoryDialog::done(int Result) {
  guarded(QStringLiteral("closing the version history"), [&] {
    // The restore's end is said over this dialog, and its text put in, before it closes.
    if (is_restoring_) {
      // The result is kept for restore_ended to pass on. The optional is needed because 0,
      // QDialog::Rejected, is a real result and must differ from "no close asked for". A repeated
      // request replaces the earlier one.
      close_asked_ = Result;
      return;
    }
    QDialog::done(Result);
  });
}

void VersionHistoryDialog::show_restored_notice(QWidget* Parent) {
  prompter::current().information(Parent, QStringLiteral("Restored"),
                                  QStringLiteral("Version restored as the new current draft."));
}

void VersionHistoryDialog::on_rename_clicked() {
  const std::vector<ProposalVersion> Selected = selected_versions();
  if (Selected.size() != 1) {
    prompter::current().information(this, QStringLiteral("Select One Version"),
                                    QStringLiteral("Check exactly one version to rename."));
    return;
  }
  const std::optional<QString> Entered = prompter::current().get_text(this, QStringLiteral("Rename Version"),
                                                                      QStringLiteral("Label:"), Selected[0].Label);
  // No value means the question was left without an answer, and nothing is written; an empty
  // answer is a value and goes on.
  if (!Entered) return;
  // A label of spaces only becomes empty here and is still written, which is how a version gets
  // back to being shown by its trigger.
  const QString Label = text::strip(*Entered);
  // A failed write returns without a reload, so the row stays ticked and the user can try again.
  if (!write_versions(QStringLiteral("Quillora cannot rename the version in"),
                      [&] { repository_.rename_version(Selected[0].Id.value_or(0), Label); }))
    return;
  reload_versions();
}

void VersionHistoryDialog::on_pin_clicked() {
  const std::vector<ProposalVersion> Selected = selected_versions();
  if (Selected.empty()) {
    prompter::current().information(this, QStringLiteral("Select a Version"),
                                    QStringLiteral("Check at least one version to pin/unpin."));
    return;
  }
  write_versions(QStringLiteral("Quillora cannot pin or unpin the version in"), [&] {
    // Each version is switched on its own: with one pinned and one unpinned row ticked, the two
    // swap states. The new state comes from the copy read with the list.
    for (const ProposalVersion& Version : Selected) repository_.set_pinned(Version.Id.value_or(0), !Version.IsPinned);
  });
  // Reloads even after a failed write, unlike rename and delete, so the rows show the pins as
  // stored.
  reload_versions();
}

void VersionHistoryDialog::on_delete_clicked() {
  const std::vector<ProposalVersion> Selected = selected_versions();
  if (Selected.size() != 1) {
    prompter::current().information(this, QStringLiteral("Select One Version"),
                                    QStringLiteral("Check exactly one version to delete."));
    return;
  }
  if (!confirm(this, QStringLiteral("Delete Version"),
               QStringLiteral("Delete v%1 permanently?").arg(Selected[0].VersionNumber)))
    return;
  // A refusal to delete is not a database failure: write_versions catches only db::DbError, so
  // VersionNotDeletableError is handled here with its own message.
  try {
    if (!write_versions(QStringLiteral("Quillora cannot delete the version in"),
                        [&] { repository_.delete_version(Selected[0].Id.value_or(0)); }))
      return;
  } catch (const VersionNotDeletableError& E) {
    prompter::current().warning(this, QStringLiteral("Cannot Delete"), E.message());
    return;
  }
  reload_versions();
}

// WhatFailed is the opening of the message shown on a database failure, which is why callers pass
// an unfinished sentence ending in "in". Exceptions other than db::DbError pass through to the
// caller.
bool VersionHistoryDialog::write_versions(const QString& WhatFailed, const std::function<void()>& Write) {
  try {
    store_failure::briefly(Write);
  } catch (const db::DbError& E) {
    store_failure::warn(this, QStringLiteral("version history"), QStringLiteral("Version Not Changed"), WhatFailed, E,
                        QStringLiteral("Nothing was changed; try again in a moment."), repository_.DbPath);
    return false;
  }
  return true;
}

}  // namespace qz

// The editor's context menu on an imported proposal: a picture for an empty frame, the section
// under the mouse (mark checked, write again), the report, the Contents page numbers and reading
// the kept file again as another kind. Each entry appears only when it can do something.
#include <QAction>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>

#include "core/qt_connect.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/import/frames.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/import/workflow_widgets.h"
#include "services/import/assembly/document_builder.h"
#include "services/import/writing/flow.h"
#include "services/import/plan/plan.h"
#include "services/import/plan/template.h"

namespace qz {

namespace {

// Looks through the document's anchors and stops at the first whose name begins with the contents
// prefix. Without such an anchor the result is false, and the menu leaves out the page numbers
// entry.
bool has_rebuilt_contents(const QTextDocument& Document) {
  const QHash<QString, QTextBlock> Anchors = import_flow::anchor_map(Document);
  for (auto It = Anchors.constBegin(); It != Anchors.constEnd(); ++It)
    if (It.key().startsWith(QLatin1String(import_document_builder::TOC_ANCHOR_PREFIX))) return true;
  return false;
}

}  // namespace

// Turns the point into a block number and returns the first section whose range holds it. Both
// ends belong to the range: with 4 to 9, blocks 4 and 9 match and block 10 does not. An empty id
// means the block lies in no section.
QString ImportWorkflow::import_section_at(const QPoint& ViewportPoint) const {
  const int Block = widgets_.editor->cursorForPosition(ViewportPoint).blockNumber();
  for (const auto& [SourceId, Range] : import_flow::section_ranges(*widgets_.editor->document()))
    if (Range.Start <= Block && Block <= Range.End) return SourceId;
  return {};
}

// The handlers run after this method has returned, so they capture ids and cursors by value and
// nothing local by reference.
void ImportWorkflow::extend_editor_context_menu(QMenu* Menu, const QPoint& ViewportPoint) {
  if (Menu == nullptr || !open_.import_plan()) return;
  if (const std::optional<QTextCursor> Frame = import_frames::frame_image_at(widgets_.editor, ViewportPoint)) {
    Menu->addSeparator();
    QAction* Action = Menu->addAction(QStringLiteral(u"📥 Import image…"));
    qz::connect(Action, &QAction::triggered, this, [this, Cursor = *Frame] { import_image_into_frame(Cursor); });
  }
  const QString SourceId = import_section_at(ViewportPoint);
  Menu->addSeparator();
  // The item pointer serves only to choose the entries. The actions carry the section's id
  // instead, so a click does not depend on this plan object still being there.
  if (const PlanItem* Item = SourceId.isEmpty() ? nullptr : open_.import_plan()->item(SourceId)) {
    // A filled or already checked section has nothing left to confirm.
    if (!Item->IsChecked && Item->Marker != QLatin1String(import_plan::MARKER_FILLED)) {
      QAction* Action = Menu->addAction(QStringLiteral(u"✓ Mark this section as checked"));
      qz::connect(Action, &QAction::triggered, this, [this, SourceId] { mark_import_section_checked(SourceId); });
    }
    // Without slots in the plan there is no place in the section to write to again.
    if (import_flow::has_slots(import_flow::slots_from_plan(*open_.import_plan()), SourceId)) {
      QAction* Action = Menu->addAction(QStringLiteral(u"↻ Write this section again"));
      qz::connect(Action, &QAction::triggered, this, [this, SourceId] { regenerate_import_section(SourceId); });
    }
  }
  QAction* Report = Menu->addAction(QStringLiteral(u"📋 Import report…"));
  qz::connect(Report, &QAction::triggered, this, [this] { open_import_report(); });
  if (has_rebuilt_contents(*widgets_.editor->document())) {
    QAction* Action = Menu->addAction(QStringLiteral(u"↻ Update page numbers in Contents"));
    qz::connect(Action, &QAction::triggered, this, [this] { refresh_import_contents(); });
  }
  const QString CurrentKind = open_.record() ? open_.record()->ImportKind : QString();
  // The submenu needs both a current kind that has a label and the kept copy of the source; when
  // either is lacking the menu ends here.
  if (import_template::scenario_short_label(CurrentKind).isEmpty() || !import_source_copy()) return;
  QMenu* ReadAs = Menu->addMenu(QStringLiteral(u"📄 Read as something else"));
  for (const auto& [Kind, Label] : import_template::SCENARIO_LABELS()) {
    const QString Chosen = Kind;
    QAction* Action = ReadAs->addAction(Label);
    Action->setCheckable(true);
    Action->setChecked(Chosen == CurrentKind);
    // The current kind is shown ticked but cannot be chosen, so a click always means a change of
    // kind.
    Action->setEnabled(Chosen != CurrentKind);
    qz::connect(Action, &QAction::triggered, this, [this, Chosen] { reread_import_as(Chosen); });
  }
}

}  // namespace qz

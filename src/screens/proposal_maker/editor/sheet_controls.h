#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "services/document/contents_fit.h"
#include "services/document/proposal_sections.h"

class QTextDocument;

class QWidget;

namespace qz {
namespace insert_page {
class InsertPositionDialog;
}

class OpenProposal;
struct SheetWidgets;

// The sheet the proposal is written on: the inserted pages, the first pages and the page geometry
// taken from the open proposal (editor/page_setup.h), and the zoom (the furniture that opens a
// dialog is dialogs/page_furniture.h). Owned by the screen, handed the open proposal and the
// widgets it works on.
class SheetControls : public QObject {
  Q_OBJECT
 public:
  SheetControls(OpenProposal& Open, const SheetWidgets& Widgets, QWidget* Window);

  // ---- Page furniture: inserted pages. Each follows one pattern: a modal choice, the change
  // only once it was accepted, the first pages settled, then a save.
  // The ribbon's Insert page tool; it first requires an open proposal.
  void on_insert_page_menu();

  // ---- First pages: the editor's sheets as the open proposal sets them up.
  void apply_document_margins_from_proposal();
  // What the opening tidy (opening_tidy.h) keeps one Contents page with (empty: the standard
  // rule); tests put a failing one in its place.
  void set_contents_dedupe(std::function<int(QTextDocument&)> Dedupe) { contents_dedupe_ = std::move(Dedupe); }
  const std::function<int(QTextDocument&)>& contents_dedupe() const { return contents_dedupe_; }

  // ---- Zoom, always through the editor: the controls follow its ZoomChanged and nothing else.
  void zoom_in();
  void zoom_out();
  void reset_zoom();
  void on_zoom_slider_changed(int Percent);
  void on_editor_zoom_changed(int Percent);

 Q_SIGNALS:
  // A Contents page was inserted: its page numbers are to be written.
  void PagesMoved();

 private:
  // What the menu's entry PageKey (a key of insert_page::PAGE_TYPES) does: inserts one page of
  // that kind; a second cover or Contents page is refused and the existing one shown.
  void on_insert_page(const QString& PageKey);
  // Isolates the Contents page and fits it and the cover to one page each on the editor's
  // document. Null without an open proposal or when the pass failed (logged, never shown); with
  // IsAnnounced a Contents page too long to fit is announced by a toast.
  std::optional<FirstPagesResult> settle_first_pages(bool IsAnnounced = false);
  // The accepted dialog's answer as a document position (not yet clamped).
  int resolve_insert_position(const insert_page::InsertPositionDialog& Dialog,
                              const std::vector<SectionStatus>& Sections) const;
  // Caret to Position, clamped to the document, scrolled into view, editor focused.
  void show_position(int Position);
  void step_zoom(int Delta);

  OpenProposal& open_;
  const SheetWidgets& widgets_;
  // The parent of its dialogs and toasts.
  QWidget* const window_;
  std::function<int(QTextDocument&)> contents_dedupe_;
};

}  // namespace qz

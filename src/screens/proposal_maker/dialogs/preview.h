#pragma once

#include "models/proposal.h"
#include "screens/proposal_maker/read_hand_over.h"

#include <QDialog>
#include <QPointer>
#include <QSize>

class QLabel;
class QShowEvent;
class QTextDocument;

namespace qz {

class ProposalEditor;

namespace preview {

inline constexpr double PREVIEW_PARENT_FRACTION = 0.8;
inline constexpr int PREVIEW_MIN_WIDTH_PX = 480;
inline constexpr int PREVIEW_MIN_HEIGHT_PX = 400;
// From this many characters the copy is typeset and laid out on a worker, the dialog answering
// meanwhile; a shorter one is laid out at once, in a fraction of a tenth of a second.
inline constexpr int LAID_OUT_APART_FROM_CHARS = 100000;

// One A4 page width in the editor's layout pixels, to the nearest pixel: 794.
int sheet_width_px();
// The dialog's first size: one sheet plus Chrome wide (within the screen's available width less
// 32 when known), 600 high or, beside a visible window, 80 % of its height (at least 400); never
// narrower than 480. A window height or screen width of 0 or less counts as unknown.
QSize first_size(int ChromePx, int VisibleWindowHeight, int ScreenAvailableWidth);
// The width that makes the viewport one sheet wide, or the current width when that would fall
// below the minimum or beyond the screen's available width (unknown when 0 or less).
int matched_width(int DialogWidth, int ViewportWidth, int ScreenAvailableWidth);

}  // namespace preview

// A copy of Source for previewing: the document's clone (formats and picture resources included),
// not modified, nothing added or taken away; a child of Parent when one is given.
QTextDocument* build_preview_document(const QTextDocument& Source, QObject* Parent = nullptr);

// The open proposal as its printed A4 pages, read-only, on a copy of the writer's document typeset
// as the export prints it: the writer's document, its modified flag and its undo history are
// never touched. A long text's copy is typeset and laid out on a worker: the dialog says so and
// shows the pages once they are in (PagesShown); closing it meanwhile stops the worker.
class PreviewDialog : public QDialog {
  Q_OBJECT
 public:
  PreviewDialog(const Proposal& ProposalModel, const QTextDocument& SourceDocument, QWidget* Parent = nullptr);
  ~PreviewDialog() override;

  // The pages the preview shows, the cover included. Asked while a long text is laid out on its
  // worker, the worker is stopped and the text laid out at once.
  int page_count();
  // A long text's pages are still being laid out.
  bool is_laying_out() const { return reading_.is_active(); }
  // Writes the copy's Contents page numbers from the preview's own layout; cells changed.
  int refresh_contents_numbers();

  ProposalEditor* viewer = nullptr;

 Q_SIGNALS:
  // A long text's pages are in and shown.
  void PagesShown();

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void match_sheet_to_a4();
  void resize_to_parent(QWidget* Parent);
  void lay_out_apart(const QTextDocument& Source);
  void show_pages();

  QTextDocument* preview_document_ = nullptr;
  // The writer's document a long text's copy was made of, kept for laying it out here.
  QPointer<QTextDocument> source_;
  QLabel* laying_out_label_ = nullptr;
  Proposal proposal_;
  // A long text's copy read on a worker and handed to the viewer.
  ReadHandOver reading_{*this};
};

}  // namespace qz

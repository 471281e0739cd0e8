#include "screens/proposal_maker/dialogs/preview.h"

#include "core/guarded.h"
#include "screens/proposal_maker/editor/editor.h"
#include "services/document/clone.h"
#include "services/document/print_emoji.h"
#include "services/document/print_layout.h"
#include "services/templates/document.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qz {

namespace preview {

int sheet_width_px() { return int(std::lround(editor::PAGE_WIDTH_CM * editor::DOCUMENT_PX_PER_CM)); }

QSize first_size(int ChromePx, int VisibleWindowHeight, int ScreenAvailableWidth) {
  int Width = sheet_width_px() + ChromePx;
  int Height = 600;
  if (VisibleWindowHeight > 0) {
    if (ScreenAvailableWidth > 0) Width = std::min(Width, ScreenAvailableWidth - 32);
    Height = std::max(PREVIEW_MIN_HEIGHT_PX, int(VisibleWindowHeight * PREVIEW_PARENT_FRACTION));
  }
  return {std::max(Width, PREVIEW_MIN_WIDTH_PX), Height};
}

int matched_width(int DialogWidth, int ViewportWidth, int ScreenAvailableWidth) {
  const int Difference = sheet_width_px() - ViewportWidth;
  const int Wanted = DialogWidth + Difference;
  if (Difference == 0 || Wanted < PREVIEW_MIN_WIDTH_PX) return DialogWidth;
  if (ScreenAvailableWidth > 0 && Wanted > ScreenAvailableWidth) return DialogWidth;
  return Wanted;
}

}  // namespace preview

QTextDocument* build_preview_document(const QTextDocument& Source, QObject* Parent) {
  QTextDocument* Copy = document_clone::clone_document(Source, Parent);
  Copy->setModified(false);
  return Copy;
}

PreviewDialog::PreviewDialog(const Proposal& ProposalModel, const QTextDocument& SourceDocument, QWidget* Parent)
    : QDialog(Parent), proposal_(ProposalModel) {
  setWindowTitle(QString::fromUtf8("\U0001F441 Preview \u00B7 ") + ProposalModel.ThemeName);
  setMinimumSize(preview::PREVIEW_MIN_WIDTH_PX, preview::PREVIEW_MIN_HEIGHT_PX);
  viewer = new ProposalEditor(this);
  viewer->set_ghost_text_enabled(false);
  viewer->setReadOnly(true);
  viewer->setAccessibleName(QStringLiteral("Proposal preview"));
  preview_document_ = build_preview_document(SourceDocument, this);
  // The export re-types the stored text before it paginates (editor-only lines out, its fonts,
  // sizes, line height and spacing in); the copy gets the same, or its pages break elsewhere.
  print_layout::typeset_for_print(*preview_document_, ProposalModel);
  // The PDF leaves out the emoji it cannot print; the preview shows its pages.
  print_emoji::remove_unprintable_emoji(*preview_document_);
  // It also ends, as the PDF does, with the last item that prints: the sheets it shows are the
  // sheets the PDF prints.
  print_layout::end_at_last_printed_item(*preview_document_);
  preview_document_->setModified(false);
  viewer->setDocument(preview_document_);
  const ThemeDefinition& Theme = proposal::lookup_theme(ProposalModel.ThemeName);
  // The strips as the PDF prints them, in the theme's body face it prints them in.
  viewer->header_footer_source = [Strips = print_layout::with_printable_strips(ProposalModel,
                                                                               QFont(Theme.BodyFontFamily))]()
      -> std::optional<Proposal> {
    return Strips;
  };
  viewer->set_body_font(Theme.BodyFontFamily, print_layout::BODY_POINT_SIZE);
  viewer->apply_document_margins_cm(ProposalModel.MarginTopCm, ProposalModel.MarginBottomCm,
                                    ProposalModel.MarginLeftCm, ProposalModel.MarginRightCm);
  viewer->set_page_metrics(print_layout::PAGE_WIDTH_CM, print_layout::PAGE_HEIGHT_CM, ProposalModel.MarginTopCm,
                           ProposalModel.MarginBottomCm, print_layout::header_footer_height_cm(ProposalModel),
                           print_layout::header_height_cm(ProposalModel));
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->addWidget(viewer);
  resize_to_parent(Parent);
  viewer->verticalScrollBar()->setValue(0);
}

void PreviewDialog::resize_to_parent(QWidget* Parent) {
  QWidget* Window = Parent != nullptr ? Parent->window() : nullptr;
  const int Chrome = viewer->verticalScrollBar()->sizeHint().width() + 2 * viewer->frameWidth();
  int WindowHeight = 0;
  int ScreenWidth = 0;
  if (Window != nullptr && Window->isVisible()) {
    WindowHeight = Window->height();
    if (QScreen* Screen = Window->screen()) ScreenWidth = Screen->availableGeometry().width();
  }
  resize(preview::first_size(Chrome, WindowHeight, ScreenWidth));
}

void PreviewDialog::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  guarded(QStringLiteral("preview shown"), [this] {
    match_sheet_to_a4();
    refresh_contents_numbers();
    viewer->verticalScrollBar()->setValue(0);
  });
}

void PreviewDialog::match_sheet_to_a4() {
  QScreen* Screen = screen();
  const int Width = preview::matched_width(width(), viewer->viewport()->width(),
                                           Screen != nullptr ? Screen->availableGeometry().width() : 0);
  if (Width != width()) resize(Width, height());
}

int PreviewDialog::refresh_contents_numbers() {
  QTextDocument& Document = *viewer->document();
  if (!template_document::has_contents_table(Document)) return 0;
  viewer->recompute_page_breaks();
  const int Cover = viewer->cover_page_count();
  return template_document::refresh_contents_numbers(
      Document, [this, Cover](const QTextBlock& Block) { return viewer->page_of_block(Block) - Cover; });
}

int PreviewDialog::page_count() {
  viewer->recompute_page_breaks();
  return viewer->page_count();
}

}  // namespace qz

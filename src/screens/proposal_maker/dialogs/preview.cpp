#include "screens/proposal_maker/dialogs/preview.h"

#include "core/background_task.h"
#include "core/crash_logger.h"
#include "core/guarded.h"
#include "screens/proposal_maker/editor/editor.h"
#include "services/document/anchor_keys.h"
#include "services/document/clone.h"
#include "services/document/print_emoji.h"
#include "services/document/print_layout.h"
#include "services/templates/document.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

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

namespace {

// What the export does to its copy before it paginates: editor-only lines out, its fonts, sizes,
// line height and spacing in (or the pages break elsewhere), the emoji a PDF cannot print out,
// and the end at the last item that prints, so the sheets shown are the sheets the PDF prints.
// On the thread Copy belongs to.
void prepare_as_printed(QTextDocument& Copy, const Proposal& Record) {
  print_layout::typeset_for_print(Copy, Record);
  print_emoji::remove_unprintable_emoji(Copy);
  print_layout::end_at_last_printed_item(Copy);
  Copy.setModified(false);
}

}  // namespace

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
  const bool IsLaidOutApart = SourceDocument.characterCount() >= preview::LAID_OUT_APART_FROM_CHARS;
  if (IsLaidOutApart) {
    // The sheet is set up on an empty document with the copy's settings; the worker's copy comes
    // into it.
    preview_document_ = new QTextDocument(this);
    anchor_keys::apply_reading_settings(*preview_document_, anchor_keys::reading_settings(SourceDocument));
  } else {
    preview_document_ = build_preview_document(SourceDocument, this);
    prepare_as_printed(*preview_document_, ProposalModel);
  }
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
  laying_out_label_ = new QLabel(QStringLiteral("Laying out the printed pages…"), this);
  laying_out_label_->setObjectName(QStringLiteral("PreviewLayingOutLabel"));
  laying_out_label_->setContentsMargins(12, 8, 12, 8);
  laying_out_label_->setVisible(IsLaidOutApart);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  Layout->addWidget(laying_out_label_);
  Layout->addWidget(viewer);
  resize_to_parent(Parent);
  viewer->verticalScrollBar()->setValue(0);
  if (IsLaidOutApart) lay_out_apart(SourceDocument);
}

PreviewDialog::~PreviewDialog() {
  // The worker holds nothing of the dialog, but its result would be dropped anyway: it stops now
  // rather than when the dialog's children go.
  background::cancel_and_join(this);
}

void PreviewDialog::lay_out_apart(const QTextDocument& Source) {
  source_ = const_cast<QTextDocument*>(&Source);
  reading_.start([this] {
    ReadHandOver::Steps Steps;
    Steps.Context = QStringLiteral("laying out the preview");
    Steps.Editor = viewer;
    // The viewer is read-only whatever happens: there is no writer to keep out.
    Steps.IsHolding = false;
    // The copy is made here, where the source belongs, and handed to the worker through no
    // thread: the worker takes it over, typesets it and lays it out on the viewer's sheet with
    // the page rules, then hands it back to this thread, where the viewer takes it in with the
    // pages standing. Its pictures are images, which the worker can size; making it lays
    // nothing of the source out, which may not have reached the end of the text yet.
    auto Copy = std::make_shared<anchor_keys::HandedDocument>(document_clone::clone_for_worker(*source_));
    (*Copy)->moveToThread(nullptr);
    Steps.Work = [Copy, Record = proposal_, Page = viewer->pages_apart(),
                  Settings = anchor_keys::reading_settings(*viewer->document()), Receiver = thread()] {
      auto Result = std::make_shared<ReadHandOver::Read>();
      QTextDocument& Document = **Copy;
      Document.moveToThread(QThread::currentThread());
      try {
        prepare_as_printed(Document, Record);
        // What the viewer's own document sets (its body type among them), as taking the copy into
        // it would give it.
        anchor_keys::apply_reading_settings(Document, Settings);
        Result->Pass = ProposalEditor::lay_out_pages_apart(Document, Page);
      } catch (...) {
        // A stop or a failure: the copy belongs to this thread now and is freed here. The work
        // itself is let go of where the worker is deleted, after this thread has ended, and a
        // delete handed to an ended thread never runs.
        Copy->reset();
        throw;
      }
      Document.moveToThread(Receiver);
      Result->Document = std::shared_ptr<QTextDocument>(std::move(*Copy));
      return Result;
    };
    // Laid out here instead: the window waits this once, and the pages show.
    Steps.ReadHere = [this] {
      anchor_keys::HandedDocument Copy;
      if (source_) {
        Copy.reset(build_preview_document(*source_));
        prepare_as_printed(*Copy, proposal_);
      }
      return Copy;
    };
    Steps.LaidOut = [this] { show_pages(); };
    Steps.Failed = [this] { show_pages(); };
    return Steps;
  });
}

void PreviewDialog::show_pages() {
  reading_.end();
  viewer->recompute_page_breaks();
  refresh_contents_numbers();
  laying_out_label_->hide();
  viewer->verticalScrollBar()->setValue(0);
  Q_EMIT PagesShown();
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
  // Asked before a long text's pages came: they are laid out here and now, so the count is theirs.
  if (is_laying_out()) reading_.complete_at_once();
  viewer->recompute_page_breaks();
  return viewer->page_count();
}

}  // namespace qz

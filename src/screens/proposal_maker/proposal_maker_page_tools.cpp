// The ribbon's document tools around the text:
// the print preview and the removal of the generated-text banners. Each begins by requiring an
// open proposal and says what is missing when none is open.

#include <QMenu>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "core/qt_connect.h"
#include "screens/proposal_maker/editor.h"
#include "screens/proposal_maker/generation_queue.h"
#include "screens/proposal_maker/insert_page.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "services/body_typography.h"
#include "services/contents_page.h"
#include "services/proposal_document.h"
#include "services/proposal_text_format.h"
#include "utils/html.h"
#include "utils/text.h"
#include "widgets/feedback.h"
#include "widgets/prompter.h"

namespace qz {

using namespace proposal_maker_screen;

void ZozozuviVazazScreen::on_preview_clicked() {
  if (!require_open_proposal()) return;
  auto* Preview = new QPrintPreviewDialog(this);
  Preview->setObjectName(QStringLiteral("ProposalPrintPreview"));
  Preview->setAttribute(Qt::WA_DeleteOnClose);
  Preview->setWindowTitle(QStringLiteral("Print Preview"));
  // The preview reads a copy taken now, so an edit while it is open never reflows what it shows.
  QPointer<QTextDocument> Copy = editor->document()->clone(Preview);
  qz::connect(Preview, &QPrintPreviewDialog::paintRequested, Preview, [Copy](QPrinter* Printer) {
    if (Copy) Copy->print(Printer);
  });
  Preview->open();
}

}  // namespace qz

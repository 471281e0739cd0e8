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
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/generation/queue.h"
#include "screens/proposal_maker/editor/insert_page.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "services/document/body_typography.h"
#include "services/document/contents_page.h"
#include "services/document/proposal_document.h"
#include "services/document/proposal_text_format.h"
#include "utils/html.h"
#include "utils/text.h"
#include "widgets/feedback.h"
#include "widgets/prompter.h"

namespace qz {

using namespace proposal_maker_screen;


}  // namespace qz

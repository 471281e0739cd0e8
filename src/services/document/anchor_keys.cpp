#include "services/document/anchor_keys.h"

#include "core/background_task.h"
#include "core/qt_connect.h"
#include "services/document/edit_block.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextFrame>
#include <QThread>

#include <vector>

namespace qz::anchor_keys {

int key_named_anchors(QTextDocument& Document) {
  struct Run {
    int Position = 0;
    int Length = 0;
    QTextCharFormat Format;
  };
  // Gathered first: each change of format may merge or split the runs being walked.
  std::vector<Run> Runs;
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next()) {
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (!Fragment.isValid()) continue;
      const QTextCharFormat Format = Fragment.charFormat();
      if (Format.hasProperty(QTextFormat::AnchorName) && !Format.hasProperty(KEY_PROPERTY))
        Runs.push_back({Fragment.position(), Fragment.length(), Format});
    }
  }
  if (Runs.empty()) return 0;
  QTextCursor Cursor(&Document);
  const EditBlockGuard Guard(Cursor);
  int Key = 0;
  for (Run& Each : Runs) {
    Each.Format.setProperty(KEY_PROPERTY, ++Key);
    Cursor.setPosition(Each.Position);
    Cursor.setPosition(Each.Position + Each.Length, QTextCursor::KeepAnchor);
    Cursor.setCharFormat(Each.Format);
  }
  return Key;
}

ReadingSettings reading_settings(const QTextDocument& Document) {
  ReadingSettings Settings;
  Settings.DefaultFont = Document.defaultFont();
  Settings.DefaultStyleSheet = Document.defaultStyleSheet();
  Settings.DefaultTextOption = Document.defaultTextOption();
  Settings.BaseUrl = Document.baseUrl();
  Settings.DocumentMargin = Document.documentMargin();
  Settings.IndentWidth = Document.indentWidth();
  Settings.UseDesignMetrics = Document.useDesignMetrics();
  Settings.PageSize = Document.pageSize();
  return Settings;
}

void apply_reading_settings(QTextDocument& Document, const ReadingSettings& Settings) {
  Document.setDefaultFont(Settings.DefaultFont);
  Document.setDefaultStyleSheet(Settings.DefaultStyleSheet);
  Document.setDefaultTextOption(Settings.DefaultTextOption);
  Document.setBaseUrl(Settings.BaseUrl);
  Document.setDocumentMargin(Settings.DocumentMargin);
  Document.setIndentWidth(Settings.IndentWidth);
  Document.setUseDesignMetrics(Settings.UseDesignMetrics);
  if (Settings.PageSize.isValid()) Document.setPageSize(Settings.PageSize);
}

void LaterDelete::operator()(QTextDocument* Document) const {
  if (Document == nullptr) return;
  // A later delete needs a thread whose events run; one with none would never be freed.
  if (Document->thread() == QThread::currentThread() || Document->thread() == nullptr)
    delete Document;
  else
    Document->deleteLater();
}

HandedDocument read_keyed(const QString& Html, const ReadingSettings& Settings, QThread* Receiver,
                          const std::function<void(QTextDocument&)>& Clean) {
  HandedDocument Document(new QTextDocument);
  // Its changes are never undone: the history would only cost memory.
  Document->setUndoRedoEnabled(false);
  apply_reading_settings(*Document, Settings);
  // A worker asked to stop ends between the steps: after the HTML is read, after the keys.
  Document->setHtml(Html);
  background::throw_if_cancel_requested();
  key_named_anchors(*Document);
  background::throw_if_cancel_requested();
  if (Clean) Clean(*Document);
  if (Receiver != nullptr && Receiver != Document->thread()) Document->moveToThread(Receiver);
  return Document;
}

Content content_of(const QTextDocument& From) {
  // The fragment copies every format as it is, keys included, so the table of formats it fills
  // finds each at once. What reading HTML sets on the document itself a fragment does not carry.
  return {QTextDocumentFragment(&From), From.rootFrame()->frameFormat(),
          From.metaInformation(QTextDocument::DocumentTitle)};
}

void lay_out_changes_to_the_end_while_partly_laid_out(QTextDocument& Document) {
  static const char* const WATCHED = "qz_changes_laid_out_to_the_end";
  if (Document.property(WATCHED).toBool()) return;
  Document.setProperty(WATCHED, true);
  // The text's signal comes before the layout hears of the change: the stretch it will lay out
  // is widened there to the end of the text.
  qz::connect(&Document, &QTextDocument::contentsChange, &Document, [&Document](int From, int, int Added) {
    const int End = Document.characterCount();
    // A change that reaches the last block lays out all that follows it anyway.
    if (From + Added >= End - 1) return;
    // The layout has reached the end of the text: what follows the change keeps its lines.
    if (Document.lastBlock().layout()->lineCount() > 0) return;
    Document.markContentsDirty(From, End - From);
  });
}

void replace_content(QTextDocument& Into, const Content& From) {
  // On the page Into is laid out on: emptying Into resets its root frame, and the content, read
  // apart, has a blank page.
  QTextFrameFormat Root = From.Root;
  const QTextFrameFormat Page = Into.rootFrame()->frameFormat();
  for (const int Margin : {int(QTextFormat::FrameMargin), int(QTextFormat::FrameTopMargin),
                           int(QTextFormat::FrameBottomMargin), int(QTextFormat::FrameLeftMargin),
                           int(QTextFormat::FrameRightMargin)}) {
    if (Page.hasProperty(Margin))
      Root.setProperty(Margin, Page.property(Margin));
    else
      Root.clearProperty(Margin);
  }
  lay_out_changes_to_the_end_while_partly_laid_out(Into);
  QTextCursor Cursor(&Into);
  {
    // Emptied in the same edit as the content goes in, the text is new from its start to its
    // end: the layout lays out its start at once and the rest a share at a time, later, as the
    // editor's turns ask for it. Emptied before the edit, the edit counts the empty block the
    // emptying left as a block changed, not a new one: the layout would then lay all of the text
    // out before the edit returns.
    const EditBlockGuard Guard(Cursor);
    Into.clear();
    Cursor.insertFragment(From.Whole);
    Into.rootFrame()->setFrameFormat(Root);
  }
  Into.setMetaInformation(QTextDocument::DocumentTitle, From.Title);
}

void replace_content(QTextDocument& Into, const QTextDocument& From) { replace_content(Into, content_of(From)); }

}  // namespace qz::anchor_keys

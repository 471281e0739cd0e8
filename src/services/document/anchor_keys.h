#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>
#include <QTextDocumentFragment>
#include <QTextFormat>
#include <QTextOption>
#include <QUrl>

#include <functional>
#include <memory>

class QTextDocument;
class QThread;

// Named anchors that the document's table of formats tells apart at once. The table finds a
// format by its hash and then compares it with every format of that hash; a list of anchor names
// adds the same to every hash, whatever the names, so each anchor's format is compared with every
// other anchor's, and a document of thousands of headings pays the square of its anchors in each
// copy of it and each format change on its headings. Each anchor's format is given a key of its
// own, a property that nothing draws, reads or writes out, which sets its hash apart.
namespace qz::anchor_keys {

inline constexpr int KEY_PROPERTY = QTextFormat::UserProperty + 0x4b31;

// Gives each run of text that carries anchor names a key of its own, in one edit block; the text
// and every other property stay as they are. The number of runs keyed.
int key_named_anchors(QTextDocument& Document);

// What a document reads HTML with besides the HTML: a document built elsewhere with the same
// settings reads the same HTML into the same blocks and formats.
struct ReadingSettings {
  QFont DefaultFont;
  QString DefaultStyleSheet;
  QTextOption DefaultTextOption;
  QUrl BaseUrl;
  qreal DocumentMargin = 0;
  qreal IndentWidth = 0;
  bool UseDesignMetrics = false;
  QSizeF PageSize;
};

// The settings of Document; on the thread it belongs to.
ReadingSettings reading_settings(const QTextDocument& Document);

// Gives Document the settings, as a document read with them has them; on the thread it belongs to.
void apply_reading_settings(QTextDocument& Document, const ReadingSettings& Settings);

// Frees a document on the thread it belongs to, whichever thread lets go of it; one that belongs
// to no thread (on its way to a worker) at once.
struct LaterDelete {
  void operator()(QTextDocument* Document) const;
};
using HandedDocument = std::unique_ptr<QTextDocument, LaterDelete>;

// A document read from Html with Settings on the calling thread (a worker's), with no undo
// history, its anchors keyed and then Clean, when given, run on it; it is handed to Receiver, the
// thread that adopts it.
HandedDocument read_keyed(const QString& Html, const ReadingSettings& Settings, QThread* Receiver,
                          const std::function<void(QTextDocument&)>& Clean = {});

// The whole content of a document taken out of it: the blocks, frames, tables, formats and keys,
// the root frame's format and the title. Taking it is one copy of the document and putting it in
// another, so that each can go in a turn of its own.
struct Content {
  QTextDocumentFragment Whole;
  QTextFrameFormat Root;
  QString Title;
};
// On the thread From belongs to; the content is that thread's.
Content content_of(const QTextDocument& From);

// Qt's layout of a text laid out a share at a time: a change made before it has reached the end
// lays out only the stretch changed and takes every block past it that it had not reached yet as
// laid out, with no lines and no height. Watched from here on, such a change has the layout lay
// out the text from the change to its end, as the layout of a whole text would. Once per document.
void lay_out_changes_to_the_end_while_partly_laid_out(QTextDocument& Document);

// Replaces the whole content of Into with Content, on the thread both belong to, as reading the
// HTML it was taken from into Into would have left it, except the page: the root frame's margins,
// on which Into is laid out, stay Into's. Into's layout lays out the start of the new text at
// once and the rest as it is asked for; the changes that follow are laid out as on a text laid
// out whole (lay_out_changes_to_the_end_while_partly_laid_out). Its anchors keyed, the copy takes
// time in step with the document, where a reading of the HTML takes the square of its anchors.
// Undo and the modified mark stay with the caller.
void replace_content(QTextDocument& Into, const Content& From);
// The same with From's content, taken at once.
void replace_content(QTextDocument& Into, const QTextDocument& From);

}  // namespace qz::anchor_keys

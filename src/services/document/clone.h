#pragma once

#include <QObject>
#include <QSizeF>
#include <QTextDocument>

#include <memory>

namespace qz::document_clone {

// A copy of the document that nothing done to it changes the original: text, formats, frames,
// lists, the settings Qt's clone takes (not the document margin), the resource provider and the
// pictures the text shows, as Source holds or reads them. Made without asking Source's layout
// anything past its first block: a cursor moved to Source's end asks the layout where it stands,
// so a layout that has not reached the end yet (a read text laid out a share per turn, a page set
// up anew) would lay the whole rest out first, on Source's thread, as Qt's clone does. Everything
// before the last block is copied as one fragment and the last block run by run; a last block
// holding what a run cannot carry over (an object other than a picture's plain frame) is copied
// with the rest as one fragment, as Qt's clone copies it. Qt's clone hands an empty document's
// only block format over as it is, with the index of the list the line belongs to, which the copy
// has no list for: it ends the process. An empty first line in a list (a list button pressed in
// a blank proposal) is therefore copied by hand. Without undo steps.
QTextDocument* clone_document(const QTextDocument& Source, QObject* Parent = nullptr);

// The same copy for writing Source's HTML elsewhere (clearing marks on it first): no resources
// and no undo steps, since the HTML names its pictures, it never holds them. Without a parent;
// Source's thread.
QTextDocument* clone_for_html(const QTextDocument& Source);

// A copy of Source's text before End (a table End falls in, whole), its settings, root frame and
// the pictures that text shows. A block's layout depends only on what comes before it, so each
// block of the copy lays out as in a copy of the whole document, and the copy takes time in step
// with its own text, not with Source's.
std::unique_ptr<QTextDocument> clone_up_to(const QTextDocument& Source, int End);

// The same copy for a worker thread, made on Source's thread as clone_document makes it, without
// a parent, with the document margin: the pictures the text shows that Source holds or reads (a
// pixmap is sized and copied only on the interface thread) are images in it, and Source's other
// resources are not copied.
QTextDocument* clone_for_worker(const QTextDocument& Source);

// Source's text from the paragraph end at From on (the mark that parts From's block from the
// next, so that the copy carries the next block's formats) in a new document without a parent and
// without undo steps, made as clone_document makes its copy: nothing of Source's layout is asked
// for, since a cursor moved to a block without lines would lay the text out up to it. Null where
// From's block has no lines yet (the layout begun anew, short of it), or the last block holds what
// only a cursor can copy; a whole copy is then the way.
std::unique_ptr<QTextDocument> copy_from(const QTextDocument& Source, int From);

// The pictures the text of Source from From's block to Through shows that Source holds, or reads
// when asked, put into Copy under the name the layout looks each up by; as images where AsImages
// (a pixmap is sized only on the interface thread), only pictures held as pixmaps or images then.
void copy_pictures(const QTextDocument& Source, QTextDocument& Copy, int From, int Through, bool AsImages);

// Lays a copy out like the printed text area: no document margin, no root frame margins, pages
// of PageSize.
void lay_out_as_text_area(QTextDocument& Copy, const QSizeF& PageSize);

}  // namespace qz::document_clone

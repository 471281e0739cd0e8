#pragma once

#include <QString>

class QTextDocument;

namespace qz::export_pictures {

// Every picture of Document, the charts and other visuals above all, is read from the file its
// name points to (they live in the private data folder, which neither a funder nor another
// computer can open) and named by a data address that holds the picture itself, so the file
// carries its pictures wherever it is sent. Only picture files are taken: a name that points to
// anything that is not a picture, or that cannot be read, is left as it is.
void embed_pictures(QTextDocument& Document);

// Every picture of Document is written into the folder "<name>_files" beside FilePath (made only
// when there is a picture to write) and named by its address relative to FilePath, so the file
// and its folder can be sent together. Names that point to nothing readable are left as they are.
void write_pictures_beside(QTextDocument& Document, const QString& FilePath);

// The plain text of the export: a picture has no text, so it leaves nothing where it stood.
QString plain_text_without_pictures(const QTextDocument& Document);

}  // namespace qz::export_pictures

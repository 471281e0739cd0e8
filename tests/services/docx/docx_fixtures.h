/*
 * Builds input for the docx tests in memory, without touching the disk. make_docx wraps a body
 * fragment in the parts a small Word package needs, gathers them as pairs of name and content, and
 * hands the list to make_zip, which returns the finished archive as bytes. make_zip also serves
 * alone, for archives that are not Word packages, and png supplies real picture bytes. The
 * functions keep no state between calls.
 */
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>

#include <utility>
#include <vector>

#include <zip.h>

namespace qz::test {

// A ZIP container holding exactly the given entries, names as written (no checks), deflated.
inline QByteArray make_zip(const std::vector<std::pair<QByteArray, QByteArray>>& Entries) {
  zip_error_t Error;
  zip_error_init(&Error);
  zip_source_t* Buffer = zip_source_buffer_create(nullptr, 0, 0, &Error);
  // Opening the archive takes over one reference to the source and zip_close drops it. This extra
  // reference keeps the written bytes readable until zip_source_free below.
  zip_source_keep(Buffer);
  zip_t* Zip = zip_open_from_source(Buffer, ZIP_TRUNCATE, &Error);
  for (const auto& [Name, Bytes] : Entries) {
    // The final 0 leaves ownership of the bytes with the caller. libzip reads them when zip_close
    // writes the archive, so Entries must stay alive and unchanged until then.
    zip_source_t* Data = zip_source_buffer(Zip, Bytes.constData(), zip_uint64_t(Bytes.size()), 0);
    // With ZIP_FL_OVERWRITE a repeated name replaces the earlier entry instead of failing.
    zip_file_add(Zip, Name.constData(), Data, ZIP_FL_OVERWRITE);
  }
  zip_close(Zip);
  zip_source_open(Buffer);
  zip_source_seek(Buffer, 0, SEEK_END);
  const zip_int64_t Size = zip_source_tell(Buffer);
  zip_source_seek(Buffer, 0, SEEK_SET);
  QByteArray Out(qsizetype(Size), '\0');
  zip_source_read(Buffer, Out.data(), zip_uint64_t(Size));
  zip_source_close(Buffer);
  zip_source_free(Buffer);
  zip_error_fini(&Error);
  return Out;
}

inline const char* W_NS_DECL =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";

// A small Word package whose body is Body; DocumentRels are extra <Relationship> elements of
// the main part and Extra further entries.
inline QByteArray make_docx(const QByteArray& Body, const QByteArray& DocumentRels = {},
                            std::vector<std::pair<QByteArray, QByteArray>> Extra = {},
                            const QByteArray& Styles = {}) {
  // Body, Styles and DocumentRels go in unescaped, so a caller can pass broken markup on purpose.
  // A prefix other than w, r, wp and a must be declared inside the fragment.
  std::vector<std::pair<QByteArray, QByteArray>> Entries{
      {"[Content_Types].xml",
       "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
       "<Default Extension=\"png\" ContentType=\"image/png\"/>"
       "<Override PartName=\"/word/document.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
      {"_rels/.rels",
       "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
       "Target=\"word/document.xml\"/></Relationships>"},
      {"word/document.xml", QByteArray("<?xml version=\"1.0\"?><w:document ") + W_NS_DECL + "><w:body>" + Body +
                                "</w:body></w:document>"},
      {"word/_rels/document.xml.rels",
       "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           (Styles.isEmpty() ? QByteArray()
                             : QByteArray("<Relationship Id=\"rIdStyles\" Type=\"http://schemas.openxmlformats.org/"
                                          "officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>")) +
           DocumentRels + "</Relationships>"},
  };
  // The styles part and its relationship above hang on the same test, so they appear together or
  // not at all.
  if (!Styles.isEmpty())
    Entries.emplace_back("word/styles.xml", QByteArray("<?xml version=\"1.0\"?><w:styles ") + W_NS_DECL + ">" + Styles +
                                                "</w:styles>");
  // Extra comes last, so an entry named like one of the base parts replaces it.
  for (auto& E : Extra) Entries.push_back(std::move(E));
  return make_zip(Entries);
}

// A plain PNG of Width x Height pixels, for the pictures the writers embed.
inline QByteArray png(int Width, int Height) {
  QImage Image(Width, Height, QImage::Format_RGB32);
  Image.fill(Qt::darkCyan);
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  // A buffer has no file name to take the format from, so it is named here.
  Image.save(&Buffer, "PNG");
  return Bytes;
}

}  // namespace qz::test

/*
 * Wraps a caller's raw body markup in a package assembled in memory, then written out by one save
 * at the end.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include "services/docx/package.h"

namespace qz::bench {

// Writes at Path the smallest Word package whose body is Body (the main part's w:body children).
inline void write_body_docx(const QString& Path, const QByteArray& Body) {
  docx::Package Package = docx::Package::create_empty();
  // Typed by extension, so the relationship part needs no entry of its own.
  Package.set_default_content_type(QStringLiteral("rels"),
                                   QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
  Package.set_default_content_type(QStringLiteral("xml"), QStringLiteral("application/xml"));
  // Body goes in unescaped: it must be well-formed UTF-8 XML, and w is the only prefix declared
  // for it.
  Package.set_part(QStringLiteral("/word/document.xml"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                   "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
                       Body + "</w:body></w:document>",
                   QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"));
  // Readers find the main part through this root relationship; the target, relative to the root,
  // resolves to /word/document.xml.
  Package.add_relationship(QStringLiteral("/"), docx::rel::OFFICE_DOCUMENT, QStringLiteral("word/document.xml"));
  Package.save(Path);
}

}  // namespace qz::bench

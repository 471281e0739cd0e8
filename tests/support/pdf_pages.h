#pragma once

#include "models/proposal.h"
#include "services/document/print_emoji.h"
#include "services/document/print_layout.h"

#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include <memory>

namespace qz::test {

// Paginates Printed into the PDF at Path as the PDF export does (its writer, A4 page and the
// record's margins, its print document without the symbols a PDF cannot print); gives the page
// count and leaves the laid-out print document in Copy.
inline int paginate_as_pdf(const Proposal& Printed, const QString& Path, std::unique_ptr<QTextDocument>& Copy) {
  QPdfWriter Writer(Path);
  Writer.setResolution(1200);
  Writer.setPageSize(QPageSize(QPageSize::A4));
  Writer.setPageMargins(QMarginsF(Printed.MarginLeftCm * 10.0, Printed.MarginTopCm * 10.0,
                                  Printed.MarginRightCm * 10.0, Printed.MarginBottomCm * 10.0),
                        QPageLayout::Millimeter);
  Copy = print_layout::build_print_document(Printed);
  print_emoji::remove_unprintable_emoji(*Copy);
  QPainter Painter(&Writer);
  const int Pages = print_layout::paginate_onto_printer(*Copy, Writer, Painter, Printed);
  Painter.end();
  return Pages;
}

}  // namespace qz::test

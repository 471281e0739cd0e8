#include "services/export/pdf_exporter.h"

#include <QDir>
#include <QFileInfo>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <QTextDocument>

#include <filesystem>
#include <system_error>

#include "services/document/print_emoji.h"
#include "services/document/print_layout.h"

namespace qz {

void PdfExporter::export_(const Proposal& Record, const QString& FilePath) const {
  const auto CannotOpen = [&] {
    return OsError(QStringLiteral("Could not open ") + FilePath + QStringLiteral(" for writing"));
  };
  // The pages go to a temporary file beside the target, which replaces the target only once the
  // PDF is complete: a failed export leaves an earlier file as it was.
  const QFileInfo Target(FilePath);
  QTemporaryFile Temporary(QDir(Target.absolutePath()).filePath(QStringLiteral(".") + Target.fileName() +
                                                               QStringLiteral(".XXXXXX.part")));
  if (!Temporary.open()) throw CannotOpen();

  // The writer gets the open file itself, so that a write the disk refuses is seen here.
  QPdfWriter Writer(&Temporary);
  Writer.setResolution(RESOLUTION_DPI);
  Writer.setPageSize(QPageSize(QPageSize::A4));
  Writer.setPageMargins(QMarginsF(Record.MarginLeftCm * 10.0, Record.MarginTopCm * 10.0, Record.MarginRightCm * 10.0,
                                  Record.MarginBottomCm * 10.0),
                        QPageLayout::Millimeter);
  // Nothing reads the copy's layout before the page rules lay it out on its sheet.
  const std::unique_ptr<QTextDocument> Document = print_layout::build_unlaid_print_document(Record);
  print_emoji::remove_unprintable_emoji(*Document);
  print_layout::end_at_last_printed_item(*Document);
  QPainter Painter;
  if (!Painter.begin(&Writer)) throw CannotOpen();
  try {
    print_layout::paginate_onto_printer(*Document, Writer, Painter, Record);
  } catch (...) {
    Painter.end();
    throw;
  }
  const bool IsEnded = Painter.end();
  const bool IsFlushed = Temporary.flush() && Temporary.error() == QFileDevice::NoError;
  const qint64 Written = Temporary.pos();
  Temporary.close();
  // A write the disk cut short is not always reported as an error: the file must hold every byte.
  if (!IsEnded || !IsFlushed || QFileInfo(Temporary.fileName()).size() != Written) {
    throw OsError(QStringLiteral("Could not write the PDF to ") + shown_path(FilePath) +
                  QStringLiteral(". Check that the disk has room and that you can write there, then try again; an "
                                 "earlier file of that name was kept."));
  }

  // A temporary file is private to its owner; the export gets the rights of every export.
  Temporary.setPermissions(exporters::document_permissions(FilePath));
  std::error_code Failure;
  std::filesystem::rename(std::filesystem::path(Temporary.fileName().toStdU16String()),
                          std::filesystem::path(FilePath.toStdU16String()), Failure);
  if (Failure) throw OsError(os_failure_message(QStringLiteral("Could not replace"), FilePath, Failure.value()), Failure.value());
  Temporary.setAutoRemove(false);
}

}  // namespace qz

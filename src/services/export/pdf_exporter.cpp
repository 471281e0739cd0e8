#include "services/export/pdf_exporter.h"

#include <QDir>
#include <QFileInfo>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <filesystem>
#include <system_error>

#include "services/document/print_emoji.h"
#include "services/document/import_anchors.h"
#include "services/document/print_layout.h"
#include "utils/text.h"

namespace qz {

namespace {

// Whether a block of the root frame puts ink on the page: a letter, a picture (its object
// character) or a rule drawn under it. An empty writing place of an imported section holds only
// a zero-width space and prints nothing.
bool prints(const QTextBlock& Block) {
  if (Block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) return true;
  return !text::is_blank(QString(Block.text()).remove(QChar(import_document_builder::ZERO_WIDTH)));
}

// Ends the print copy with the last item that prints: the blank paragraphs after it (an imported
// section's empty writing places, empty lines, a break to a sheet of its own) would otherwise
// carry over to a last sheet that holds only the footer. A table is followed by the paragraph
// the document keeps after every table, which stays. A copy that prints nothing at all is left
// as it is, and prints its one sheet. Walked from the end, so a long proposal costs no more than
// a short one to look at.
void end_at_last_printing_item(QTextDocument& Document) {
  QTextBlock End = Document.lastBlock();
  while (End.isValid() && !prints(End)) {
    const QTextBlock Previous = End.previous();
    if (!Previous.isValid()) return;
    // The last cell of a table (or of a frame of another kind): the paragraph after it stays.
    if (QTextCursor(Previous).currentFrame() != Document.rootFrame()) break;
    End = Previous;
  }
  const int From = End.position() + End.length() - 1;
  const int To = Document.characterCount() - 1;
  // A change lays the whole copy out once more before it is set on its sheet: none is made when
  // nothing follows the last printing item, as in most proposals.
  if (From >= To) return;
  QTextCursor Cursor(&Document);
  Cursor.setPosition(From);
  Cursor.setPosition(To, QTextCursor::KeepAnchor);
  Cursor.removeSelectedText();
}

}  // namespace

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
  const std::unique_ptr<QTextDocument> Document = print_layout::build_print_document(Record);
  print_emoji::remove_unprintable_emoji(*Document);
  end_at_last_printing_item(*Document);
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

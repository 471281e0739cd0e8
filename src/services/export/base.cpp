/*
 * Turns a proposal's HTML into a QTextDocument for export and writes finished exports to disk. The
 * writing functions form a chain: write_text_file encodes its text and calls write_file, which
 * asks document_permissions for the rights and hands the bytes to atomic_file::write. New files
 * and folders take their rights from the user's creation mask.
 */
#include "services/export/base.h"

#include <QFileInfo>
#include <QTextDocument>

#include <utility>

#include "core/app_paths.h"
#include "core/atomic_file.h"
#include "services/document/frames.h"
#include "services/document/print_layout.h"

namespace qz {

std::unique_ptr<QTextDocument> BaseExporter::build_document(const Proposal& Record) {
  auto Document = std::make_unique<QTextDocument>();
  // The first cleaning works on the HTML text and the second on the document built from it, so
  // this order is fixed.
  Document->setHtml(import_frames::strip_editor_only_html(Record.ContentHtml));
  print_layout::remove_editor_markers(*Document);
  return Document;
}

const ThemeDefinition& BaseExporter::theme_for(const Proposal& Record) { return print_layout::theme_for(Record); }

}  // namespace qz

namespace qz::exporters {

namespace {

// Qt's rights for the mode bits Mode (the owner's read and write always kept, so that the
// program can replace its own export later).
QFileDevice::Permissions rights_of_mode(unsigned Mode) {
  // With a mask of 0777 no bits would be left; this still gives the owner 0600.
  Mode |= 0600U;
  QFileDevice::Permissions Rights;
  const std::pair<unsigned, QFileDevice::Permissions> Bits[] = {
      {0400U, QFileDevice::ReadOwner | QFileDevice::ReadUser},   {0200U, QFileDevice::WriteOwner | QFileDevice::WriteUser},
      {0100U, QFileDevice::ExeOwner | QFileDevice::ExeUser},     {0040U, QFileDevice::ReadGroup},
      {0020U, QFileDevice::WriteGroup},                          {0010U, QFileDevice::ExeGroup},
      {0004U, QFileDevice::ReadOther},                           {0002U, QFileDevice::WriteOther},
      {0001U, QFileDevice::ExeOther}};
  for (const auto& [Bit, Right] : Bits) {
    if ((Mode & Bit) != 0) Rights |= Right;
  }
  return Rights;
}

}  // namespace

QFileDevice::Permissions document_permissions(const QString& FilePath) {
  const QFileInfo Existing(FilePath);
  // An export over an existing file keeps that file's rights; the mask matters for new files,
  // where 022 turns 0666 into 0644.
  if (Existing.exists() && Existing.isFile()) return Existing.permissions();
  return rights_of_mode(0666U & ~app_paths::user_file_creation_mask());
}

QFileDevice::Permissions document_folder_permissions() {
  // The owner's execute right is added back whatever the mask says, because a folder cannot be
  // entered without it. A mask of 0177 gives 0700.
  return rights_of_mode(0777U & ~app_paths::user_file_creation_mask()) | QFileDevice::ExeOwner | QFileDevice::ExeUser;
}

void write_file(const QString& FilePath, const QByteArray& Bytes) {
  atomic_file::write(FilePath, Bytes, document_permissions(FilePath));
}

void write_text_file(const QString& FilePath, const QString& Text) {
#ifdef Q_OS_WIN
  // replace works in place, so it runs on a copy and the caller's Text stays unchanged.
  write_file(FilePath, QString(Text).replace(QLatin1Char('\n'), QLatin1String("\r\n")).toUtf8());
#else
  write_file(FilePath, Text.toUtf8());
#endif
}

}  // namespace qz::exporters

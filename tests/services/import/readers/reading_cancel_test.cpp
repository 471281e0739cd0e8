// Every reader of a file from outside stops between its pages or blocks once the worker it runs
// on is asked to stop, so that closing the window or quitting during a long import is never held
// up by the rest of the file.
#include "core/background_task.h"
#include "services/import/readers/text_extractor.h"
#include "services/import/readers/file_types.h"
#include "services/import/readers/pdf_layout_reader.h"
#include "services/import/writing/pipeline.h"
#include "services/import/readers/proposal_import.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QThread>

#include <functional>
#include <memory>

namespace qz {
namespace {

QString corpus(const char* Relative) { return test::corpus_path(QString::fromLatin1(Relative)); }

QByteArray bytes_of(const QString& Path) {
  QFile File(Path);
  return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

// What Read ended with on a worker whose stop was asked before it began: "cancelled", "read"
// when it went through the whole file, or the text of another error.
QString outcome_on_a_stopped_worker(const std::function<void()>& Read) {
  QString Outcome;
  std::unique_ptr<QThread> Worker(QThread::create([&] {
    QThread::currentThread()->requestInterruption();
    try {
      Read();
      Outcome = QStringLiteral("read");
    } catch (const background::CancelledError&) {
      Outcome = QStringLiteral("cancelled");
    } catch (const std::exception& Other) {
      Outcome = QString::fromUtf8(Other.what());
    }
  }));
  Worker->start();
  Worker->wait();
  return Outcome;
}

TEST(ReadingCancelTest, EveryReaderStopsOnceItsWorkerIsAskedTo) {
  const QString Docx = corpus("docx/hhs-nofo_lists.docx");
  const QString Pdf = corpus("pdf/ogrants_barker_michelle_2021_sloan.pdf");
  const QString Doc = corpus("doc/poi_Lists.doc");
  const QByteArray Html = bytes_of(corpus("html/hhs-nofo_step_one.html"));
  ASSERT_FALSE(Html.isEmpty());
  struct Case {
    const char* Name;
    std::function<void()> Read;
  };
  const Case Cases[] = {
      {"PDF pages", [&] { pdf_layout_reader::read_pdf_layout(Pdf); }},
      {"PDF import", [&] { import_pipeline::analyse_import(Pdf); }},
      {"DOCX import", [&] { import_pipeline::analyse_import(Docx); }},
      {"Word 97 blocks", [&] { import_file_types::read_word97_items(Doc); }},
      {"legacy Word import", [&] { import_pipeline::analyse_import(Doc); }},
      {"HTML blocks", [&] { import_file_types::detail::html_items(Html); }},
      {"call text of a PDF", [&] { document_text_extractor::extract_text(Pdf); }},
      {"call text of a DOCX", [&] { document_text_extractor::extract_text(Docx); }},
  };
  for (const Case& C : Cases) EXPECT_EQ(outcome_on_a_stopped_worker(C.Read).toStdString(), "cancelled") << C.Name;
  // On a worker nobody stopped, the same readers go through.
  EXPECT_NO_THROW(import_file_types::read_word97_items(Doc));
  EXPECT_NO_THROW(document_text_extractor::extract_text(Docx));
}

}  // namespace
}  // namespace qz

// Times the Word export of a generated 100-page proposal and, when an office suite is
// installed, that suite's conversion of the written file to PDF. Run by hand:
// build/bench/export_docx
#include "bench_support.h"
#include "models/proposal.h"
#include "services/exporters/docx_exporter.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <vector>

using namespace qz;

int main(int argc, char** argv) {
  QGuiApplication App(argc, argv);
  QTemporaryDir Dir;
  Proposal Record;
  Record.Title = QStringLiteral("Clean Water for Every School");
  Record.HeaderText = QStringLiteral("{title}\tAsha Trust");
  Record.ShowPageNumbers = true;
  Record.ContentHtml = bench::placeholder_proposal_html();
  const QString Path = Dir.filePath(QStringLiteral("proposal.docx"));

  std::vector<double> Export;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    const auto Start = std::chrono::steady_clock::now();
    docx_exporter::export_docx(Record, Path);
    Export.push_back(bench::ms_since(Start));
  }
  std::printf("DOCX export of a 100-page proposal: median %.0f ms over %d runs\n", bench::median(Export), bench::RUNS);

  const QString Office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (Office.isEmpty()) {
    std::printf("soffice is not installed: the conversion to PDF is not timed\n");
    return 0;
  }
  const QString Profile = Dir.filePath(QStringLiteral("office-profile"));
  QDir().mkpath(Profile);
  std::vector<double> Convert;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    QProcess Office_;
    const auto Start = std::chrono::steady_clock::now();
    Office_.start(Office, {QStringLiteral("--headless"),
                           QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(Profile).toString(),
                           QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), Dir.path(), Path});
    Office_.waitForFinished(300000);
    Convert.push_back(bench::ms_since(Start));
  }
  std::printf("soffice conversion of that DOCX to PDF: median %.0f ms over %d runs\n", bench::median(Convert), bench::RUNS);
  return 0;
}

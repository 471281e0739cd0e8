// Times the built-in conversion of the ~75-page corpus .doc: the Word 97 reader alone, and the
// whole built-in converter (reader and plain DOCX writer). Where LibreOffice is installed it also
// times LibreOffice's conversion, which sets up a profile of its own each time, beside its floor:
// the same conversion on a profile that an earlier run already set up. Run by hand:
// build/bench/doc_convert
#include "bench_support.h"
#include "services/import/readers/file_types.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <vector>
#include "utils/build_paths.h"

using namespace qz;

int main(int argc, char** argv) {
  qz::bench::PrivateHome Home;
  QCoreApplication App(argc, argv);
  const QString Source = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QString::fromUtf8(qz::build_paths::source_dir()) + QStringLiteral("/tests/corpus/doc/poi_parentinvguid_us-ed-title-I-guidance.doc");
  QTemporaryDir Dir;
  std::vector<double> Read, Convert;
  qint64 Words = 0;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    auto Start = std::chrono::steady_clock::now();
    Words = import_file_types::items_word_count(import_file_types::read_word97_items(Source));
    Read.push_back(bench::ms_since(Start));
    const QString Out = Dir.filePath(QStringLiteral("run%1").arg(Run));
    QDir().mkpath(Out);
    Start = std::chrono::steady_clock::now();
    import_file_types::BuiltInDocReader().convert(Source, Out);
    Convert.push_back(bench::ms_since(Start));
  }
  std::printf("doc read (%lld words): median %.1f ms\n", static_cast<long long>(Words), bench::median(Read));
  std::printf("doc to docx (built-in reader): median %.1f ms\n", bench::median(Convert));

  namespace types = import_file_types;
  const QString Office = types::detail::find_libreoffice();
  if (Office.isEmpty()) {
    std::printf("LibreOffice is not installed: its conversion is not timed\n");
    return 0;
  }
  std::vector<double> Own, Kept;
  const QString KeptProfile = types::detail::office_profile_url(Dir.filePath(QStringLiteral("kept-profile")));
  for (int Run = -1; Run < bench::RUNS; ++Run) {
    const QString Out = Dir.filePath(QStringLiteral("office%1").arg(Run + 1));
    const QString KeptOut = Dir.filePath(QStringLiteral("kept%1").arg(Run + 1));
    QDir().mkpath(Out);
    QDir().mkpath(KeptOut);
    auto Start = std::chrono::steady_clock::now();
    // The first round sets up the kept profile and counts for neither.
    types::detail::run({Office, QStringLiteral("-env:UserInstallation=") + KeptProfile, QStringLiteral("--headless"),
                        QStringLiteral("--convert-to"), QStringLiteral("docx"), QStringLiteral("--outdir"), KeptOut, Source},
                       types::CONVERTER_TIMEOUT_S);
    if (Run >= 0) Kept.push_back(bench::ms_since(Start));
    Start = std::chrono::steady_clock::now();
    types::LibreOfficeConverter().convert(Source, Out);
    if (Run >= 0) Own.push_back(bench::ms_since(Start));
  }
  std::printf("doc to docx (LibreOffice, a profile of its own): median %.1f ms; "
              "floor (a profile already set up): median %.1f ms\n",
              bench::median(Own), bench::median(Kept));
  return 0;
}

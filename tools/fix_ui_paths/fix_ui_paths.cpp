/*
 * Rewrites the image and resource paths in Qt Designer forms so that they point to the project's
 * resources folder, relative to each form. The command settles the root and the forms folder,
 * collects the forms in sorted order and passes them one by one to the fixer. A form is written
 * only when its text changes, so a second run over the same tree finds nothing to do. Read and
 * write errors are not caught here but go to the caller.
 */
#include "fix_ui_paths/fix_ui_paths.h"

#include "core/atomic_file.h"

#include "constants.h"
#include "utils/regex.h"

#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUtf8StringView>

#include <algorithm>

namespace qz::fix_ui_paths {
namespace {

std::string utf8(const QString& Text) { return Text.toUtf8().toStdString(); }

// The last component of a path as the form wrote it.
QString file_name_of(const QString& Path) {
  // Without a slash Cut is -1 and the whole text is returned. In "../icons/add.png" the last slash
  // is at 8, which leaves "add.png".
  qsizetype Cut = Path.lastIndexOf(QLatin1Char('/'));
#if defined(Q_OS_WIN)
  // Takes whichever separator comes last, since a path may mix both.
  Cut = std::max(Cut, Path.lastIndexOf(QLatin1Char('\\')));
#endif
  return Path.mid(Cut + 1);
}

QString single_slashes(const QString& Path) {
  static const QRegularExpression Doubled = regex::make(QStringLiteral("/{2,}"));
  return regex::replace(Doubled, Path, QStringLiteral("/"));
}

// For root /p and form /p/ui/dialogs/a.ui this gives "../../resources". Only the paths are
// compared, so the folder need not exist.
QString relative_resources_path(const QString& UiPath, const QString& ProjectRoot) {
  const QString Resources = QDir(QFileInfo(ProjectRoot).absoluteFilePath()).filePath(QStringLiteral("resources"));
  QString Relative = QDir(QFileInfo(UiPath).absolutePath()).relativeFilePath(Resources);
  // Keeps a form that lies in the resources folder itself from getting a path that starts at the
  // file system root once "/" is appended.
  if (Relative.isEmpty()) Relative = QStringLiteral(".");
  return QDir::toNativeSeparators(Relative);
}

}  // namespace

QString read_form(const QString& UiPath) {
  QFile File(UiPath);
  if (!File.open(QIODevice::ReadOnly)) {
    throw OsError(QStringLiteral("Cannot read ") + UiPath + QStringLiteral(": ") + File.errorString());
  }
  const QByteArray Bytes = File.readAll();
  // Checked on the raw bytes, because decoding would quietly swap bad sequences for replacement
  // characters and the rewrite would then save them.
  if (!QUtf8StringView(Bytes).isValidUtf8()) {
    throw UiFormDecodeError(QStringLiteral("Not valid UTF-8: ") + UiPath);
  }
  return QString::fromUtf8(Bytes);
}

void write_form(const QString& UiPath, const QString& Content) {
  // Written beside the form and renamed over it, so a failed write leaves the form as it was.
  atomic_file::write(UiPath, Content.toUtf8());
}

// True means the form was rewritten, false that it was already right.
bool fix_ui_file(const QString& UiPath, const QString& ProjectRoot, std::ostream& Out) {
  const QString Original = read_form(UiPath);
  const QString Relative = relative_resources_path(UiPath, ProjectRoot);

  // Needs at least one character between the tags, so an empty pixmap element stays as it is.
  static const QRegularExpression Pixmap = regex::make(QStringLiteral("(<pixmap>)([^<]+)(</pixmap>)"));
  static const QRegularExpression Resource = regex::make(QStringLiteral("resource=\"([^\"]+)\""));
  // Only the file name survives from the old path. In /p/ui/a.ui, ":/icons/add.png" becomes
  // "../resources/add.png", whatever folder it named before.
  QString Content = regex::replace(Pixmap, Original, [&Relative](const QRegularExpressionMatch& M) -> QString {
    return M.captured(1) + single_slashes(Relative + QLatin1Char('/') + file_name_of(M.captured(2))) + M.captured(3);
  });
  const QString ResourceFile = single_slashes(Relative + QStringLiteral("/qrc/resources.qrc"));
  // Every non-empty resource attribute gets the same target, for example
  // "../resources/qrc/resources.qrc", whichever file it named.
  Content = regex::replace(Resource, Content, QStringLiteral("resource=\"") + ResourceFile + QLatin1Char('"'));

  const QString Name = QFileInfo(UiPath).fileName();
  // Compares the whole text, so a form whose paths are already right is not touched and keeps its
  // modification time.
  if (Content == Original) {
    Out << "\u2139\uFE0F  No changes needed: " << utf8(Name) << "\n";
    return false;
  }
  write_form(UiPath, Content);
  Out << "\u2705 Fixed paths in: " << utf8(Name) << "\n";
  return true;
}

// Returns 0 after a full pass or for help, 1 when no form was found and 2 for a wrong command
// line. Messages of all three kinds go to Out.
int main(const QStringList& Arguments, std::ostream& Out) {
  QCommandLineParser Parser;
  Parser.setApplicationDescription(QString::fromLatin1(PROGRAM_DESCRIPTION));
  const QCommandLineOption HelpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                      QStringLiteral("Show this help message and exit"));
  const QCommandLineOption UiDirOption(QStringLiteral("ui-dir"), QStringLiteral("Folder containing .ui files"),
                                       QStringLiteral("UI_DIR"), QStringLiteral("ui"));
  const QCommandLineOption RootOption(QStringLiteral("root"), QStringLiteral("Project root directory"),
                                      QStringLiteral("ROOT"), QStringLiteral("."));
  Parser.addOption(HelpOption);
  Parser.addOption(UiDirOption);
  Parser.addOption(RootOption);
  // parse() reports problems back where process() would end the program itself. The help flag is
  // looked at only afterwards, so a wrong command line gives 2 even with -h.
  if (!Parser.parse(Arguments) || !Parser.positionalArguments().isEmpty()) {
    // Stray positional arguments are no error to the parser, so its text is empty then and a
    // message is supplied.
    const QString Problem = Parser.errorText().isEmpty() ? QStringLiteral("unexpected arguments") : Parser.errorText();
    Out << "\u274C " << utf8(Problem) << "\n" << utf8(Parser.helpText());
    return 2;
  }
  if (Parser.isSet(HelpOption)) {
    Out << utf8(Parser.helpText());
    return 0;
  }

  const QFileInfo RootInfo(Parser.value(RootOption));
  QString Root = RootInfo.canonicalFilePath();
  // The canonical path is empty when the folder does not exist; the cleaned absolute path still
  // lets the messages below name it.
  if (Root.isEmpty()) Root = QDir::cleanPath(RootInfo.absoluteFilePath());
  const QString UiDirText = Parser.value(UiDirOption);
  // A relative forms folder is taken from the project root, not from the current directory.
  const QString UiDir = QDir::isAbsolutePath(UiDirText) ? UiDirText : QDir(Root).filePath(UiDirText);

  Out << "\U0001F527 " << constants::APP_DISPLAY_NAME << " UI Path Fixer\n";
  Out << "UI Folder     : " << utf8(QDir::toNativeSeparators(UiDir)) << "\n";
  Out << "Resources     : " << utf8(QDir::toNativeSeparators(QDir(Root).filePath(QStringLiteral("resources")))) << "\n";
  Out << "\n";

  QStringList UiFiles;
  // A missing folder leaves the list empty and ends in the same message as a folder without forms.
  if (QFileInfo(UiDir).isDir()) {
    QDirIterator Walk(UiDir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (Walk.hasNext()) {
      const QString Path = Walk.next();
      // The match is case-sensitive, so "Main.UI" is passed over.
      if (Path.endsWith(QLatin1String(".ui"))) UiFiles.append(Path);
    }
  }
  // The walk's own order differs between file systems; a sorted one repeats run after run.
  std::sort(UiFiles.begin(), UiFiles.end());
  if (UiFiles.isEmpty()) {
    Out << "\u274C No .ui files found!\n";
    return 1;
  }

  int Fixed = 0;
  for (const QString& Path : UiFiles) {
    // An error in one form ends the loop: forms before it stay rewritten, and the total is not
    // printed.
    if (fix_ui_file(Path, Root, Out)) ++Fixed;
  }
  Out << "\n";
  Out << "\U0001F389 Done! " << Fixed << "/" << UiFiles.size() << " files updated.\n";
  Out << "Now recompile resources.qrc and test the GUI.\n";
  return 0;
}

}  // namespace qz::fix_ui_paths

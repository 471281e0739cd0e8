// Rules about the source tree itself, checked on every test run so that every later screen keeps
// them:
//   connect     a signal reaches the program's code only through qz::connect, which runs the
//               slot inside guarded() (Qt's libraries here are built without exception support);
//   deferred    a lambda handed to QTimer::singleShot or QMetaObject::invokeMethod runs inside
//               guarded(), and no member function of the program's own is handed to them bare;
//   catch       a catch block rethrows or logs (log_exception and the helpers that call it); a
//               block catching everything (std::exception, or the program's root Error, which
//               every error of its own derives from) may instead carry "no-log: <why>" where
//               logging is wrong (the logger itself, an answer that is normal), and a block
//               catching one named error is that error's handling and passes;
//   overrides   an event, model or delegate override (event, *Event, eventFilter, data, setData,
//               paint, sizeHint) runs its body inside guarded(): Qt calls them from its frames;
//   layering    a file compiled into qz_base or qz_services includes no Qt Widgets header and
//               no header of the interface layer (the libraries do not link Qt Widgets; a
//               widget pointer passed through opaquely needs only a forward declaration);
//   direction   a file includes only files of its own layer or below, and a file of a feature of
//               the services only files of its own feature or of a feature below it;
//   plain text  a message box made outside the prompter is set to plain text and handed to
//               prompter::style_message_box, the toolkit's static boxes are asked only by the
//               prompter, and a label the views layer makes in code states its text format.
// Each rule is first tried on small texts, so a pattern that matches nothing cannot pass quietly.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>
#include "utils/build_paths.h"

namespace {

struct Finding {
  QString Path;  // relative to src/
  int Line = 0;
  QString Rule;
  QString What;
};

QString describe(const std::vector<Finding>& Findings) {
  QString Out;
  for (const Finding& F : Findings) {
    Out += QStringLiteral("src/") + F.Path + QLatin1Char(':') + QString::number(F.Line) + QStringLiteral(": ") +
           F.Rule + QStringLiteral(": ") + F.What + QLatin1Char('\n');
  }
  return Out;
}

// The text with comments blanked and the contents of string and character literals blanked, every
// other character (line breaks included) kept where it was, so offsets and line numbers still
// point into the original.
QString code_only(const QString& Text) {
  QString Out = Text;
  const qsizetype N = Text.size();
  const auto blank = [&](qsizetype From, qsizetype To) {
    for (qsizetype I = From; I < To && I < N; ++I) {
      if (Out[I] != QLatin1Char('\n')) Out[I] = QLatin1Char(' ');
    }
  };
  qsizetype I = 0;
  while (I < N) {
    const QChar C = Text[I];
    const QChar Next = I + 1 < N ? Text[I + 1] : QChar();
    if (C == QLatin1Char('/') && Next == QLatin1Char('/')) {
      qsizetype End = Text.indexOf(QLatin1Char('\n'), I);
      if (End < 0) End = N;
      blank(I, End);
      I = End;
    } else if (C == QLatin1Char('/') && Next == QLatin1Char('*')) {
      qsizetype End = Text.indexOf(QStringLiteral("*/"), I + 2);
      End = End < 0 ? N : End + 2;
      blank(I, End);
      I = End;
    } else if (C == QLatin1Char('R') && Next == QLatin1Char('"') && (I == 0 || !Text[I - 1].isLetterOrNumber())) {
      const qsizetype Open = Text.indexOf(QLatin1Char('('), I + 2);
      const QString Closing = QLatin1Char(')') + Text.mid(I + 2, Open - I - 2) + QLatin1Char('"');
      qsizetype End = Open < 0 ? -1 : Text.indexOf(Closing, Open);
      End = End < 0 ? N : End + Closing.size();
      blank(I + 2, End - 1);
      I = End;
    } else if (C == QLatin1Char('"') ||
               (C == QLatin1Char('\'') && (I == 0 || !Text[I - 1].isLetterOrNumber()))) {
      qsizetype J = I + 1;
      while (J < N && Text[J] != C && Text[J] != QLatin1Char('\n')) J += Text[J] == QLatin1Char('\\') ? 2 : 1;
      blank(I + 1, J);
      I = J + 1;
    } else {
      ++I;
    }
  }
  return Out;
}

int line_at(const QString& Text, qsizetype Offset) { return int(Text.left(Offset).count(QLatin1Char('\n'))) + 1; }

// The text between the parenthesis at Open and its partner.
QString arguments_at(const QString& Code, qsizetype Open) {
  int Depth = 0;
  for (qsizetype I = Open; I < Code.size(); ++I) {
    if (Code[I] == QLatin1Char('(')) ++Depth;
    if (Code[I] == QLatin1Char(')') && --Depth == 0) return Code.mid(Open + 1, I - Open - 1);
  }
  return Code.mid(Open + 1);
}

QString first_line(const QString& Text, qsizetype Offset) {
  const qsizetype End = Text.indexOf(QLatin1Char('\n'), Offset);
  return Text.mid(Offset, End < 0 ? -1 : End - Offset).trimmed();
}

// ---- connect ----------------------------------------------------------------------------------

// Any call named connect with arguments, whatever its qualifier or object; only qz:: passes.
// An empty argument list is a repository opening its database, not a signal.
std::vector<Finding> connect_findings(const QString& Path, const QString& Text) {
  static const QRegularExpression Call(QStringLiteral("(?<![\\w:])((?:\\w*::)*)connect\\s*\\((?!\\s*\\))"));
  std::vector<Finding> Out;
  const QString Code = code_only(Text);
  for (auto It = Call.globalMatch(Code); It.hasNext();) {
    const QRegularExpressionMatch M = It.next();
    const QString Qualifier = M.captured(1);
    if (Qualifier == QLatin1String("qz::") || Qualifier == QLatin1String("::qz::")) continue;
    Out.push_back({Path, line_at(Code, M.capturedStart()), QStringLiteral("connect"),
                   QStringLiteral("connect through qz::connect, not ") + first_line(Text, M.capturedStart())});
  }
  return Out;
}

// ---- deferred ---------------------------------------------------------------------------------

std::vector<Finding> deferred_call_findings(const QString& Path, const QString& Text) {
  static const QRegularExpression Call(
      QStringLiteral("(?<![\\w:])(?:\\w+::)*(?:QTimer::singleShot|QMetaObject::invokeMethod)\\s*\\("));
  static const QRegularExpression Lambda(QStringLiteral("\\[[^\\[\\]]*\\]\\s*(?:\\(|\\{|mutable\\b)"));
  // A member function of a class that is not Qt's own (Qt's names are Q followed by a capital).
  static const QRegularExpression OwnMember(QStringLiteral("&\\s*(?:\\w+::)*(?!Q[A-Z])\\w+::\\w+"));
  std::vector<Finding> Out;
  const QString Code = code_only(Text);
  for (auto It = Call.globalMatch(Code); It.hasNext();) {
    const QRegularExpressionMatch M = It.next();
    const QString Arguments = arguments_at(Code, M.capturedEnd() - 1);
    QString Problem;
    if (Lambda.match(Arguments).hasMatch() && !Arguments.contains(QStringLiteral("guarded("))) {
      Problem = QStringLiteral("the lambda's body must run inside guarded(): ");
    } else if (OwnMember.match(Arguments).hasMatch()) {
      Problem = QStringLiteral("call the member function from a lambda inside guarded(): ");
    }
    if (!Problem.isEmpty()) {
      Out.push_back({Path, line_at(Code, M.capturedStart()), QStringLiteral("deferred"),
                     Problem + first_line(Text, M.capturedStart())});
    }
  }
  return Out;
}

// ---- catch ------------------------------------------------------------------------------------

// The function calls that put an error into the crash log. The last ones are the program's own
// helpers; the tree test checks that each of them calls log_exception.
const QStringList& logging_calls() {
  static const QStringList Names = {QStringLiteral("log_exception"), QStringLiteral("log_current_exception"),
                                    QStringLiteral("handle_current_exception"), QStringLiteral("show_store_failure"),
                                    QStringLiteral("note_save_failure")};
  return Names;
}
const QStringList& logging_helpers() {
  static const QStringList Names = {QStringLiteral("handle_current_exception"), QStringLiteral("show_store_failure"),
                                    QStringLiteral("note_save_failure")};
  return Names;
}

// The offset of the brace that closes the one at Open.
qsizetype block_end(const QString& Code, qsizetype Open) {
  int Depth = 0;
  for (qsizetype I = Open; I < Code.size(); ++I) {
    if (Code[I] == QLatin1Char('{')) ++Depth;
    if (Code[I] == QLatin1Char('}') && --Depth == 0) return I;
  }
  return Code.size();
}

struct CatchBlock {
  qsizetype Start = 0;      // the keyword
  QString Parameter;        // "...", "const std::exception& E", ...
  qsizetype BodyStart = 0;  // after the opening brace
  qsizetype BodyEnd = 0;    // at the closing brace
};

std::vector<CatchBlock> catch_blocks(const QString& Code) {
  static const QRegularExpression Keyword(QStringLiteral("\\bcatch\\s*\\("));
  std::vector<CatchBlock> Out;
  for (auto It = Keyword.globalMatch(Code); It.hasNext();) {
    const QRegularExpressionMatch M = It.next();
    CatchBlock Block;
    Block.Start = M.capturedStart();
    Block.Parameter = arguments_at(Code, M.capturedEnd() - 1).simplified();
    const qsizetype Open = Code.indexOf(QLatin1Char('{'), M.capturedEnd() + Block.Parameter.size());
    if (Open < 0) continue;
    Block.BodyStart = Open + 1;
    Block.BodyEnd = block_end(Code, Open);
    Out.push_back(Block);
  }
  return Out;
}

bool catches_everything(const QString& Parameter) {
  static const QRegularExpression StdException(QStringLiteral("^(?:const )?(?:::)?(?:std::)?exception\\b"));
  // The root of the program's own errors: a cancelled worker's stop and every failure there is.
  static const QRegularExpression RootError(QStringLiteral("^(?:const )?(?:::)?(?:qz::)?Error\\b"));
  return Parameter == QLatin1String("...") || StdException.match(Parameter).hasMatch() ||
         RootError.match(Parameter).hasMatch();
}

std::vector<Finding> catch_findings(const QString& Path, const QString& Text) {
  static const QRegularExpression Rethrow(QStringLiteral("\\bthrow\\b|\\brethrow_exception\\s*\\(|\\bthrow_with_nested\\s*\\("));
  static const QRegularExpression Logs(QStringLiteral("\\b(?:") + logging_calls().join(QLatin1Char('|')) +
                                       QStringLiteral(")\\s*\\("));
  static const QRegularExpression Marker(QStringLiteral("//\\s*no-log:\\s*\\S"));
  std::vector<Finding> Out;
  const QString Code = code_only(Text);
  const std::vector<CatchBlock> Blocks = catch_blocks(Code);
  for (const CatchBlock& Block : Blocks) {
    // A catch block nested in this one answers for itself.
    QString Body = Code.mid(Block.BodyStart, Block.BodyEnd - Block.BodyStart);
    for (const CatchBlock& Inner : Blocks) {
      if (Inner.Start > Block.BodyStart && Inner.BodyEnd < Block.BodyEnd) {
        Body.replace(Inner.Start - Block.BodyStart, Inner.BodyEnd - Inner.Start, QString(Inner.BodyEnd - Inner.Start, QLatin1Char(' ')));
      }
    }
    if (Rethrow.match(Body).hasMatch() || Logs.match(Body).hasMatch()) continue;
    if (!catches_everything(Block.Parameter)) continue;
    if (Marker.match(Text.mid(Block.BodyStart, Block.BodyEnd - Block.BodyStart)).hasMatch()) continue;
    Out.push_back({Path, line_at(Code, Block.Start), QStringLiteral("catch"),
                   QStringLiteral("log through log_exception, rethrow, or say why not with \"no-log:\": ") +
                       first_line(Text, Block.Start)});
  }
  return Out;
}

// The places that say "no-log:", to keep them few and in sight.
QStringList no_log_markers(const QString& Path, const QString& Text) {
  static const QRegularExpression Marker(QStringLiteral("//\\s*no-log:"));
  QStringList Out;
  for (auto It = Marker.globalMatch(Text); It.hasNext();) Out.append(Path + QLatin1Char(':') + QString::number(line_at(Text, It.next().capturedStart())));
  return Out;
}

// ---- overrides --------------------------------------------------------------------------------

// Definitions of the handlers Qt calls from its own frames: in a class body (marked override), or
// out of line (told apart from the program's own functions of the same name by Qt's parameter
// types).
std::vector<Finding> override_findings(const QString& Path, const QString& Text) {
  static const QRegularExpression Name(QStringLiteral(
      "(?<![\\w~])(event|\\w+Event|eventFilter|data|setData|paint|sizeHint|minimumSizeHint)\\s*\\("));
  static const QRegularExpression Qualifiers(QStringLiteral("^\\s*((?:(?:const|noexcept|override|final)\\b\\s*)*)\\{"));
  static const QRegularExpression QtClass(QStringLiteral("(?:^|\\W)Q[A-Z]\\w*::$"));
  std::vector<Finding> Out;
  const QString Code = code_only(Text);
  for (auto It = Name.globalMatch(Code); It.hasNext();) {
    const QRegularExpressionMatch M = It.next();
    const QString Function = M.captured(1);
    const QString Parameters = arguments_at(Code, M.capturedEnd() - 1);
    const qsizetype AfterParameters = M.capturedEnd() + Parameters.size() + 1;
    const QRegularExpressionMatch Q = Qualifiers.match(Code.mid(AfterParameters, 200));
    if (!Q.hasMatch()) continue;  // a call or a declaration
    const QString Before = Code.mid(std::max<qsizetype>(0, M.capturedStart() - 80), std::min<qsizetype>(80, M.capturedStart()));
    const bool IsOutOfLine = Before.endsWith(QStringLiteral("::"));
    if (IsOutOfLine) {
      if (QtClass.match(Before).hasMatch()) continue;
      bool IsQtSignature = false;
      if (Function == QLatin1String("eventFilter")) {
        IsQtSignature = true;
      } else if (Function.endsWith(QLatin1String("Event")) || Function == QLatin1String("event")) {
        IsQtSignature = Parameters.contains(QRegularExpression(QStringLiteral("Event\\s*\\*")));
      } else if (Function == QLatin1String("data") || Function == QLatin1String("setData")) {
        IsQtSignature = Parameters.contains(QStringLiteral("QModelIndex"));
      } else {  // paint, sizeHint, minimumSizeHint
        IsQtSignature = Parameters.contains(QStringLiteral("QStyleOptionViewItem")) ||
                        (Function != QLatin1String("paint") && Parameters.trimmed().isEmpty());
      }
      if (!IsQtSignature) continue;
    } else if (!Q.captured(1).contains(QStringLiteral("override"))) {
      continue;
    }
    const qsizetype Open = AfterParameters + Q.capturedEnd() - 1;
    const QString Body = Code.mid(Open, block_end(Code, Open) - Open);
    if (Body.contains(QStringLiteral("guarded("))) continue;
    Out.push_back({Path, line_at(Code, M.capturedStart()), QStringLiteral("override"),
                   QStringLiteral("run the handler's body inside guarded(): ") + first_line(Text, M.capturedStart())});
  }
  return Out;
}

// ---- test hooks ------------------------------------------------------------------------------

// Production code keeps its test hooks in its own module's namespace, named for what they do.
std::vector<Finding> test_namespace_findings(const QString& Path, const QString& Text) {
  static const QRegularExpression Namespace(QStringLiteral("\\bnamespace\\s+(?:\\w+::)*testing\\b"));
  std::vector<Finding> Out;
  const QString Code = code_only(Text);
  for (auto It = Namespace.globalMatch(Code); It.hasNext();) {
    const QRegularExpressionMatch M = It.next();
    Out.push_back({Path, line_at(Code, M.capturedStart()), QStringLiteral("testing"),
                   QStringLiteral("name the hook for what it does, in the module's namespace: ") +
                       first_line(Text, M.capturedStart())});
  }
  return Out;
}

// ---- layering ---------------------------------------------------------------------------------

struct Layering {
  QSet<QString> WidgetHeaders;  // names in the Qt Widgets include folder ("QWidget", "qwidget.h")
  QSet<QString> UiHeaders;      // headers of the interface layer, relative to src/
};

// Includes in a file of qz_base or qz_services that bring in Qt Widgets.
std::vector<Finding> layering_findings(const QString& Path, const QString& Text, const Layering& Rules) {
  static const QRegularExpression Include(QStringLiteral("(?m)^[ \\t]*#[ \\t]*include[ \\t]*([<\"])"));
  std::vector<Finding> Out;
  const QString Code = code_only(Text);
  for (auto It = Include.globalMatch(Code); It.hasNext();) {
    const QRegularExpressionMatch M = It.next();
    const QChar Close = M.captured(1) == QLatin1String("<") ? QLatin1Char('>') : QLatin1Char('"');
    const qsizetype Start = M.capturedEnd();
    const qsizetype End = Text.indexOf(Close, Start);
    if (End < 0) continue;
    const QString Name = Text.mid(Start, End - Start).trimmed();
    QString Problem;
    if (Name == QLatin1String("QtWidgets") || Name.startsWith(QStringLiteral("QtWidgets/")) ||
        (!Name.contains(QLatin1Char('/')) && Rules.WidgetHeaders.contains(Name))) {
      Problem = QStringLiteral("Qt Widgets header <") + Name + QStringLiteral("> in a file of qz_base/qz_services");
    } else if (Close == QLatin1Char('"') && Rules.UiHeaders.contains(QDir::cleanPath(Name))) {
      Problem = QStringLiteral("interface-layer header \"") + Name + QStringLiteral("\" in a file of qz_base/qz_services");
    }
    if (!Problem.isEmpty()) Out.push_back({Path, line_at(Code, M.capturedStart()), QStringLiteral("layering"), Problem});
  }
  return Out;
}

// What src/CMakeLists.txt says goes into the libraries without widgets: the GLOB_RECURSE patterns
// of QZ_BASE_SOURCES and QZ_SERVICES_SOURCES (relative to src/).
struct LayerPatterns {
  QStringList NoWidgetGlobs;
};

LayerPatterns parse_layer_patterns(const QString& CMakeText) {
  LayerPatterns Out;
  const QString Code = QString(CMakeText).replace(QRegularExpression(QStringLiteral("#[^\n]*")), QString());
  static const QRegularExpression Block(
      QStringLiteral("(?s)file\\s*\\(\\s*GLOB_RECURSE\\s*(QZ_BASE_SOURCES|QZ_SERVICES_SOURCES)\\S*([^)]*)\\)"));
  static const QRegularExpression InSource(QStringLiteral("\\$\\{CMAKE_CURRENT_SOURCE_DIR\\}/(\\S+)"));
  for (auto It = Block.globalMatch(Code); It.hasNext();) {
    const QRegularExpressionMatch M = It.next();
    // A feature folder's list names its folder through the loop's variable: any folder below.
    for (auto Entry = InSource.globalMatch(M.captured(2)); Entry.hasNext();) {
      Out.NoWidgetGlobs.append(Entry.next().captured(1).replace(QRegularExpression(QStringLiteral("\\$\\{\\w+\\}/")), QString()));
    }
  }
  return Out;
}

// The order of the layers, lowest first: a file may include only files of its own layer or
// below. The layer is the file's first folder below src/, and the generated resource index sits
// with the utilities.
int layer_of(const QString& File) {
  static const std::vector<std::pair<QString, int>> Folders = {
      {QStringLiteral("utils/"), 0},        {QStringLiteral("resources/"), 0}, {QStringLiteral("errors."), 0},
      {QStringLiteral("constants."), 0},    {QStringLiteral("core/"), 1},
      {QStringLiteral("models/"), 2},       {QStringLiteral("repositories/"), 3}, {QStringLiteral("migrations/"), 3},
      {QStringLiteral("services/"), 4},     {QStringLiteral("widgets/"), 5},   {QStringLiteral("screens/"), 6},
      {QStringLiteral("views/"), 7},        {QStringLiteral("viewmodels/"), 7}, {QStringLiteral("main.cpp"), 8},
  };
  for (const auto& [Prefix, Layer] : Folders) {
    if (File.startsWith(Prefix)) return Layer;
  }
  return -1;
}

QString layer_name(int Layer) {
  static const char* const Names[] = {"utils", "core", "models", "repositories", "services",
                                      "widgets", "screens", "views", "main"};
  return Layer >= 0 && Layer < 9 ? QString::fromLatin1(Names[Layer]) : QStringLiteral("?");
}

// The feature folders of services/, lowest first: within the services a file may include only
// files of its own feature or of a feature below it. The import is split by stage, each stage
// standing above what it needs: its readers above the document they fill, its outline and plan
// below the writing rules that measure the outline's sentences, the checks of written text above
// those rules and below the model's actions that run them, and the writing above the model.
int feature_of(const QString& File) {
  static const std::vector<std::pair<QString, int>> Folders = {
      {QStringLiteral("services/net/"), 0},            {QStringLiteral("services/docx/"), 1},
      {QStringLiteral("services/document/"), 2},       {QStringLiteral("services/visuals/"), 3},
      {QStringLiteral("services/templates/"), 4},      {QStringLiteral("services/profile/"), 5},
      {QStringLiteral("services/import/readers/"), 6}, {QStringLiteral("services/import/plan/"), 7},
      {QStringLiteral("services/import/assembly/"), 8}, {QStringLiteral("services/rules/"), 9},
      {QStringLiteral("services/import/checks/"), 10}, {QStringLiteral("services/ai/"), 11},
      {QStringLiteral("services/import/writing/"), 12}, {QStringLiteral("services/funders/"), 13},
      {QStringLiteral("services/calls/"), 14},         {QStringLiteral("services/budget/"), 15},
      {QStringLiteral("services/export/"), 16},
  };
  for (const auto& [Prefix, Feature] : Folders) {
    if (File.startsWith(Prefix)) return Feature;
  }
  return -1;
}

QString feature_name(const QString& File) {
  static const QRegularExpression Folder(QStringLiteral("^services/((?:import/)?[a-z_]+)/"));
  return Folder.match(File).captured(1);
}

// Quoted includes of a file below src/ that name a file of a higher layer, or of a higher
// feature of the services.
// A quoted include of a file's text: the name as written, and the line it stands on.
struct QuotedInclude {
  QString Name;
  int Line = 0;
};

// Every quoted include of Text that is code, not a comment.
std::vector<QuotedInclude> quoted_includes(const QString& Text) {
  static const QRegularExpression Include(QStringLiteral("(?m)^[ \\t]*#[ \\t]*include[ \\t]*\"([^\"]+)\""));
  std::vector<QuotedInclude> Out;
  const QString Code = code_only(Text);
  for (auto It = Include.globalMatch(Code); It.hasNext();) {
    const QRegularExpressionMatch M = It.next();
    // code_only blanks string contents, so the name is read from the text itself.
    const qsizetype Open = Text.indexOf(QLatin1Char('"'), M.capturedStart());
    const qsizetype Close = Text.indexOf(QLatin1Char('"'), Open + 1);
    if (Open < 0 || Close < 0) continue;
    Out.push_back({Text.mid(Open + 1, Close - Open - 1), line_at(Code, M.capturedStart())});
  }
  return Out;
}

std::vector<Finding> include_direction_findings(const QString& Path, const QString& Text) {
  std::vector<Finding> Out;
  const int Own = layer_of(Path);
  if (Own < 0) return Out;
  for (const QuotedInclude& Included : quoted_includes(Text)) {
    const QString Name = QDir::cleanPath(Included.Name);
    const int Target = layer_of(Name);
    if (Target > Own) {
      Out.push_back({Path, Included.Line, QStringLiteral("include direction"),
                     QStringLiteral("a file of ") + layer_name(Own) + QStringLiteral(" includes \"") + Name +
                         QStringLiteral("\" of ") + layer_name(Target)});
    } else if (feature_of(Path) >= 0 && feature_of(Name) > feature_of(Path)) {
      Out.push_back({Path, Included.Line, QStringLiteral("include direction"),
                     QStringLiteral("a file of services/") + feature_name(Path) + QStringLiteral(" includes \"") +
                         Name + QStringLiteral("\" of the higher feature services/") + feature_name(Name)});
    }
  }
  return Out;
}

QString src_dir() { return QDir(QString::fromUtf8(qz::build_paths::source_dir())).filePath(QStringLiteral("src")); }

QString read_file(const QString& Path) {
  QFile F(Path);
  if (!F.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(F.readAll());
}

// Every .cpp and .h below src/, relative to it.
QStringList all_sources() {
  QStringList Out;
  const QDir Src(src_dir());
  for (QDirIterator It(Src.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
       It.hasNext();) {
    Out.append(Src.relativeFilePath(It.next()));
  }
  Out.sort();
  return Out;
}

bool matches_recursive_glob(const QString& File, const QString& Glob) {
  const qsizetype Slash = Glob.lastIndexOf(QLatin1Char('/'));
  const QString Folder = Slash < 0 ? QString() : Glob.left(Slash + 1);
  const QString Name = Glob.mid(Slash + 1);
  if (!Name.contains(QLatin1Char('*'))) return File == Glob;
  if (!File.startsWith(Folder)) return false;
  return QRegularExpression(QRegularExpression::wildcardToRegularExpression(Name)).match(QFileInfo(File).fileName()).hasMatch();
}

// The files compiled into qz_base or qz_services, relative to src/.
QSet<QString> no_widget_files(const LayerPatterns& Patterns, const QStringList& Sources) {
  QSet<QString> Out;
  for (const QString& File : Sources) {
    if (std::any_of(Patterns.NoWidgetGlobs.begin(), Patterns.NoWidgetGlobs.end(),
                    [&](const QString& Glob) { return matches_recursive_glob(File, Glob); })) {
      Out.insert(File);
    }
  }
  return Out;
}

QSet<QString> qt_widgets_headers() {
  QSet<QString> Out;
  const QString Folder = QDir(QLibraryInfo::path(QLibraryInfo::HeadersPath)).filePath(QStringLiteral("QtWidgets"));
  for (const QString& Name : QDir(Folder).entryList(QDir::Files)) Out.insert(Name);
  return Out;
}

// ---- plain text -------------------------------------------------------------------------------

// Message boxes quote file names, error reasons and the names users gave their work, and Qt reads
// a text that merely looks like markup as rich text (a name "<b>x</b><img src=y>" turns bold with
// a broken picture, "<a href=...>" becomes a link). The prompter builds its boxes plain; a box
// made anywhere else is set to plain text where it is made, and handed to style_message_box,
// which gives its informative label the same format. The toolkit's static boxes cannot be set,
// so only the prompter asks them. The views layer is the main window's frame, which shows what
// the account server sent (the update banner): a label it makes in code states its format.

// The offset of the brace that opens the innermost block around Offset; -1 at file level.
qsizetype enclosing_block(const QString& Code, qsizetype Offset) {
  int Depth = 0;
  for (qsizetype I = Offset - 1; I >= 0; --I) {
    if (Code[I] == QLatin1Char('}')) ++Depth;
    if (Code[I] == QLatin1Char('{') && Depth-- == 0) return I;
  }
  return -1;
}

std::vector<Finding> plain_text_findings(const QString& Path, const QString& Text) {
  std::vector<Finding> Found;
  if (Path == QLatin1String("widgets/prompter.cpp")) return Found;
  const QString Code = code_only(Text);
  const auto flag = [&](qsizetype At, const QString& What) {
    Found.push_back({Path, line_at(Text, At), QStringLiteral("plain text"), What + QStringLiteral(": ") + first_line(Text, At)});
  };
  static const QRegularExpression Made(
      QStringLiteral(R"(\bQMessageBox\s+\w+\s*[({;]|\bnew\s+QMessageBox\b|\bmake_unique\s*<\s*QMessageBox\s*>)"));
  static const QRegularExpression Plain(QStringLiteral(R"((?:\.|->)\s*setTextFormat\s*\(\s*Qt::PlainText\s*\))"));
  static const QRegularExpression Styled(QStringLiteral(R"(\bstyle_message_box\s*\()"));
  for (auto It = Made.globalMatch(Code); It.hasNext();) {
    const QRegularExpressionMatch M = It.next();
    // What follows the box in the block it is made in.
    const qsizetype Open = enclosing_block(Code, M.capturedStart());
    const qsizetype End = Open < 0 ? Code.size() : block_end(Code, Open);
    const QString Rest = Code.mid(M.capturedStart(), End - M.capturedStart());
    if (!Rest.contains(Plain)) flag(M.capturedStart(), QStringLiteral("a message box not set to Qt::PlainText"));
    if (!Rest.contains(Styled)) flag(M.capturedStart(), QStringLiteral("a message box not handed to prompter::style_message_box"));
  }
  static const QRegularExpression Static(
      QStringLiteral(R"(\bQMessageBox\s*::\s*(?:information|warning|question|critical|about)\s*\()"));
  for (auto It = Static.globalMatch(Code); It.hasNext();) {
    flag(It.next().capturedStart(), QStringLiteral("the toolkit's static box, which reads its text as markup; ask the prompter"));
  }
  if (Path.startsWith(QLatin1String("views/"))) {
    static const QRegularExpression Label(QStringLiteral(R"((\w+)\s*=\s*new\s+QLabel\b|\bQLabel\s+(\w+)\s*[({])"));
    for (auto It = Label.globalMatch(Code); It.hasNext();) {
      const QRegularExpressionMatch M = It.next();
      const QString Name = M.captured(1).isEmpty() ? M.captured(2) : M.captured(1);
      const QRegularExpression Format(QStringLiteral(R"(\b)") + Name + QStringLiteral(R"(\s*(?:\.|->)\s*setTextFormat\s*\()"));
      if (!Code.contains(Format)) flag(M.capturedStart(), QStringLiteral("a label whose text format is not stated"));
    }
  }
  return Found;
}

// ---- the rules on small texts -----------------------------------------------------------------

struct TextCase {
  const char* Text;
  int FlaggedLine;  // 0: nothing is flagged
};

void expect_cases(const std::vector<TextCase>& Cases,
                  const std::function<std::vector<Finding>(const QString&)>& Check) {
  for (const TextCase& C : Cases) {
    const std::vector<Finding> Found = Check(QString::fromUtf8(C.Text));
    if (C.FlaggedLine == 0) {
      EXPECT_TRUE(Found.empty()) << C.Text << "\n" << describe(Found).toStdString();
    } else {
      ASSERT_EQ(Found.size(), 1u) << C.Text << "\n" << describe(Found).toStdString();
      EXPECT_EQ(Found[0].Line, C.FlaggedLine) << C.Text;
    }
  }
}

TEST(SourceRulesSelfTest, ConnectRuleFlagsEveryConnectButTheWrapper) {
  expect_cases(
      {
          {"connect(Button, &QPushButton::clicked, this, [this] { save(); });", 1},
          {"  QObject::connect(Timer, &QTimer::timeout, this, &Screen::tick);", 1},
          {"int x;\nQObject::connect(\n    A, &A::changed, B, &B::on_changed);", 2},
          {"Sender->connect(Sender, &A::changed, this, &B::f);", 1},
          {"qz::connect(Button, &QPushButton::clicked, this, [this] { save(); });", 0},
          {"qz::connect(\n    Button, &QPushButton::clicked, this, [this] { save(); }, QStringLiteral(\"Save\"));", 0},
          {"db::Connection Conn = connect();\ndb::Connection Repository::connect() const;", 0},
          {"disconnect(Label, SIGNAL(toggled(bool)), Glyph, SLOT(setChecked(bool)));", 0},
          {"// connect(Button, &QPushButton::clicked, this, &X::f);\n/* QObject::connect(a, b, c, d); */", 0},
          {"const char* Hint = \"connect(a, b)\";\nlog(R\"(connect(a, b))\");", 0},
          {"bool reconnect(int Attempts);\nreconnect(3);", 0},
      },
      [](const QString& Text) { return connect_findings(QStringLiteral("widgets/example.cpp"), Text); });
}

TEST(SourceRulesSelfTest, DeferredRuleWantsGuardedLambdas) {
  expect_cases(
      {
          {"QTimer::singleShot(0, this, [this] { refresh(); });", 1},
          {"x();\nQMetaObject::invokeMethod(\n    App, [Message] { show(Message); }, Qt::QueuedConnection);", 2},
          {"QTimer::singleShot(10, this, &DashboardScreen::refresh);", 1},
          {"QTimer::singleShot(0, this, [this] { guarded(QStringLiteral(\"refresh\"), [this] { refresh(); }); });", 0},
          {"QMetaObject::invokeMethod(&App, &QCoreApplication::quit, Qt::QueuedConnection);", 0},
          {"QTimer::singleShot(0, Animation, &QAbstractAnimation::start);", 0},
      },
      [](const QString& Text) { return deferred_call_findings(QStringLiteral("views/example.cpp"), Text); });
}

TEST(SourceRulesSelfTest, CatchRuleWantsALogOrARethrow) {
  expect_cases(
      {
          {"try { f(); } catch (...) {}", 1},
          {"int x;\ntry {\n  f();\n} catch (const std::exception& E) {\n  return false;\n}", 4},
          {"try { f(); } catch (std::exception&) { Count = 0; }", 1},
          {"try { f(); } catch (...) { /* log_exception(C, E); */ }", 1},
          {"try { f(); } catch (...) {\n  // no-log:\n}", 1},
          {"try { f(); } catch (...) {\n  try { g(); } catch (...) { log_current_exception(C); }\n}", 1},
          {"try { f(); } catch (...) { log_current_exception(QStringLiteral(\"x\")); return {}; }", 0},
          {"try { f(); } catch (const std::exception& E) {\n  log_exception(Context, E);\n}", 0},
          {"try { f(); } catch (...) { clean_up(); throw; }", 0},
          {"try { f(); } catch (const std::exception& E) { std::throw_with_nested(ImportError(M)); }", 0},
          {"try { f(); } catch (...) { crash_logger::handle_current_exception(); return 1; }", 0},
          {"try { parse(); } catch (const XmlParseError&) { return std::nullopt; }", 0},
          {"try { f(); } catch (const Error&) {}", 1},
          {"try { f(); } catch (const qz::Error& E) {\n  return E.message();\n}", 1},
          {"try { f(); } catch (Error& E) { Count = 0; }", 1},
          {"try { f(); } catch (const Error& E) { log_exception(Context, E); }", 0},
          {"try { f(); } catch (const UserError& E) { return E.message(); }", 0},
          {"try { f(); } catch (const docx::DocxValueError&) { return {}; }", 0},
          {"try { f(); } catch (...) {\n  // no-log: the logger itself cannot log its own failure\n}", 0},
          {"bool catcher(int x);\nconst char* T = \"catch (...) {}\";", 0},
      },
      [](const QString& Text) { return catch_findings(QStringLiteral("core/example.cpp"), Text); });
}

TEST(SourceRulesSelfTest, OverrideRuleWantsGuardedHandlers) {
  expect_cases(
      {
          {"void Card::paintEvent(QPaintEvent* Event) {\n  draw();\n}", 1},
          {"x;\nQVariant Model::data(const QModelIndex& Index, int Role) const {\n  return {};\n}", 2},
          {"bool Model::setData(const QModelIndex& I, const QVariant& V, int R) { return store(V); }", 1},
          {"bool Filter::eventFilter(QObject* W, QEvent* E) { return false; }", 1},
          {"QSize Delegate::sizeHint(const QStyleOptionViewItem& O, const QModelIndex& I) const { return {}; }", 1},
          {"class A : public QWidget {\n  void showEvent(QShowEvent* E) override { refresh(); }\n};", 2},
          {"class A : public QWidget {\n  QSize sizeHint() const override {\n    return {1, 1};\n  }\n};", 2},
          {"void Grid::resizeEvent(QResizeEvent* E) {\n  guarded(QStringLiteral(\"Grid: resize\"), [&] { relayout(); });\n}", 0},
          {"QVariant Model::data(const QModelIndex& I, int R) const {\n  return guarded(C, [&] { return f(I); }).value_or(QVariant());\n}", 0},
          {"void Grid::resizeEvent(QResizeEvent* E) {\n  QWidget::resizeEvent(E);\n  QWidget::paintEvent(nullptr);\n}", 1},
          {"void paintEvent(QPaintEvent* Event) override;\nQByteArray data() const;", 0},
          {"void Chart::paint(QPainter& Painter) { draw(Painter); }\nQByteArray Reply::data() const { return b; }", 0},
          {"void Overlay::mouse_event(int x) { f(); }\nvoid A::f() { QWidget::mousePressEvent(E); }", 0},
      },
      [](const QString& Text) { return override_findings(QStringLiteral("widgets/example.cpp"), Text); });
}

TEST(SourceRulesSelfTest, TestHookRuleFlagsATestingNamespace) {
  expect_cases(
      {
          {"namespace testing {\nvoid set_hook();\n}", 1},
          {"int x;\nnamespace qz::splash::testing {", 2},
          {"void set_profile_step(Step S);  // used by testing", 0},
          {"// namespace testing {\nnamespace qz::backup {", 0},
      },
      [](const QString& Text) { return test_namespace_findings(QStringLiteral("core/example.h"), Text); });
}

TEST(SourceRulesSelfTest, LayeringRuleFlagsWidgetIncludesInBaseFilesOnly) {
  Layering Rules;
  Rules.WidgetHeaders = {QStringLiteral("QWidget"), QStringLiteral("QDialog"), QStringLiteral("qwidget.h")};
  Rules.UiHeaders = {QStringLiteral("widgets/feedback.h")};
  expect_cases(
      {
          {"#include <QString>\n#include <QWidget>", 2},
          {"#include <QtWidgets>", 1},
          {"#include <QtWidgets/QDialog>", 1},
          {"  #  include <qwidget.h>", 1},
          {"#include \"core/theme.h\"\n#include \"widgets/feedback.h\"", 2},
          {"#include <QGuiApplication>\n#include <QtGui/QFont>\n#include \"core/guarded.h\"", 0},
          {"// #include <QWidget>\n/*\n#include <QDialog>\n*/", 0},
      },
      [&](const QString& Text) { return layering_findings(QStringLiteral("core/example.cpp"), Text, Rules); });

  // The same include is fine in a file of the interface layer, which the check never reads.
  const LayerPatterns Patterns = parse_layer_patterns(QStringLiteral(
      "file(GLOB_RECURSE QZ_BASE_SOURCES CONFIGURE_DEPENDS\n"
      "  ${CMAKE_CURRENT_SOURCE_DIR}/core/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/core/*.h\n"
      "  ${CMAKE_CURRENT_SOURCE_DIR}/config.cpp ${CMAKE_SOURCE_DIR}/resources/qrc/*.qrc)\n"
      "file(GLOB_RECURSE QZ_SERVICES_SOURCES_${feature} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/services/${feature}/*.cpp)\n"
      "file(GLOB_RECURSE QZ_UI_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/widgets/*.cpp)\n"));
  EXPECT_EQ(Patterns.NoWidgetGlobs, (QStringList{QStringLiteral("core/*.cpp"), QStringLiteral("core/*.h"),
                                                 QStringLiteral("config.cpp"), QStringLiteral("services/*.cpp")}));
  const QSet<QString> Base = no_widget_files(
      Patterns, {QStringLiteral("config.cpp"), QStringLiteral("constants.cpp"), QStringLiteral("core/fonts.h"),
                 QStringLiteral("core/sub/deep.cpp"), QStringLiteral("services/export/pdf.cpp"),
                 QStringLiteral("widgets/feedback.cpp"), QStringLiteral("main.cpp")});
  EXPECT_EQ(Base, (QSet<QString>{QStringLiteral("config.cpp"), QStringLiteral("core/fonts.h"),
                                 QStringLiteral("core/sub/deep.cpp"), QStringLiteral("services/export/pdf.cpp")}));
}

TEST(SourceRulesSelfTest, IncludeDirectionRuleFlagsIncludesOfHigherLayers) {
  struct DirectionCase {
    const char* Path;
    TextCase Case;
  };
  const std::vector<DirectionCase> Cases = {
      {"core/auth_service.cpp", {"#include \"core/auth_service.h\"\n#include \"repositories/user_repository.h\"", 2}},
      {"utils/text.cpp", {"#include \"utils/text.h\"\n#include \"errors.h\"\n\n#include \"core/guarded.h\"", 4}},
      {"repositories/cache.h", {"#  include \"services/funders/catalog.h\"", 1}},
      {"screens/settings/screen.cpp", {"#include \"widgets/prompter.h\"\n#include \"views/wizard.h\"", 2}},
      {"core/locale.h", {"#include \"core/config.h\"\n#include \"utils/../core/theme.h\"", 0}},
      // The preferences' record is of the core layer, so it reaches no higher than core either.
      {"core/config.cpp", {"#include \"core/config.h\"\n#include \"models/organization.h\"", 2}},
      {"services/import/plan/plan.cpp", {"#include \"models/proposal.h\"\n#include <QWidget>\n#include \"ui_form.h\"", 0}},
      // Within the services a feature reaches only features below it, the import's stages included.
      {"services/document/print_layout.cpp",
       {"#include \"services/docx/document.h\"\n#include \"services/templates/document.h\"\n"
        "#include \"services/document/edit_block.h\"",
        2}},
      {"services/rules/grantsmanship.cpp",
       {"#include \"services/import/plan/outline.h\"\n#include \"services/import/checks/output_check.h\"", 2}},
      {"services/import/writing/flow.cpp",
       {"#include \"services/ai/text_provider.h\"\n#include \"services/import/assembly/document_builder.h\"\n"
        "#include \"services/rules/../export/base.h\"",
        3}},
      {"services/export/base.cpp", {"#include \"services/import/writing/flow.h\"\n#include \"widgets/prompter.h\"", 2}},
      {"views/main_window.cpp", {"// #include \"main.h\"\n/* #include \"views/../main.cpp\" */", 0}},
      {"models/user.h", {"#include \"../screens/x.h\"", 0}},  // outside src/'s folders: another rule's business
  };
  for (const DirectionCase& C : Cases) {
    expect_cases({C.Case}, [&](const QString& Text) { return include_direction_findings(QString::fromLatin1(C.Path), Text); });
  }
  EXPECT_EQ(layer_of(QStringLiteral("main.cpp")), 8);
  EXPECT_LT(layer_of(QStringLiteral("core/db.h")), layer_of(QStringLiteral("models/proposal.h")));
  EXPECT_EQ(layer_of(QStringLiteral("tools/x.cpp")), -1);
  EXPECT_LT(feature_of(QStringLiteral("services/import/plan/outline.h")), feature_of(QStringLiteral("services/rules/house_rules.h")));
  EXPECT_EQ(feature_of(QStringLiteral("services/import/outline.h")), -1);
  EXPECT_EQ(feature_of(QStringLiteral("models/proposal.h")), -1);
  EXPECT_EQ(feature_name(QStringLiteral("services/import/checks/output_check.h")), QStringLiteral("import/checks"));
}

TEST(SourceRulesSelfTest, PlainTextRuleWantsPlainStyledBoxesAndStatedLabelFormats) {
  const auto boxes = [](const QString& Text) { return plain_text_findings(QStringLiteral("screens/example.cpp"), Text); };
  expect_cases(
      {
          {"void f() {\n  QMessageBox Box(this);\n  Box.setText(Name);\n  prompter::style_message_box(Box);\n  Box.exec();\n}", 2},
          {"void f() {\n  QMessageBox Box(QMessageBox::Warning, T, Name, QMessageBox::Ok, this);\n"
           "  Box.setTextFormat(Qt::PlainText);\n  Box.exec();\n}",
           2},
          {"auto Box = std::make_unique<QMessageBox>();\nBox->setTextFormat(Qt::RichText);\nprompter::style_message_box(*Box);", 1},
          {"x;\nQMessageBox::warning(this, T, Name);", 2},
          {"QMessageBox::critical(nullptr, T, Name, QMessageBox::Ok);", 1},
          {"void f() {\n  QMessageBox Box(this);\n  Box.setTextFormat(Qt::PlainText);\n  Box.setText(Name);\n"
           "  prompter::style_message_box(Box);\n  Box.exec();\n}",
           0},
          {"auto Box = std::make_unique<QMessageBox>();\nBox->setTextFormat(Qt::PlainText);\nprompter::style_message_box(*Box);", 0},
          // A box made plain in another block is not this one.
          {"void f() {\n  QMessageBox Box(this);\n  prompter::style_message_box(Box);\n}\nvoid g() {\n"
           "  Other.setTextFormat(Qt::PlainText);\n}",
           2},
          {"QMessageBox::StandardButton Answer = QMessageBox::Yes;\nQMessageBox* Box = qobject_cast<QMessageBox*>(W);\n"
           "void f(QMessageBox& Box);\n// QMessageBox::warning(this, T, X);\nconst char* T = \"QMessageBox Box(this);\";",
           0},
      },
      boxes);
  const auto views = [](const QString& Text) { return plain_text_findings(QStringLiteral("views/example.cpp"), Text); };
  expect_cases(
      {
          {"Label = new QLabel(this);\nLabel->setWordWrap(true);\nLabel->setText(Version);", 1},
          {"x;\nQLabel Caption(Parent);\nCaption.setText(Name);", 2},
          {"Label = new QLabel(this);\nLabel->setTextFormat(Qt::PlainText);\nLabel->setText(Version);", 0},
          {"auto* Link = new QLabel(this);\nLink->setTextFormat(Qt::RichText);\nLink->setText(html::escape(Name));", 0},
          {"QLabel* label() const { return Label; }\nQLabel* Found = findChild<QLabel*>();", 0},
      },
      views);
  // Outside the views layer a label is not this rule's, and the prompter builds its own boxes.
  EXPECT_TRUE(plain_text_findings(QStringLiteral("screens/example.cpp"), QStringLiteral("Label = new QLabel(this);")).empty());
  EXPECT_TRUE(plain_text_findings(QStringLiteral("widgets/prompter.cpp"), QStringLiteral("QMessageBox Box(Parent);\nBox.exec();")).empty());
}

// ---- the proposal maker's parts ----------------------------------------------------------------

// The proposal maker's parts are handed the open proposal and their widgets and talk through the
// open proposal: no class there has friends, and only the screen's own files (those defining its
// members) include the screen's header. The one friend is the open proposal's test seam, which
// only tests define (tests/support/open_proposal_test_seam.h).
std::vector<Finding> screen_reach_findings(const QString& Path, const QString& Text) {
  static const QRegularExpression Friend(QStringLiteral("\\bfriend\\b"));
  static const QRegularExpression TestSeam(QStringLiteral("^friend\\s+struct\\s+OpenProposalTestSeam\\s*;"));
  static const QRegularExpression ScreenInclude(
      QStringLiteral("#\\s*include\\s*\"screens/proposal_maker/proposal_maker_screen\\.h\""));
  std::vector<Finding> Out;
  if (!Path.startsWith(QStringLiteral("screens/proposal_maker/"))) return Out;
  const QString Code = code_only(Text);
  for (auto It = Friend.globalMatch(Code); It.hasNext();) {
    const QRegularExpressionMatch M = It.next();
    if (Path == QLatin1String("screens/proposal_maker/open_proposal.h") &&
        TestSeam.match(Code.mid(M.capturedStart())).hasMatch())
      continue;
    Out.push_back({Path, line_at(Code, M.capturedStart()), QStringLiteral("friend"),
                   QStringLiteral("hand the part what it uses instead of a friend: ") + first_line(Text, M.capturedStart())});
  }
  const QRegularExpressionMatch Include = ScreenInclude.match(Text);
  if (Include.hasMatch() && !Code.contains(QStringLiteral("ZozozuviVazazScreen::")) &&
      !Path.endsWith(QStringLiteral("proposal_maker_screen.h")))
    Out.push_back({Path, line_at(Text, Include.capturedStart()), QStringLiteral("screen"),
                   QStringLiteral("a part reaches the open proposal and its widgets, not the screen")});
  return Out;
}

TEST(SourceRulesSelfTest, ScreenReachRuleFlagsFriendsAndPartsThatIncludeTheScreen) {
  const QString Include = QStringLiteral("#include \"screens/proposal_maker/proposal_maker_screen.h\"\n");
  const auto Count = [](const char* Path, const QString& Text) {
    return screen_reach_findings(QString::fromLatin1(Path), Text).size();
  };
  EXPECT_EQ(Count("screens/proposal_maker/import/build.cpp", Include + QStringLiteral("void ImportWorkflow::f() {}")), 1u);
  EXPECT_EQ(Count("screens/proposal_maker/proposal_maker_header.cpp",
                  Include + QStringLiteral("QFrame* ZozozuviVazazScreen::build_header_bar(QWidget* P) {}")),
            0u);
  EXPECT_EQ(Count("screens/proposal_maker/editor/sheet_controls.h", QStringLiteral("class S {\n  friend class T;\n};")), 1u);
  EXPECT_EQ(Count("screens/proposal_maker/editor/sheet_controls.h", QStringLiteral("// a friendly note\nclass S {};")), 0u);
  // The open proposal's test seam, there only.
  const QString Seam = QStringLiteral("class OpenProposal {\n  friend struct OpenProposalTestSeam;\n};");
  EXPECT_EQ(Count("screens/proposal_maker/open_proposal.h", Seam), 0u);
  EXPECT_EQ(Count("screens/proposal_maker/editor/sheet_controls.h", Seam), 1u);
  EXPECT_EQ(Count("screens/proposal_maker/open_proposal.h",
                  QStringLiteral("class OpenProposal {\n  friend struct OpenProposalTestSeam;\n  friend class Editor;\n};")),
            1u);
  EXPECT_EQ(Count("views/main_window.cpp", Include + QStringLiteral("class W { friend class V; };")), 0u);
}

// ---- the rules on the tree --------------------------------------------------------------------

// Every finding of Check over the files of src/ that Include accepts.
std::vector<Finding> findings_in_tree(const std::function<std::vector<Finding>(const QString&, const QString&)>& Check,
                                      const std::function<bool(const QString&)>& Include = {}) {
  std::vector<Finding> Found;
  for (const QString& File : all_sources()) {
    if (Include && !Include(File)) continue;
    const std::vector<Finding> Here = Check(File, read_file(QDir(src_dir()).filePath(File)));
    Found.insert(Found.end(), Here.begin(), Here.end());
  }
  return Found;
}

TEST(SourceRules, SignalsConnectOnlyThroughTheGuardedWrapper) {
  ASSERT_GT(all_sources().size(), 50) << "no sources found below " << src_dir().toStdString();
  // The wrapper calls QObject::connect itself.
  const std::vector<Finding> Found =
      findings_in_tree(connect_findings, [](const QString& File) { return File != QLatin1String("core/qt_connect.h"); });
  EXPECT_TRUE(Found.empty()) << describe(Found).toStdString();
}

// Tests connect their own slots through the wrapper too: a slot that throws must not unwind
// through the Qt frame that emitted the signal there either.
TEST(SourceRules, TestsConnectOnlyThroughTheGuardedWrapper) {
  const QDir Tests(QDir(QString::fromUtf8(qz::build_paths::source_dir())).filePath(QStringLiteral("tests")));
  std::vector<Finding> Found;
  int Files = 0;
  for (QDirIterator It(Tests.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
       It.hasNext();) {
    const QString File = Tests.relativeFilePath(It.next());
    if (File.startsWith(QLatin1String("corpus/"))) continue;
    ++Files;
    const std::vector<Finding> Here = connect_findings(File, read_file(Tests.filePath(File)));
    Found.insert(Found.end(), Here.begin(), Here.end());
  }
  ASSERT_GT(Files, 50) << "no tests found below " << Tests.path().toStdString();
  EXPECT_TRUE(Found.empty()) << describe(Found).toStdString();
}

TEST(SourceRules, DeferredCallsRunInsideGuarded) {
  const std::vector<Finding> Found = findings_in_tree(deferred_call_findings);
  EXPECT_TRUE(Found.empty()) << describe(Found).toStdString();
}

// The crash logger cannot log its own failures (its widget half shows the box for an entry
// already written).
bool is_logger(const QString& File) {
  return File == QLatin1String("core/crash_logger.cpp") || File == QLatin1String("widgets/crash_logger_widgets.cpp");
}

TEST(SourceRules, CatchBlocksLogOrRethrow) {
  const std::vector<Finding> Found =
      findings_in_tree(catch_findings, [](const QString& File) { return !is_logger(File); });
  EXPECT_TRUE(Found.empty()) << describe(Found).toStdString();
  // Every helper the rule takes for a log does log.
  QString All;
  for (const QString& File : all_sources()) All += code_only(read_file(QDir(src_dir()).filePath(File)));
  for (const QString& Helper : logging_helpers()) {
    const QRegularExpression Definition(QStringLiteral("\\b") + Helper + QStringLiteral("\\s*\\([^;{}]*\\)\\s*(?:const\\s*)?(?:noexcept\\s*)?\\{"));
    int Definitions = 0;
    for (auto It = Definition.globalMatch(All); It.hasNext(); ++Definitions) {
      const QRegularExpressionMatch M = It.next();
      const QString Body = All.mid(M.capturedEnd() - 1, block_end(All, M.capturedEnd() - 1) - M.capturedEnd() + 1);
      EXPECT_TRUE(Body.contains(QRegularExpression(QStringLiteral("\\blog_exception\\s*\\(")))) << Helper.toStdString();
    }
    EXPECT_GT(Definitions, 0) << Helper.toStdString() << " is not defined below src/";
  }
  // Few places may decide not to log; each says why where it stands.
  QStringList Markers;
  for (const QString& File : all_sources()) Markers += no_log_markers(File, read_file(QDir(src_dir()).filePath(File)));
  EXPECT_LE(Markers.size(), 12) << Markers.join(QLatin1Char('\n')).toStdString();
}

TEST(SourceRules, EventModelAndDelegateOverridesRunInsideGuarded) {
  const std::vector<Finding> Found = findings_in_tree(override_findings);
  EXPECT_TRUE(Found.empty()) << describe(Found).toStdString();
}

TEST(SourceRules, ProductionCodeHasNoTestingNamespace) {
  const std::vector<Finding> Found = findings_in_tree(test_namespace_findings);
  EXPECT_TRUE(Found.empty()) << describe(Found).toStdString();
}

TEST(SourceRules, BaseAndServicesIncludeNoWidgets) {
  Layering Rules;
  Rules.WidgetHeaders = qt_widgets_headers();
  ASSERT_TRUE(Rules.WidgetHeaders.contains(QStringLiteral("QWidget")) && Rules.WidgetHeaders.contains(QStringLiteral("QDialog")))
      << "the Qt Widgets include folder was not found below " << QLibraryInfo::path(QLibraryInfo::HeadersPath).toStdString();

  const QStringList Sources = all_sources();
  const LayerPatterns Patterns = parse_layer_patterns(read_file(QDir(src_dir()).filePath(QStringLiteral("CMakeLists.txt"))));
  const QSet<QString> NoWidgets = no_widget_files(Patterns, Sources);
  // Guards against a parse that quietly finds no files: each library is represented.
  for (const char* Known : {"core/config.cpp", "core/guarded.h", "core/db.cpp", "utils/text.cpp", "models/proposal.h",
                            "repositories/proposal_repository.cpp", "migrations/runner.cpp", "services/net/connectivity_monitor.cpp"}) {
    EXPECT_TRUE(NoWidgets.contains(QString::fromLatin1(Known))) << Known;
  }
  for (const char* Widget : {"widgets/crash_logger_widgets.cpp", "widgets/guarded_application.cpp", "screens/auth/login_screen.cpp"}) {
    EXPECT_FALSE(NoWidgets.contains(QString::fromLatin1(Widget))) << Widget;
  }

  for (const QString& File : Sources) {
    if (File.endsWith(QStringLiteral(".h")) && !NoWidgets.contains(File)) Rules.UiHeaders.insert(File);
  }
  const std::vector<Finding> Found = findings_in_tree(
      [&Rules](const QString& File, const QString& Text) { return layering_findings(File, Text, Rules); },
      [&NoWidgets](const QString& File) { return NoWidgets.contains(File); });
  EXPECT_TRUE(Found.empty()) << describe(Found).toStdString();
}

TEST(SourceRules, IncludesPointDownTheLayers) {
  for (const QString& File : all_sources()) {
    EXPECT_GE(layer_of(File), 0) << File.toStdString() << " is in no layer";
    if (File.startsWith(QStringLiteral("services/"))) {
      EXPECT_GE(feature_of(File), 0) << File.toStdString() << " is in no feature";
    }
  }
  const std::vector<Finding> Found = findings_in_tree(include_direction_findings);
  EXPECT_TRUE(Found.empty()) << describe(Found).toStdString();
}

TEST(SourceRules, TheProposalMakersPartsHaveNoFriendsAndIncludeNoScreen) {
  const std::vector<Finding> Found = findings_in_tree(screen_reach_findings);
  EXPECT_TRUE(Found.empty()) << describe(Found).toStdString();
}

TEST(SourceRules, MessageBoxesAndTheFramesLabelsShowOutsideTextAsWritten) {
  const std::vector<Finding> Found = findings_in_tree(plain_text_findings);
  EXPECT_TRUE(Found.empty()) << describe(Found).toStdString();
  // Guards against a pattern that quietly matches nothing: the boxes and the banner it covers.
  for (const char* Known : {"views/main_window_exit.cpp", "views/startup_failure.cpp", "views/main_window_network.cpp"}) {
    const QString Code = code_only(read_file(QDir(src_dir()).filePath(QString::fromLatin1(Known))));
    EXPECT_TRUE(Code.contains(QRegularExpression(QStringLiteral(R"(\bQMessageBox\s+\w+\s*[({;]|make_unique\s*<\s*QMessageBox\s*>|new\s+QLabel\b)"))))
        << Known;
  }
}

// ---- the open proposal's one writer ------------------------------------------------------------

// The open proposal is the one writer of its record, grant call, budget and import plan: each
// change is one of its named functions, which says what changed and stores it as its kind wants.
// So its class hands out no non-const reference or pointer to one of them, takes none (a function
// taking one would let a caller change any field), and no file outside it casts the constness
// away from what its accessors return. The same holds for its stores (the repositories and the
// charts' store), whose writes are const members, so that even a const one writes: its public
// face names none of them, handed out or taken in, and gives their reading views only by value
// or through const; no file outside it casts what those accessors return (back to a store, or
// the constness away).
const QString OPEN_PROPOSAL_HEADER = QStringLiteral("screens/proposal_maker/open_proposal.h");
// The open proposal's own sources, split by concern: only these build its stores.
const QStringList OPEN_PROPOSAL_SOURCES = {
    QStringLiteral("screens/proposal_maker/open_proposal.cpp"),
    QStringLiteral("screens/proposal_maker/open_proposal_saving.cpp"),
    QStringLiteral("screens/proposal_maker/open_proposal_plan.cpp"),
    QStringLiteral("screens/proposal_maker/open_proposal_stores.cpp"),
};

// The public part of class OpenProposal in Code (signals count as public), with the bodies of
// nested classes and inline functions blanked; "" when the class is not there.
QString open_proposal_public_text(const QString& Code) {
  static const QRegularExpression Head(QStringLiteral("\\bclass\\s+OpenProposal\\b[^;{]*\\{"));
  const QRegularExpressionMatch M = Head.match(Code);
  if (!M.hasMatch()) return QString();
  const qsizetype Open = M.capturedEnd() - 1;
  const qsizetype Close = block_end(Code, Open);
  QString Body = Code.mid(Open + 1, Close - Open - 1);
  int Depth = 0;
  for (QChar& C : Body) {
    if (C == QLatin1Char('}')) --Depth;
    const bool IsNested = Depth > 0;
    if (C == QLatin1Char('{')) ++Depth;
    if (IsNested && C != QLatin1Char('\n')) C = QLatin1Char(' ');
  }
  static const QRegularExpression Label(
      QStringLiteral("\\b(public|protected|private|Q_SIGNALS|signals)\\b(\\s+Q_SLOTS)?\\s*:(?!:)"));
  QString Public(Body.size(), QLatin1Char(' '));
  bool IsPublic = false;  // a class starts private
  qsizetype From = 0;
  for (auto It = Label.globalMatch(Body);;) {
    const bool HasNext = It.hasNext();
    const QRegularExpressionMatch L = HasNext ? It.next() : QRegularExpressionMatch();
    const qsizetype To = HasNext ? L.capturedStart() : Body.size();
    if (IsPublic) Public.replace(From, To - From, Body.mid(From, To - From));
    if (!HasNext) break;
    const QString Kind = L.captured(1);
    IsPublic = Kind == QLatin1String("public") || Kind == QLatin1String("Q_SIGNALS") || Kind == QLatin1String("signals");
    From = L.capturedEnd();
  }
  for (qsizetype I = 0; I < Body.size(); ++I)
    if (Body[I] == QLatin1Char('\n')) Public[I] = QLatin1Char('\n');
  // Kept where it stood, so the line numbers still point into the file.
  QString Before = Code.left(Open + 1);
  for (QChar& C : Before)
    if (C != QLatin1Char('\n')) C = QLatin1Char(' ');
  return Before + Public;
}

std::vector<Finding> open_writer_findings(const QString& Path, const QString& Text) {
  std::vector<Finding> Out;
  const QString Code = code_only(Text);
  if (Path == OPEN_PROPOSAL_HEADER) {
    // X& or X* (X maybe wrapped: std::optional<X>&), unless it is const X.
    static const QRegularExpression Writable(QStringLiteral(
        "(\\bconst\\s+)?(?:std::\\w+\\s*<\\s*(const\\s+)?)?\\b(Proposal|ImportPlan|GrantCall|ProposalBudget)\\s*>?\\s*[&*]"));
    const QString Public = open_proposal_public_text(Code);
    for (auto It = Writable.globalMatch(Public); It.hasNext();) {
      const QRegularExpressionMatch M = It.next();
      if (!M.captured(1).isEmpty() || !M.captured(2).isEmpty()) continue;
      Out.push_back({Path, line_at(Public, M.capturedStart()), QStringLiteral("one writer"),
                     QStringLiteral("name the change instead of handing out a writable ") + M.captured(3) +
                         QStringLiteral(": ") + first_line(Text, M.capturedStart())});
    }
    // A store in any form: by reference or pointer (const ones write too), by value (a copy writes
    // the same rows and files) or taken in (it would replace the store everyone reads).
    static const QRegularExpression Store(QStringLiteral(
        "\\b(ProposalRepository|GrantCallRepository|NGOProfileRepository|BudgetRepository|VisualStore)\\b"));
    for (auto It = Store.globalMatch(Public); It.hasNext();) {
      const QRegularExpressionMatch M = It.next();
      Out.push_back({Path, line_at(Public, M.capturedStart()), QStringLiteral("one writer"),
                     QStringLiteral("hand out a reading view of the ") + M.captured(1) +
                         QStringLiteral(" and name each write: ") + first_line(Text, M.capturedStart())});
    }
    // A reading view through a non-const reference or pointer: it could be assigned over.
    static const QRegularExpression View(
        QStringLiteral("(\\bconst\\s+)?\\b(ProposalReads|GrantCallReads|NGOProfileReads|BudgetReads|VisualReads)"
                       "\\s*(const\\b)?\\s*[&*]"));
    for (auto It = View.globalMatch(Public); It.hasNext();) {
      const QRegularExpressionMatch M = It.next();
      if (!M.captured(1).isEmpty() || !M.captured(3).isEmpty()) continue;
      Out.push_back({Path, line_at(Public, M.capturedStart()), QStringLiteral("one writer"),
                     QStringLiteral("hand out the ") + M.captured(2) + QStringLiteral(" by value or as const: ") +
                         first_line(Text, M.capturedStart())});
    }
    return Out;
  }
  if (OPEN_PROPOSAL_SOURCES.contains(Path)) return Out;
  // Nothing else in the proposal maker builds one of those stores, in any form (a store of the
  // same file or folder writes the same rows and pictures): each part gets the reading view or
  // the narrow writer the open proposal gives it.
  if (Path.startsWith(QLatin1String("screens/proposal_maker/"))) {
    static const QRegularExpression Built(QStringLiteral(
        "(?:\\bmake_(?:unique|shared)\\s*<\\s*(?:const\\s+)?|\\bnew\\s+)?"
        "\\b(ProposalRepository|GrantCallRepository|NGOProfileRepository|BudgetRepository|VisualStore)\\b"
        "(?:\\s*>\\s*\\(|\\s*[({]|\\s+\\w+\\s*[({;=])"));
    for (auto It = Built.globalMatch(Code); It.hasNext();) {
      const QRegularExpressionMatch M = It.next();
      Out.push_back({Path, line_at(Code, M.capturedStart()), QStringLiteral("one writer"),
                     QStringLiteral("take the reading view or the narrow writer the open proposal gives instead of "
                                    "building a ") +
                         M.captured(1) + QStringLiteral(": ") + first_line(Text, M.capturedStart())});
    }
  }
  static const QRegularExpression Cast(QStringLiteral("\\b(?:const_cast|const_pointer_cast)\\s*<[^;()]*?>\\s*\\("));
  static const QRegularExpression Owned(QStringLiteral("\\b(?:record|import_plan|grant_call|budget)\\s*\\(\\s*\\)"));
  for (auto It = Cast.globalMatch(Code); It.hasNext();) {
    const QRegularExpressionMatch M = It.next();
    if (!arguments_at(Code, M.capturedEnd() - 1).contains(Owned)) continue;
    Out.push_back({Path, line_at(Code, M.capturedStart()), QStringLiteral("one writer"),
                   QStringLiteral("change the open proposal through its named functions: ") +
                       first_line(Text, M.capturedStart())});
  }
  // A store's view cast, by any cast, whose operand is the accessor's result itself (what a read
  // returns is the caller's own): back to the store that writes, or its constness away.
  static const QRegularExpression AnyCast(QStringLiteral(
      "\\b(?:const_cast|static_cast|dynamic_cast|reinterpret_cast)\\s*<[^;()]*?>\\s*\\("));
  static const QRegularExpression ViewAccessor(
      QStringLiteral("\\b(?:proposals|grant_calls|profiles|budgets|visuals)\\s*\\(\\s*\\)$"));
  static const QRegularExpression CStyleCast(QStringLiteral(
      "\\(\\s*(?:const\\s+)?[\\w:]+\\s*(?:const\\s*)?[&*]\\s*\\)\\s*&?\\s*"
      "(?:\\w+\\s*(?:\\(\\s*\\)\\s*)?(?:\\.|->)\\s*)*"
      "(?:proposals|grant_calls|profiles|budgets|visuals)\\s*\\(\\s*\\)(?!\\s*(?:\\.|->|\\(|\\[))"));
  const auto flag_view_cast = [&](qsizetype At) {
    Out.push_back({Path, line_at(Code, At), QStringLiteral("one writer"),
                   QStringLiteral("read the store through its view and write through the open proposal's named "
                                  "functions: ") +
                       first_line(Text, At)});
  };
  for (auto It = AnyCast.globalMatch(Code); It.hasNext();) {
    const QRegularExpressionMatch M = It.next();
    if (arguments_at(Code, M.capturedEnd() - 1).trimmed().contains(ViewAccessor)) flag_view_cast(M.capturedStart());
  }
  for (auto It = CStyleCast.globalMatch(Code); It.hasNext();) flag_view_cast(It.next().capturedStart());
  return Out;
}

TEST(SourceRulesSelfTest, OneWriterRuleFlagsWritableAccessAndCastsOfWhatTheOpenProposalOwns) {
  const auto InHeader = [](const QString& Text) { return open_writer_findings(OPEN_PROPOSAL_HEADER, Text); };
  expect_cases(
      {
          {"class OpenProposal : public QObject {\n public:\n  void update(const std::function<void(Proposal&)>& Change);\n};", 3},
          {"class OpenProposal {\n public:\n  void f();\n  ProposalBudget& budget();\n};", 4},
          {"class OpenProposal {\n public:\n  std::optional<GrantCall>& grant_call();\n};", 3},
          {"class OpenProposal {\n public:\n  void take(ImportPlan* Plan);\n};", 3},
          {"class OpenProposal {\n private:\n  int x;\n public:\n  bool prepare(Proposal& Next);\n};", 5},
          {"class OpenProposal {\n Q_SIGNALS:\n  void Changed(ImportPlan& Plan);\n};", 3},
          {"class OpenProposal : public QObject {\n public:\n  void retitle(const QString& Title);\n"
           "  const std::optional<Proposal>& record() const { return record_; }\n"
           "  std::shared_ptr<const ImportPlan> import_plan() const;\n  void link(const GrantCall& Call);\n"
           "  class Loading {\n   public:\n    explicit Loading(OpenProposal& Open);\n    Proposal& p;\n  };\n"
           " private:\n  void change_record(const std::function<void(Proposal&)>& Change);\n"
           "  std::optional<ProposalBudget> budget_;\n  ImportPlan* plan_;\n};",
           0},
          {"class OpenProposal {\n  void f(Proposal& Record);\n};\nvoid g(Proposal& Record);", 0},
          {"class OpenProposal {\n public:\n  // void update(Proposal& Record);\n};", 0},
          // Its stores: no store in any form, and their reading views only by value or as const.
          {"class OpenProposal {\n public:\n  void f();\n  ProposalRepository& proposals() const { return *p_; }\n"
           "};",
           4},
          {"class OpenProposal {\n public:\n  const BudgetRepository& budgets() const;\n};", 3},
          {"class OpenProposal {\n public:\n  VisualStore* visuals() const;\n};", 3},
          {"class OpenProposal {\n public:\n  std::shared_ptr<const NGOProfileRepository> profiles() const;\n};", 3},
          {"class OpenProposal {\n public:\n  GrantCallRepository grant_calls() const { return *g_; }\n};", 3},
          {"class OpenProposal {\n public:\n  void set_visual_store(std::unique_ptr<VisualStore> Store);\n};", 3},
          {"class OpenProposal {\n public:\n  VisualReads& visuals() const { return *visuals_; }\n};", 3},
          {"class OpenProposal {\n public:\n  BudgetReads* budgets();\n};", 3},
          {"class OpenProposal {\n public:\n  struct Stores {\n    std::unique_ptr<ProposalRepository> Proposals;\n"
           "    std::unique_ptr<VisualStore> Visuals;\n  };\n  explicit OpenProposal(Stores Given);\n"
           "  ProposalReads proposals() const { return ProposalReads(*proposals_); }\n"
           "  const VisualReads& visuals() const { return *visuals_; }\n  VisualReads const& charts() const;\n"
           "  bool mark_budget_template_used(std::int64_t TemplateId);\n"
           "  void set_chart_folder(const QString& Folder);\n"
           " private:\n  std::unique_ptr<ProposalRepository> proposals_;\n  std::unique_ptr<VisualStore> visuals_;\n"
           "  VisualStore& store();\n};",
           0},
      },
      InHeader);
  expect_cases(
      {
          {"void f() {\n  const_cast<Proposal&>(*open_.record()).Title = T;\n}", 2},
          {"auto& B = const_cast<std::optional<ProposalBudget>&>(\n    open_.budget());", 1},
          {"std::const_pointer_cast<ImportPlan>(open_.import_plan())->Notes.clear();", 1},
          {"const_cast<GrantCall&>(*Open.grant_call()).Donor = D;", 1},
          {"auto* D = const_cast<QTextDocument*>(open_.document());\nProposal Copy = *open_.record();", 0},
          {"// const_cast<Proposal&>(*open_.record())", 0},
          // Its stores' views, cast back to the store or their constness away.
          {"void f() {\n  static_cast<const VisualStore&>(open_.visuals()).render(Spec, Theme);\n}", 2},
          {"auto& V = const_cast<VisualReads&>(\n    open_.visuals());", 1},
          {"const auto* S = dynamic_cast<const VisualStore*>(&Screen->open_proposal().visuals());", 1},
          {"((const VisualStore&)open_.visuals()).render(Spec, Theme);", 1},
          {"const int N = static_cast<int>(open_.proposals().count_for_organization(Org));\n"
           "const auto Rows = static_cast<std::size_t>(open_.budgets().list_templates().size());\n"
           "const ProposalReads Reads = open_.proposals();\nconst QString P = (open_.visuals()).directory();",
           0},
      },
      [](const QString& Text) { return open_writer_findings(QStringLiteral("screens/proposal_maker/import/finish.cpp"), Text); });
  // A store built anywhere in the proposal maker but the open proposal's own source.
  const auto InMaker = [](const QString& Text) {
    return open_writer_findings(QStringLiteral("screens/proposal_maker/versions/versions.cpp"), Text);
  };
  expect_cases(
      {
          {"Dialog D(ProposalRepository(open_.proposals().DbPath), R);", 1},
          {"void f() {\n  const VisualStore Store(Charts);\n}", 2},
          {"auto S = std::make_unique<BudgetRepository>();", 1},
          {"auto S = std::make_shared<const VisualStore>(Folder);", 1},
          {"auto* S = new GrantCallRepository(Path);", 1},
          {"class D {\n  ProposalRepository repository_;\n};", 2},
          {"NGOProfileRepository Profiles;", 1},
          {"VisualStore{Folder}.render(Spec, Theme);", 1},
          {"class VisualStore;\nvoid f(const ProposalRepository& Store, const VisualStore* Charts);\n"
           "ProposalRepository::Saved Saved;\nconst ProposalVersionEdits Edits = open_.version_edits();\n"
           "// ProposalRepository Store(Path);",
           0},
      },
      InMaker);
  EXPECT_TRUE(open_writer_findings(QStringLiteral("screens/dashboard/dashboard_screen.cpp"),
                                   QStringLiteral("ProposalRepository Store;"))
                  .empty())
      << "the other screens keep stores of their own";
  // The open proposal itself may do as it likes with what it owns, in each of its own sources; a
  // file named like them is not one of them.
  for (const QString& Own : OPEN_PROPOSAL_SOURCES)
    EXPECT_TRUE(open_writer_findings(Own, QStringLiteral("const_cast<Proposal&>(*record());\nVisualStore{Folder};")).empty())
        << Own.toStdString();
  EXPECT_EQ(open_writer_findings(QStringLiteral("screens/proposal_maker/open_proposal_charts.cpp"),
                                 QStringLiteral("auto S = std::make_unique<VisualStore>(Folder);"))
                .size(),
            1u);
}

TEST(SourceRules, OnlyTheOpenProposalWritesWhatItOwns) {
  // Guards against a header the rule quietly fails to read.
  const QString Public =
      open_proposal_public_text(code_only(read_file(QDir(src_dir()).filePath(OPEN_PROPOSAL_HEADER))));
  EXPECT_TRUE(Public.contains(QRegularExpression(QStringLiteral("\\brecord\\s*\\(\\s*\\)\\s*const"))));
  EXPECT_FALSE(Public.contains(QStringLiteral("record_;"))) << "its private members are not public";
  EXPECT_TRUE(Public.contains(QRegularExpression(QStringLiteral("\\bvisuals\\s*\\(\\s*\\)\\s*const"))))
      << "its stores' accessors are read";
  const std::vector<Finding> Found = findings_in_tree(open_writer_findings);
  EXPECT_TRUE(Found.empty()) << describe(Found).toStdString();
}

// ---- the proposal maker's folders --------------------------------------------------------------

// The proposal maker's folders stand in one order: editor/ (the paged editor and its tools) is
// below every feature that uses it and includes none of them, and no two folders include each
// other, so each can be read, changed and tested with only what lies below it. The screen's own
// files beside the folders stand above them all.
QString maker_folder(const QString& File) {
  static const QRegularExpression Folder(QStringLiteral("^screens/proposal_maker/([a-z_]+)/"));
  return Folder.match(QDir::cleanPath(File)).captured(1);
}

// Whether File lies beside the proposal maker's folders: the screen's own files, and the helpers
// that several features share.
bool is_beside_maker_folders(const QString& File) {
  const QString Clean = QDir::cleanPath(File);
  return Clean.startsWith(QStringLiteral("screens/proposal_maker/")) && maker_folder(Clean).isEmpty();
}

// Every include from one folder of the proposal maker into another, among Files (a path below src/
// and its text): each include of editor/ into another folder, and each include of a pair of
// folders that include each other. A header beside the folders is no way round: a folder's file
// that includes one reaches every folder that header includes, directly or through the other
// headers beside the folders that it includes in turn, and that include is read as an include of
// each of those folders.
std::vector<Finding> maker_folder_findings(const std::vector<std::pair<QString, QString>>& Files) {
  struct Edge {
    QString Path;
    int Line = 0;
    QString From;
    QString To;
    // The header beside the folders that the include names, when it reaches To through it.
    QString Through;
  };
  QMap<QString, QString> Beside;  // the headers beside the folders, by their clean path
  for (const auto& [Path, Text] : Files)
    if (is_beside_maker_folders(Path) && Path.endsWith(QStringLiteral(".h"))) Beside.insert(QDir::cleanPath(Path), Text);
  // The folders Header reaches through the headers beside the folders, each header read once.
  const auto folders_through = [&Beside](const QString& Header) {
    QSet<QString> Folders;
    QSet<QString> Seen{Header};
    QStringList Waiting{Header};
    while (!Waiting.isEmpty()) {
      const QString Next = Waiting.takeFirst();
      for (const QuotedInclude& Included : quoted_includes(Beside.value(Next))) {
        const QString Name = QDir::cleanPath(Included.Name);
        if (!maker_folder(Name).isEmpty()) {
          Folders.insert(maker_folder(Name));
        } else if (Beside.contains(Name) && !Seen.contains(Name)) {
          Seen.insert(Name);
          Waiting << Name;
        }
      }
    }
    return Folders;
  };
  std::vector<Edge> Edges;
  QSet<QString> Reaches;  // "from>to"
  for (const auto& [Path, Text] : Files) {
    const QString From = maker_folder(Path);
    if (From.isEmpty()) continue;
    for (const QuotedInclude& Included : quoted_includes(Text)) {
      const QString Name = QDir::cleanPath(Included.Name);
      QStringList Targets{maker_folder(Name)};
      QString Through;
      if (Beside.contains(Name)) {
        Targets = folders_through(Name).values();
        Targets.sort();
        Through = Name;
      }
      for (const QString& To : Targets) {
        if (To.isEmpty() || To == From) continue;
        Edges.push_back({Path, Included.Line, From, To, Through});
        Reaches.insert(From + QLatin1Char('>') + To);
      }
    }
  }
  std::vector<Finding> Out;
  for (const Edge& E : Edges) {
    const QString Way = E.Through.isEmpty() ? QString() : QStringLiteral(" (through ") + E.Through + QLatin1Char(')');
    if (E.From == QLatin1String("editor")) {
      Out.push_back({E.Path, E.Line, QStringLiteral("folders"),
                     QStringLiteral("editor/ includes ") + E.To + QLatin1Char('/') + Way +
                         QStringLiteral(": the feature calls the editor, never the editor the feature")});
    } else if (Reaches.contains(E.To + QLatin1Char('>') + E.From)) {
      Out.push_back({E.Path, E.Line, QStringLiteral("folders"),
                     E.From + QStringLiteral("/ and ") + E.To + QStringLiteral("/ include each other") + Way});
    }
  }
  return Out;
}

TEST(SourceRulesSelfTest, FolderRuleFlagsEditorIncludesAndPairsThatIncludeEachOther) {
  using Tree = std::vector<std::pair<QString, QString>>;
  const auto File = [](const char* Path, const char* Text) {
    return std::pair<QString, QString>(QString::fromLatin1(Path), QString::fromLatin1(Text));
  };
  struct TreeCase {
    const char* Name;
    Tree Files;
    // The flagged includes, as "path:line".
    QStringList Flagged;
  };
  const std::vector<TreeCase> Cases = {
      {"features over the editor, the screen over all",
       {File("screens/proposal_maker/import/build.cpp",
             "#include \"screens/proposal_maker/editor/editor.h\"\n#include \"screens/proposal_maker/generation/queue.h\""),
        File("screens/proposal_maker/dialogs/page_furniture.cpp",
             "#include \"screens/proposal_maker/editor/page_setup.h\"\n#include \"screens/proposal_maker/open_proposal.h\""),
        File("screens/proposal_maker/editor/editor.cpp",
             "#include \"screens/proposal_maker/editor/editor.h\"\n#include \"screens/proposal_maker/open_proposal.h\"\n"
             "// #include \"screens/proposal_maker/import/overlay.h\"\n#include \"screens/ngo_profile/widgets_common.h\""),
        File("screens/proposal_maker/proposal_maker_ribbon.cpp",
             "#include \"screens/proposal_maker/generation/ai_writing.h\"\n#include \"screens/proposal_maker/editor/editor.h\""),
        File("screens/grant_call_intake/form_intake.cpp", "#include \"screens/proposal_maker/import/overlay.h\"")},
       {}},
      {"the editor reaching up into a feature",
       {File("screens/proposal_maker/editor/editor.cpp",
             "#include \"screens/proposal_maker/editor/editor.h\"\n\n#include \"screens/proposal_maker/import/overlay.h\"")},
       {QStringLiteral("screens/proposal_maker/editor/editor.cpp:3")}},
      {"two features that include each other, one a path that goes round",
       {File("screens/proposal_maker/panels/side_panels_setup.cpp",
             "#include \"screens/proposal_maker/budget/panel.h\"\n#include \"screens/proposal_maker/editor/editor.h\""),
        File("screens/proposal_maker/budget/dialog.cpp",
             "#include \"screens/proposal_maker/editor/editor.h\"\n"
             "#include \"screens/proposal_maker/generation/../panels/side_panels.h\""),
        File("screens/proposal_maker/versions/versions.cpp", "#include \"screens/proposal_maker/panels/side_panels.h\"")},
       {QStringLiteral("screens/proposal_maker/panels/side_panels_setup.cpp:1"),
        QStringLiteral("screens/proposal_maker/budget/dialog.cpp:2")}},
      {"the editor and a feature that include each other",
       {File("screens/proposal_maker/editor/status_band.cpp", "#include \"screens/proposal_maker/panels/side_panel_actions.h\""),
        File("screens/proposal_maker/panels/right_panel.cpp", "#  include \"screens/proposal_maker/editor/editor.h\"")},
       {QStringLiteral("screens/proposal_maker/editor/status_band.cpp:1"),
        QStringLiteral("screens/proposal_maker/panels/right_panel.cpp:1")}},
      {"the editor reaching a feature through a header beside the folders, and through two",
       {File("screens/proposal_maker/editor/font_controls.cpp",
             "#include \"screens/proposal_maker/editor/format_controls.h\"\n"
             "#include \"screens/proposal_maker/proposal_maker_chrome_styles.h\""),
        File("screens/proposal_maker/proposal_maker_chrome_styles.h",
             "#pragma once\n#include \"screens/proposal_maker/panels/right_panel_rail.h\""),
        File("screens/proposal_maker/editor/zoom.cpp", "#include \"screens/proposal_maker/proposal_maker_texts.h\""),
        File("screens/proposal_maker/proposal_maker_texts.h",
             "#include \"screens/proposal_maker/proposal_maker_chrome_styles.h\"\n"
             "#include \"screens/proposal_maker/proposal_maker_texts.h\"")},
       {QStringLiteral("screens/proposal_maker/editor/font_controls.cpp:2"),
        QStringLiteral("screens/proposal_maker/editor/zoom.cpp:1")}},
      {"two features that include each other, one through a header beside the folders",
       {File("screens/proposal_maker/generation/generation.cpp", "#include \"screens/proposal_maker/template_guidance.h\""),
        File("screens/proposal_maker/template_guidance.h", "#include \"screens/proposal_maker/templates/apply.h\""),
        File("screens/proposal_maker/templates/templates.cpp", "#include \"screens/proposal_maker/generation/queue.h\"")},
       {QStringLiteral("screens/proposal_maker/generation/generation.cpp:1"),
        QStringLiteral("screens/proposal_maker/templates/templates.cpp:1")}},
      {"headers beside the folders that reach only the editor, or the folder that includes them",
       {File("screens/proposal_maker/panels/right_panel.cpp",
             "#include \"screens/proposal_maker/proposal_maker_chrome_styles.h\"\n"
             "#include \"screens/proposal_maker/open_proposal.h\""),
        File("screens/proposal_maker/proposal_maker_chrome_styles.h",
             "#include \"screens/proposal_maker/panels/right_panel_rail.h\""),
        File("screens/proposal_maker/open_proposal.h", "#include \"screens/proposal_maker/editor/page_setup.h\""),
        File("screens/proposal_maker/editor/page_setup.cpp", "#include \"screens/proposal_maker/background_save.h\""),
        File("screens/proposal_maker/background_save.h", "#include \"models/proposal.h\"")},
       {}},
  };
  for (const TreeCase& C : Cases) {
    QStringList Found;
    for (const Finding& F : maker_folder_findings(C.Files)) Found << F.Path + QLatin1Char(':') + QString::number(F.Line);
    EXPECT_EQ(Found, C.Flagged) << C.Name;
  }
  EXPECT_EQ(maker_folder(QStringLiteral("screens/proposal_maker/editor/editor.h")), QStringLiteral("editor"));
  EXPECT_EQ(maker_folder(QStringLiteral("screens/proposal_maker/proposal_maker_screen.h")), QString());
  // What is flagged through a header says which.
  const std::vector<Finding> Through = maker_folder_findings(Cases[4].Files);
  ASSERT_FALSE(Through.empty());
  EXPECT_TRUE(Through.front().What.contains(QStringLiteral("through screens/proposal_maker/proposal_maker_chrome_styles.h")))
      << Through.front().What.toStdString();
}

TEST(SourceRules, TheProposalMakersFoldersIncludeEachOtherOneWayAndTheEditorNone) {
  std::vector<std::pair<QString, QString>> Files;
  QSet<QString> Folders;
  int BesideHeaders = 0;
  for (const QString& File : all_sources()) {
    if (maker_folder(File).isEmpty() && !is_beside_maker_folders(File)) continue;
    if (maker_folder(File).isEmpty()) BesideHeaders += File.endsWith(QStringLiteral(".h")) ? 1 : 0;
    Folders.insert(maker_folder(File));
    Files.emplace_back(File, read_file(QDir(src_dir()).filePath(File)));
  }
  // Guards against a path test that quietly finds none of the headers the folders share.
  EXPECT_GT(BesideHeaders, 3);
  // Guards against a pattern that quietly finds no folder.
  for (const char* Known : {"editor", "import", "generation", "dialogs", "panels"})
    EXPECT_TRUE(Folders.contains(QString::fromLatin1(Known))) << Known;
  const std::vector<Finding> Found = maker_folder_findings(Files);
  EXPECT_TRUE(Found.empty()) << describe(Found).toStdString();
}

// ---- each part's widgets ----------------------------------------------------------------------

// Each part of the proposal maker is handed only the widgets it drives: a table of widgets (a
// struct named ...Widgets) declared in one of its folders is named only in that folder and in the
// screen's own files, which build every widget, and the table declared beside the screen only in
// the screen's own files. A part that wants another part's widget changed asks that part. And
// the editor's read-only state is its write lock, kept by the editor's own functions: nothing
// outside editor/ sets it.
bool is_screen_file(const QString& Path, const QString& Code) {
  return Path.startsWith(QStringLiteral("screens/proposal_maker/proposal_maker_")) ||
         Code.contains(QStringLiteral("ZozozuviVazazScreen::"));
}

std::vector<Finding> part_widgets_findings(const std::vector<std::pair<QString, QString>>& Files) {
  static const QRegularExpression Declared(QStringLiteral("\\bstruct\\s+(\\w+Widgets)\\s*\\{"));
  static const QRegularExpression ReadOnly(
      QStringLiteral("\\b\\w*[Ee]ditor\\w*\\s*(?:\\(\\s*\\))?\\s*(?:->|\\.)\\s*setReadOnly\\s*\\("));
  const QString Maker = QStringLiteral("screens/proposal_maker/");
  std::vector<std::pair<QString, QString>> Code;
  std::vector<std::pair<QString, QString>> Owner;  // a table and the folder that declares it ("" beside the screen)
  for (const auto& [Path, Text] : Files) {
    Code.emplace_back(QDir::cleanPath(Path), code_only(Text));
    if (!Code.back().first.startsWith(Maker)) continue;
    for (auto It = Declared.globalMatch(Code.back().second); It.hasNext();)
      Owner.emplace_back(It.next().captured(1), maker_folder(Code.back().first));
  }
  std::vector<Finding> Out;
  for (const auto& [Path, Text] : Code) {
    const bool IsScreen = is_screen_file(Path, Text);
    for (const auto& [Table, Folder] : Owner) {
      if (IsScreen || (!Folder.isEmpty() && maker_folder(Path) == Folder)) continue;
      const QRegularExpression Named(QStringLiteral("\\b") + Table + QStringLiteral("\\b"));
      for (auto It = Named.globalMatch(Text); It.hasNext();) {
        const QRegularExpressionMatch M = It.next();
        Out.push_back({Path, line_at(Text, M.capturedStart()), QStringLiteral("part widgets"),
                       Table + QStringLiteral(" belongs to ") +
                           (Folder.isEmpty() ? QStringLiteral("the screen") : Folder + QLatin1Char('/')) +
                           QStringLiteral(": ask the part that drives the widget through its signal")});
      }
    }
    if (!Path.startsWith(Maker) || maker_folder(Path) == QLatin1String("editor")) continue;
    for (auto It = ReadOnly.globalMatch(Text); It.hasNext();) {
      const QRegularExpressionMatch M = It.next();
      Out.push_back({Path, line_at(Text, M.capturedStart()), QStringLiteral("write lock"),
                     QStringLiteral("take and release the editor's write lock (hold_write_lock) instead of setting "
                                    "it read-only")});
    }
  }
  return Out;
}

TEST(SourceRulesSelfTest, PartWidgetsRuleFlagsTablesNamedOutsideTheirPartAndTheEditorSetReadOnly) {
  using Tree = std::vector<std::pair<QString, QString>>;
  const auto File = [](const char* Path, const char* Text) {
    return std::pair<QString, QString>(QString::fromLatin1(Path), QString::fromLatin1(Text));
  };
  const Tree Tables = {
      File("screens/proposal_maker/import/workflow_widgets.h", "struct ImportWidgets {\n  QPushButton* b;\n};"),
      File("screens/proposal_maker/proposal_maker_widgets.h", "struct ProposalMakerWidgets {\n  QWidget* w;\n};"),
  };
  struct TreeCase {
    const char* Name;
    Tree Files;
    // The flagged places, as "path:line".
    QStringList Flagged;
  };
  const std::vector<TreeCase> Cases = {
      {"each table named by its part and the screen, other boxes set read-only",
       {File("screens/proposal_maker/import/workflow.h", "struct ImportWidgets;\nconst ImportWidgets& widgets_;"),
        File("screens/proposal_maker/proposal_maker_screen.h",
             "class S : private ProposalMakerWidgets {\n  ImportWidgets import_widgets_;\n};"),
        File("screens/proposal_maker/versions/versions.cpp",
             "void ZozozuviVazazScreen::f() { const ProposalMakerWidgets& W = *this; }"),
        File("screens/proposal_maker/editor/format_commands.cpp", "void F::f() { widgets_.editor->setReadOnly(true); }"),
        File("screens/proposal_maker/answers/library_dialog.cpp", "body_edit->setReadOnly(!is_editing_);"),
        File("screens/proposal_maker/generation/selection_ai.cpp",
             "// ImportWidgets and editor->setReadOnly(true) in a comment\nwidgets_.editor->hold_write_lock();")},
       {}},
      {"a part naming another part's table and the screen's",
       {File("screens/proposal_maker/templates/templates.cpp",
             "#include \"x.h\"\nvoid T::f(const ImportWidgets& W) {}\nProposalMakerWidgets* P;"),
        File("screens/proposal_maker/open_proposal.cpp", "\n\nImportWidgets W;")},
       {QStringLiteral("screens/proposal_maker/templates/templates.cpp:2"),
        QStringLiteral("screens/proposal_maker/templates/templates.cpp:3"),
        QStringLiteral("screens/proposal_maker/open_proposal.cpp:3")}},
      {"the editor set read-only outside editor/",
       {File("screens/proposal_maker/templates/templates.cpp", "void T::f() {\n  widgets_.editor->setReadOnly(true);\n}"),
        File("screens/proposal_maker/import/build.cpp", "Editor.setReadOnly(Was);\nEditor.isReadOnly();"),
        File("screens/proposal_maker/proposal_maker_lifecycle.cpp", "void ZozozuviVazazScreen::f() { editor->setReadOnly(false); }")},
       {QStringLiteral("screens/proposal_maker/templates/templates.cpp:2"),
        QStringLiteral("screens/proposal_maker/import/build.cpp:1"),
        QStringLiteral("screens/proposal_maker/proposal_maker_lifecycle.cpp:1")}},
  };
  for (const TreeCase& C : Cases) {
    Tree Files = Tables;
    Files.insert(Files.end(), C.Files.begin(), C.Files.end());
    QStringList Found;
    for (const Finding& F : part_widgets_findings(Files)) Found << F.Path + QLatin1Char(':') + QString::number(F.Line);
    QStringList Flagged = C.Flagged;
    Found.sort();
    Flagged.sort();
    EXPECT_EQ(Found, Flagged) << C.Name;
  }
}

TEST(SourceRules, EachProposalMakerPartNamesOnlyItsOwnWidgetsAndOnlyTheEditorSetsItsLock) {
  std::vector<std::pair<QString, QString>> Files;
  QStringList Tables;
  static const QRegularExpression Declared(QStringLiteral("\\bstruct\\s+(\\w+Widgets)\\s*\\{"));
  for (const QString& File : all_sources()) {
    Files.emplace_back(File, read_file(QDir(src_dir()).filePath(File)));
    if (!File.startsWith(QStringLiteral("screens/proposal_maker/"))) continue;
    for (auto It = Declared.globalMatch(code_only(Files.back().second)); It.hasNext();) Tables << It.next().captured(1);
  }
  // Guards against a pattern that quietly finds no table.
  for (const char* Known : {"ProposalMakerWidgets", "ImportWidgets", "AiWritingWidgets", "SidePanelWidgets"})
    EXPECT_TRUE(Tables.contains(QString::fromLatin1(Known))) << Known;
  const std::vector<Finding> Found = part_widgets_findings(Files);
  EXPECT_TRUE(Found.empty()) << describe(Found).toStdString();
}


// ---- the editor's text ------------------------------------------------------------------------

// What a part does to the editor's text goes through the editor's own editing operations, each
// one undo step (editor/): outside editor/, a function of the proposal maker that names an editor
// edits no text with a cursor, neither one it made on the editor's document nor one it was handed.
// So each edit made there with a cursor (text inserted or removed, a format set or merged, an
// edit block begun or joined, an EditBlockGuard opened) is a finding. A cursor made only to read,
// to show the writer a place or to lay a marker over the text edits nothing and passes; so does a
// helper that edits a document handed to it (a copy on a worker, as the template application's)
// and names no editor.

// The outermost block around Offset that is not a namespace, a class or an enumeration: the body
// of the function Offset is in, from the start of its head (name and parameters) to its closing
// brace; none at file level.
std::optional<std::pair<qsizetype, qsizetype>> function_around(const QString& Code, qsizetype Offset) {
  static const QRegularExpression TypeOrSpace(QStringLiteral(R"(\b(?:namespace|class|struct|union|enum)\b)"));
  std::optional<std::pair<qsizetype, qsizetype>> Found;
  for (qsizetype Open = enclosing_block(Code, Offset); Open >= 0; Open = enclosing_block(Code, Open)) {
    qsizetype Head = Open;
    while (Head > 0 && Code[Head - 1] != QLatin1Char(';') && Code[Head - 1] != QLatin1Char('{') &&
           Code[Head - 1] != QLatin1Char('}'))
      --Head;
    if (Code.mid(Head, Open - Head).contains(TypeOrSpace)) break;
    Found = std::make_pair(Head, block_end(Code, Open));
  }
  return Found;
}

std::vector<Finding> editor_text_findings(const QString& Path, const QString& Text) {
  std::vector<Finding> Out;
  if (!Path.startsWith(QStringLiteral("screens/proposal_maker/")) || maker_folder(Path) == QLatin1String("editor"))
    return Out;
  static const QRegularExpression Edit(QStringLiteral(
      R"((\w*)\s*[)\]]?\s*(?:\.|->)\s*(insertText|insertHtml|insertMarkdown|insertFragment|insertBlock|insertImage|)"
      R"(insertTable|insertList|insertFrame|createList|removeSelectedText|deleteChar|deletePreviousChar|setCharFormat|)"
      R"(mergeCharFormat|setBlockFormat|mergeBlockFormat|setBlockCharFormat|mergeBlockCharFormat|beginEditBlock|)"
      R"(joinPreviousEditBlock)\s*\(|\bEditBlockGuard\s+\w+\s*[({])"));
  static const QRegularExpression NamesEditor(QStringLiteral(R"(\w*[Ee]ditor\w*)"));
  static const QRegularExpression IsEditor(QStringLiteral(R"(^\w*[Ee]ditor\w*$)"));
  const QString Code = code_only(Text);
  for (auto It = Edit.globalMatch(Code); It.hasNext();) {
    const QRegularExpressionMatch M = It.next();
    // The editor's own functions (QTextEdit's insertHtml among them) are what a part calls.
    if (IsEditor.match(M.captured(1)).hasMatch()) continue;
    const std::optional<std::pair<qsizetype, qsizetype>> Function = function_around(Code, M.capturedStart());
    if (!Function || !Code.mid(Function->first, Function->second - Function->first).contains(NamesEditor)) continue;
    Out.push_back({Path, line_at(Code, M.capturedStart()), QStringLiteral("editor text"),
                   QStringLiteral("a part edits the editor's text with a cursor of its own; make the edit one of the "
                                  "editor's operations (editor/editor.h) and call it: ") +
                       first_line(Text, M.capturedStart())});
  }
  return Out;
}

TEST(SourceRulesSelfTest, EditorTextRuleFlagsAPartsOwnCursorEditsOfTheEditor) {
  const auto Lines = [](const char* Path, const char* Text) {
    QList<int> Found;
    for (const Finding& F : editor_text_findings(QString::fromLatin1(Path), QString::fromUtf8(Text))) Found << F.Line;
    return Found;
  };
  struct Case {
    const char* Name;
    const char* Path;
    const char* Text;
    QList<int> Flagged;
  };
  const std::vector<Case> Cases = {
      {"a cursor of the part's own on the editor's document",
       "screens/proposal_maker/generation/document_ai.cpp",
       "void AiWriting::f() {\n  QTextDocument& Document = *widgets_.editor->document();\n"
       "  QTextCursor Cursor(&Document);\n  {\n    EditBlockGuard Block(Cursor);\n    Cursor.insertText(Polished);\n"
       "  }\n}",
       {5, 6}},
      {"an edit block begun around a document helper, and a removal",
       "screens/proposal_maker/panels/side_panels_setup.cpp",
       "void S::f() {\n  QTextCursor Block(widgets_.editor->document());\n  Block.beginEditBlock();\n"
       "  section_move::move_section(*widgets_.editor->document(), 1, 2);\n  Block.endEditBlock();\n}\n"
       "void S::g() {\n  QTextCursor C(Document);\n  C . removeSelectedText ();\n  widgets_.editor->show_cursor(C);\n}",
       {3, 9}},
      {"a temporary cursor, a copy of the caret and a cursor handed in",
       "screens/proposal_maker/import/reset.cpp",
       "void I::f() {\n  const QTextBlock B = widgets_.editor->document()->firstBlock();\n"
       "  QTextCursor(B).insertText(Z, F);\n}\nvoid I::g() {\n  QTextCursor C = widgets_.editor->textCursor();\n"
       "  C.insertText(T);\n}\nbool h(QTextEdit* Editor, QTextCursor Cursor) {\n  if (Editor == nullptr) return false;\n"
       "  Cursor.insertImage(Filled);\n  return true;\n}",
       {3, 7, 11}},
      {"the screen's own files, a format merged",
       "screens/proposal_maker/proposal_maker_lifecycle.cpp",
       "bool ZozozuviVazazScreen::f() {\n  QTextCursor Cursor(editor->document()->firstBlock());\n"
       "  Cursor.mergeCharFormat(Format);\n  return true;\n}",
       {3}},
      {"the editor's own operations, a read, a place shown and a marker",
       "screens/proposal_maker/panels/side_panels_setup.cpp",
       "void S::f() {\n  widgets_.editor->insert_html_at_caret(Html);\n  widgets_.editor->insertHtml(Html);\n"
       "  widgets_.editor->remove_range(A, B);\n  const QTextCursor Caret = widgets_.editor->textCursor();\n"
       "  open(Caret.selection().toHtml());\n  QTextCursor Cursor(widgets_.editor->document());\n"
       "  Cursor.setPosition(4);\n  widgets_.editor->show_cursor(Cursor);\n  QTextEdit::ExtraSelection Flash;\n"
       "  Flash.cursor = QTextCursor(Block);\n  Flash.cursor.movePosition(QTextCursor::EndOfBlock);\n"
       "  widgets_.editor->setExtraSelections({Flash});\n}",
       {}},
      {"a helper on a document handed to it, beside a function that names the editor",
       "screens/proposal_maker/templates/apply.cpp",
       "namespace qz::template_apply {\nnamespace {\nvoid add(QTextDocument& Document) {\n"
       "  QTextCursor Body(&Document);\n  const EditBlockGuard Guard(Body);\n  Body.insertHtml(H);\n}\n}\n"
       "bool refill(ProposalEditor& Editor) {\n  write_contents(*Editor.document(), Editor.writing_rules());\n"
       "  return true;\n}\nclass T {\n  void f() { QTextCursor C(&D); C.insertText(X); }\n};\n}",
       {}},
      {"comments and strings, another screen and the editor's folder",
       "screens/proposal_maker/generation/selection_ai.cpp",
       "void A::f() {\n  // Cursor.insertText(x) on widgets_.editor->document()\n"
       "  line_.show(QStringLiteral(\"Cursor.insertText(editor)\"));\n}",
       {}},
  };
  for (const Case& C : Cases) EXPECT_EQ(Lines(C.Path, C.Text), C.Flagged) << C.Name;
  const char* Outside = "void f() {\n  QTextCursor C(Editor.document());\n  C.insertText(X);\n}";
  EXPECT_TRUE(Lines("screens/proposal_maker/editor/text_edits.cpp", Outside).isEmpty());
  EXPECT_TRUE(Lines("screens/ngo_profile/form.cpp", Outside).isEmpty());
  EXPECT_EQ(Lines("screens/proposal_maker/versions/versions.cpp", Outside), QList<int>{3});
}

TEST(SourceRules, PartsEditTheEditorsTextOnlyThroughItsOperations) {
  // Guards against a pattern that quietly finds nothing: the editor's own operations would be
  // findings anywhere else.
  const QString Own = QStringLiteral("screens/proposal_maker/editor/text_edits.cpp");
  const QString Operations = read_file(QDir(src_dir()).filePath(Own));
  ASSERT_FALSE(Operations.isEmpty()) << Own.toStdString();
  EXPECT_TRUE(editor_text_findings(Own, Operations).empty());
  EXPECT_GE(editor_text_findings(QStringLiteral("screens/proposal_maker/import/text_edits.cpp"), Operations).size(), 8u);
  const std::vector<Finding> Found = findings_in_tree(editor_text_findings);
  EXPECT_TRUE(Found.empty()) << describe(Found).toStdString();
}


// ---- the open proposal passes nothing between parts ---------------------------------------------

// The open proposal holds the proposal and says what changes in it; what one part asks of another
// is the asking part's own signal, which the screen connects to the part that does it, and what a
// part knows it says through its own signals. So OpenProposal declares no relay, a signal raised
// only by one-line public functions of its own, and no public function takes a std::function, a
// callback into a part. Its own: the pages of its document, which several parts change
// and say; the editor's maker of the document's HTML.

// The body of the class OpenProposal in Code, and where it starts; empty without one.
std::pair<QString, qsizetype> open_proposal_body(const QString& Code) {
  static const QRegularExpression Head(QStringLiteral("\\bclass\\s+OpenProposal\\b[^;{]*\\{"));
  const QRegularExpressionMatch M = Head.match(Code);
  if (!M.hasMatch()) return {QString(), 0};
  const qsizetype Open = M.capturedEnd() - 1;
  return {Code.mid(Open + 1, block_end(Code, Open) - Open - 1), Open + 1};
}

// The signals OpenProposal declares in Code, with the offset of each name.
std::vector<std::pair<QString, qsizetype>> open_proposal_signals(const QString& Code) {
  static const QRegularExpression Label(
      QStringLiteral("\\b(public|protected|private|Q_SIGNALS|signals)\\b(\\s+Q_SLOTS)?\\s*:(?!:)"));
  static const QRegularExpression Declared(QStringLiteral("\\bvoid\\s+(\\w+)\\s*\\("));
  const auto [Body, Start] = open_proposal_body(Code);
  std::vector<std::pair<QString, qsizetype>> Out;
  for (auto It = Label.globalMatch(Body); It.hasNext();) {
    const QRegularExpressionMatch L = It.next();
    if (L.captured(1) != QLatin1String("Q_SIGNALS") && L.captured(1) != QLatin1String("signals")) continue;
    const QRegularExpressionMatch Next = Label.match(Body, L.capturedEnd());
    const qsizetype End = Next.hasMatch() ? Next.capturedStart() : Body.size();
    const QString Section = Body.mid(L.capturedEnd(), End - L.capturedEnd());
    for (auto D = Declared.globalMatch(Section); D.hasNext();) {
      const QRegularExpressionMatch M = D.next();
      Out.emplace_back(M.captured(1), Start + L.capturedEnd() + M.capturedStart(1));
    }
  }
  return Out;
}

// The public function whose whole body is the emit at Offset of Code (a member defined in the
// class or, in the source, as OpenProposal::name); empty for any other emit.
QString one_line_emitter(const QString& Code, qsizetype Offset, bool IsSource) {
  static const QRegularExpression OneEmit(QStringLiteral("^(?:Q_EMIT|emit)\\s+\\w+\\s*\\([^;{}]*\\)\\s*;$"));
  static const QRegularExpression Name(QStringLiteral("(\\w+)\\s*\\("));
  const qsizetype Open = enclosing_block(Code, Offset);
  if (Open < 0) return QString();
  if (!OneEmit.match(Code.mid(Open + 1, block_end(Code, Open) - Open - 1).trimmed()).hasMatch()) return QString();
  const QString Head = Code.left(Open);
  qsizetype From = -1;
  for (const QChar End : {QLatin1Char(';'), QLatin1Char('}'), QLatin1Char('{')})
    From = std::max(From, Head.lastIndexOf(End));
  const QString Declaration = Head.mid(From + 1);
  if (IsSource && !Declaration.contains(QStringLiteral("OpenProposal::"))) return QString();
  return Name.match(Declaration).captured(1);
}

std::vector<Finding> open_proposal_relay_findings(const QString& HeaderText, const QString& SourceText) {
  static const QSet<QString> OwnFunctions{QStringLiteral("attach_document")};
  static const QRegularExpression Emit(QStringLiteral("\\b(?:Q_EMIT|emit)\\s+(\\w+)\\s*\\("));
  static const QRegularExpression Alias(QStringLiteral("\\busing\\s+(\\w+)\\s*=\\s*std::function\\b"));
  static const QRegularExpression Function(QStringLiteral("\\b(\\w+)\\s*\\("));
  std::vector<Finding> Out;
  const QString Header = code_only(HeaderText);
  const QString Source = code_only(SourceText);
  const QString Public = open_proposal_public_text(Header);
  const auto named = [](const QString& Name, const char* After) {
    return QRegularExpression(QStringLiteral("\\b") + QRegularExpression::escape(Name) + QString::fromLatin1(After));
  };
  const auto is_public = [&](const QString& Name) {
    return !Name.isEmpty() && Public.contains(named(Name, "\\s*\\("));
  };
  // Every emit, by the signal raised: whether each is the whole of a public function, and which.
  QMap<QString, QStringList> Emitters;
  QSet<QString> RaisedElsewhere;
  using Text = std::pair<const QString&, bool>;  // the code, and whether it is the source
  for (const auto& [Code, IsSource] : {Text(Header, false), Text(Source, true)}) {
    for (auto It = Emit.globalMatch(Code); It.hasNext();) {
      const QRegularExpressionMatch M = It.next();
      const QString By = one_line_emitter(Code, M.capturedStart(), IsSource);
      if (is_public(By))
        Emitters[M.captured(1)] << By;
      else
        RaisedElsewhere.insert(M.captured(1));
    }
  }
  for (const auto& [Signal, At] : open_proposal_signals(Header)) {
    if (RaisedElsewhere.contains(Signal) || !Emitters.contains(Signal)) continue;
    Out.push_back({OPEN_PROPOSAL_HEADER, line_at(Header, At), QStringLiteral("relay"),
                   Signal + QStringLiteral(" is only passed on by ") +
                       Emitters.value(Signal).join(QStringLiteral(", ")) +
                       QStringLiteral(": let the part that asks or knows it declare the signal")});
  }
  // The aliases of std::function the class declares stand for it too.
  QStringList Callbacks{QStringLiteral("std::function")};
  for (auto It = Alias.globalMatch(open_proposal_body(Header).first); It.hasNext();) Callbacks << It.next().captured(1);
  for (auto It = Function.globalMatch(Public); It.hasNext();) {
    const QRegularExpressionMatch M = It.next();
    // A function type inside a template's arguments is no declaration.
    const QString Before = Public.left(M.capturedStart()).trimmed();
    if (Before.endsWith(QLatin1Char('<')) || Before.endsWith(QLatin1Char('(')) || Before.endsWith(QLatin1Char(',')))
      continue;
    const QString Arguments = arguments_at(Public, M.capturedEnd() - 1);
    const bool TakesCallback = std::any_of(Callbacks.begin(), Callbacks.end(),
                                           [&](const QString& Type) { return Arguments.contains(named(Type, "\\b")); });
    if (!TakesCallback || OwnFunctions.contains(M.captured(1))) continue;
    Out.push_back({OPEN_PROPOSAL_HEADER, line_at(Public, M.capturedStart()), QStringLiteral("callback"),
                   M.captured(1) + QStringLiteral(" takes a callback into a part: let the part say what it has "
                                                  "through its own signals")});
  }
  return Out;
}

TEST(SourceRulesSelfTest, OpenProposalRuleFlagsRelaysAndCallbacks) {
  const auto Class = [](const char* Body) -> QString {
    return QStringLiteral("class OpenProposal : public QObject {\n  Q_OBJECT\n") + QString::fromLatin1(Body) +
           QStringLiteral("\n};\n");
  };
  struct Case {
    const char* Name;
    QString Header;
    QString Source;
    // The flagged lines of the header, as "rule:line".
    QStringList Flagged;
  };
  const std::vector<Case> Cases = {
      {"relays in the class and in the source",
       Class(" public:\n  void request_x() { Q_EMIT XWanted(); }\n  void note_y(int N);\n"
             " Q_SIGNALS:\n  void XWanted();\n  void YSaid(int N);\n"),
       QStringLiteral("void OpenProposal::note_y(int N) { Q_EMIT YSaid(N); }\n"),
       {QStringLiteral("relay:7"), QStringLiteral("relay:8")}},
      {"callbacks, written out or by an alias",
       Class(" public:\n  using Source = std::function<QString(const QString& Name)>;\n"
             "  void watch(std::function<bool()> IsRunning);\n  void set_source(Source S);\n"),
       QString(),
       {QStringLiteral("callback:5"), QStringLiteral("callback:6")}},
      {"the open proposal's own signals and functions",
       Class(" public:\n  void adopt(Proposal R) { record_ = R;\n    Q_EMIT Opened(); }\n"
             "  void attach_document(QTextDocument& D, std::function<QString()> Html);\n"
             "  std::optional<Proposal> next(bool IsNew) const;\n"
             " Q_SIGNALS:\n  void Opened();\n  void Saved();\n  void Quiet();\n"
             " private:\n  void say_saved() { Q_EMIT Saved(); }\n  std::function<QDateTime()> clock_;\n"
             "  void keep(std::function<void()> Then);\n"),
       QStringLiteral("// void OpenProposal::note_quiet() { Q_EMIT Quiet(); }\n"
                      "void OpenProposal::save() {\n  if (!record_) return;\n  Q_EMIT Saved();\n}\n"),
       {}},
  };
  for (const Case& C : Cases) {
    QStringList Found;
    for (const Finding& F : open_proposal_relay_findings(C.Header, C.Source)) Found << F.Rule + QLatin1Char(':') + QString::number(F.Line);
    EXPECT_EQ(Found, C.Flagged) << C.Name;
  }
}

TEST(SourceRules, TheOpenProposalPassesNothingBetweenParts) {
  const QString Header = read_file(QDir(src_dir()).filePath(OPEN_PROPOSAL_HEADER));
  // Guards against a header the rule quietly fails to read.
  const std::vector<std::pair<QString, qsizetype>> Signals = open_proposal_signals(code_only(Header));
  EXPECT_TRUE(std::any_of(Signals.begin(), Signals.end(), [](const auto& S) { return S.first == QLatin1String("Opened"); }));
  // The emits of every one of its sources count.
  QString Sources;
  for (const QString& Source : OPEN_PROPOSAL_SOURCES) {
    const QString Text = read_file(QDir(src_dir()).filePath(Source));
    EXPECT_FALSE(Text.isEmpty()) << Source.toStdString();
    Sources += Text + QLatin1Char('\n');
  }
  const std::vector<Finding> Found = open_proposal_relay_findings(Header, Sources);
  EXPECT_TRUE(Found.empty()) << describe(Found).toStdString();
}

// ---- member names ------------------------------------------------------------------------------

// A class's data members are named snake_case_, so a member reads apart from a local or a
// parameter (PascalCase here) and from a member function wherever it is used; a record's fields
// keep their PascalCase names. A struct is a record: its public fields are the record's, named as
// the record's description names them, even when it has functions of its own; what it keeps in
// a private or protected section is a class's and named so. Checked: every data member a class
// body declares, whatever its access (public widget pointers and callback hooks too), static
// ones included, and every private or protected one of a struct. Skipped: a struct's public
// fields, member functions, static constants in UPPER_SNAKE, using, typedef and friend
// declarations, enums, nested types (each is checked as a class or a record of its own) and
// everything inside function bodies, initialisers and Qt's macros.

// Public members that keep the names the behaviour's description gives them, by which other
// parts and the tests reach them: the class, why, and the members.
struct NamedMembers {
  const char* Class;
  const char* Why;
  const char* Members;  // separated by spaces
};

const std::vector<NamedMembers>& member_name_exceptions() {
  static const char* const WIDGETS = "the widgets and results its description names as public members";
  static const char* const FIELDS = "the fields its description names as public members";
  static const char* const HOOKS = "the callbacks its description names, which its owner sets";
  static const char* const KIND = "the kind constant its description names";
  static const char* const FORM = "the form's objects by their object names, and the screens, as its description names them";
  static const char* const STORE_PATH = "its store's database path, by the name the store gives it";
  static const std::vector<NamedMembers> Names = {
      {"AnswerRepository", FIELDS, "DbPath"},
      {"BudgetRepository", FIELDS, "DbPath"},
      {"GrantCallRepository", FIELDS, "DbPath"},
      {"NGOProfileRepository", FIELDS, "DbPath"},
      {"ProposalRepository", FIELDS, "DbPath"},
      {"UserRepository", FIELDS, "DbPath"},
      {"BudgetReads", STORE_PATH, "DbPath"},
      {"GrantCallReads", STORE_PATH, "DbPath"},
      {"NGOProfileReads", STORE_PATH, "DbPath"},
      {"ProposalReads", STORE_PATH, "DbPath"},
      {"ProposalVersionEdits", STORE_PATH, "DbPath"},
      {"ResetTab", FIELDS, "reset_email"},
      {"BudgetTemplatesScreen", WIDGETS,
       "template_list new_button duplicate_button rename_button delete_button editor_title_label category_table "
       "total_label add_category_button remove_category_button save_button empty_label"},
      {"Card", WIDGETS, "action_button"},
      {"CompletenessCard", WIDGETS, "ring"},
      {"OrganizationTile", WIDGETS, "organization_id is_selected name_label"},
      {"DashboardScreen", WIDGETS,
       "refresh_button tile_strip hero_card completeness_card compliance_card recent_proposals_card"},
      {"StartFreshDialog", WIDGETS, "ConfirmInput CancelButton DeleteButton"},
      {"GrantCallForm", WIDGETS,
       "currency_banner import_file_button paste_button reextract_button import_status_label title_input title_error "
       "donor_combo donor_error title_donor_row focus_areas_chip_field max_funding_input max_funding_label "
       "deadline_date_edit funding_deadline_row required_documents_chip_field sdg_status_label sdg_resuggest_button "
       "sdg_picker sdg_group_label description_text_edit key_points_text_edit checklist_hint_label "
       "checklist_filter_buttons checklist_summary_label checklist_empty_label checklist_card_grid cancel_button "
       "save_draft_button save_and_use_button"},
      {"RequirementCard", WIDGETS, "category_label status_label text_label reason_label confirm_checkbox sdg_tags"},
      {"LazyTabPage", FIELDS, "Record Form"},
      {"GrantCallIntakeScreen", WIDGETS, "tab_widget new_call_button"},
      {"BaseCardDialog", WIDGETS, "form_layout cancel_button save_button"},
      {"BannedTermRowWidget", WIDGETS, "phrase_input replacement_input"},
      {"GlossaryRowWidget", WIDGETS, "acronym_input expansion_input"},
      {"ProgrammeRowWidget", WIDGETS, "name_input description_input"},
      {"ProofPointRowWidget", WIDGETS, "claim_input figure_input"},
      {"AIPreferencesDialog", WIDGETS,
       "rail stack token_meter_label cancel_button save_button reader_choice tone_choice claim_strength_choice "
       "narrative_voice_choice sentence_length_choice jargon_choice voice_effect_label language_input "
       "english_variant_choice spelling_choice number_format_choice date_format_choice currency_style_choice "
       "min_words_spin target_words_spin min_paragraphs_spin max_paragraphs_spin min_sentences_spin "
       "max_sentences_spin list_marker_choice heading_echo_checkbox section_rule_matrix preferred_terms_chip_field "
       "banned_terms_table add_banned_term_button glossary_table add_glossary_button programmes_table "
       "add_programme_button proof_points_table add_proof_point_button approved_figures_chip_field "
       "nameable_partners_chip_field do_not_mention_chip_field extra_facts_edit style_exemplar_edit dignity_checkbox "
       "child_health_checkbox creativity_choice on_failure_choice token_budget_spin lock_seed_checkbox seed_spin "
       "preview_tabs system_prompt_preview preview_section_combo user_prompt_preview request_json_preview "
       "trim_report_label"},
      {"FocusSdgsDialog", WIDGETS, "focus_chip_field sdg_picker"},
      {"CertificateRowWidget", WIDGETS,
       "type_input type_label number_input permanent_checkbox expiry_date_edit FilePath file_button status_label"},
      {"LegalComplianceDialog", WIDGETS, "add_registration_button"},
      {"ContactIdentityDialog", WIDGETS,
       "ngo_name_input established_year_input tagline_input address_input email_input phone_input website_input "
       "LogoPath logo_button registration_number_input registration_date_edit registration_type_combo"},
      {"GeographyDialog", WIDGETS,
       "country_input state_combo district_combo add_district_button districts_chip_field villages_chip_field "
       "paste_villages_button aspirational_checkbox"},
      {"TeamMemberRowWidget", WIDGETS, "name_input role_input type_combo bio_input photo_button PhotoPath"},
      {"TeamDialog", WIDGETS, "rows_table add_member_button"},
      {"AuditReportRowWidget", WIDGETS, "fy_input FilePath file_button"},
      {"FundingHistoryRowWidget", WIDGETS, "year_input donor_input amount_input theme_input"},
      {"FinancialsDialog", WIDGETS,
       "budget_input bank_account_input bank_ifsc_input fcra_account_input audit_rows_table funding_rows_table "
       "add_audit_button add_funding_button"},
      {"ImpactMetricRowWidget", WIDGETS, "value_input label_input"},
      {"SuccessStoryRowWidget", WIDGETS,
       "title_input PhotoPath photo_button polish_button story_text_edit word_count_label"},
      {"ImpactStoriesDialog", WIDGETS, "metrics_table stories_table add_metric_button add_story_button"},
      {"GalleryPhotoRowWidget", WIDGETS, "FilePath thumbnail_label caption_input project_tag_input eligible_checkbox"},
      {"GalleryDialog", WIDGETS, "photos_table add_photos_button"},
      {"CoverPageDialog", WIDGETS,
       "profile layout_combo element_checkboxes CoverPhotoPath cover_photo_button from_gallery_combo preview_button "
       "preview_frame preview_photo_label preview_name_label preview_tagline_label preview_meta_label"},
      {"MilestoneRowWidget", WIDGETS, "year_input achievement_input"},
      {"HistoryApproachDialog", WIDGETS, "founding_story_edit approach_edit milestones_table add_milestone_button"},
      {"RecognitionDialog", WIDGETS,
       "darpan_id_input accreditations_chip_field awards_chip_field partnerships_chip_field"},
      {"NGOProfileScreen", WIDGETS, "collapse_all_button unfilled_only_button expand_unfilled_button card_count_label"},
      {"ProfileCard", WIDGETS, "collapse_button title_label gain_label badge_label footer_label"},
      {"SdgReasonChip", WIDGETS, "code_label info_button"},
      {"FundCallCache", FIELDS, "Directory"},
      {"FundFeedCache", FIELDS, "Directory MaxAge"},
      {"ListingReader", FIELDS, "LinkEnds"},
      {"FundPageError", FIELDS, "Reason"},
      {"PageReader", FIELDS, "Links"},
      {"ProposalImporter", FIELDS, "FilePath"},
      {"SectionBrief", FIELDS, "Section Purpose Facts FailedChecks AlreadySaid WasTrimmed"},
      {"ImportSectionWriter", FIELDS,
       "CompleteFn OrgName Allowed ForeignNames SourceHashes Preferences GrantCallTerms SkillText Meaning Feedback "
       "RetryBudget"},
      {"EmbeddingMeaningChecker", FIELDS, "IsAvailable"},
      {"VisualBuilder", FIELDS, "VisualCount SampleVisualCount"},
      {"CoverArtRenderer", KIND, "Kind"},
      {"BandArtRenderer", KIND, "Kind"},
      {"KpiRenderer", KIND, "Kind"},
      {"BarRenderer", KIND, "Kind"},
      {"FundingRenderer", KIND, "Kind"},
      {"LineRenderer", KIND, "Kind"},
      {"DonutRenderer", KIND, "Kind"},
      {"GanttRenderer", KIND, "Kind"},
      {"ResultsChainRenderer", KIND, "Kind"},
      {"ProcessRenderer", KIND, "Kind"},
      {"PictogramRenderer", KIND, "Kind"},
      {"RiskRenderer", KIND, "Kind"},
      {"MilestonesRenderer", KIND, "Kind"},
      {"PhotoRenderer", KIND, "Kind"},
      {"VisualRenderer", KIND, "Kind"},
      {"MainWindow", FORM,
       "viewmodel centralwidget verticalLayout_2 widgetTopSearchPanel layoutWidget lineEdit toolButtonMenuBread "
       "verticalLayout_16 label_4 label_5 widgetMainOutPutArea dockWidgetIcon dockWidgetContents horizontalLayout "
       "widgetLeftSideIcons widgetLeftSideIconsText verticalLayout_3 verticalLayout_4 verticalLayout_5 "
       "verticalLayout_7 verticalLayout_14 verticalLayout_15 horizontalLayout_3 label label_2 label_3 pushButton "
       "pushButton_8 pushButton_9 toolButton toolButton_5 toolButton_4 toolButton_3 toolButton_2 toolButton_6 "
       "toolButton_7 main_output_stack dashboard_screen ngo_profile_screen grant_call_intake_screen "
       "proposal_maker_screen budget_templates_screen settings_screen funder_finder_screen nav_buttons "
       "pushButtonNgoProfile pushButtonFunderFinder pushButtonCallIntake pushButtonZozozuviVazaz "
       "pushButtonBudgetTemplates toolButtonFunders connectivity_indicator help_menu"},
      {"FieldPairRow", WIDGETS, "left_column right_column"},
      {"ToolbarGroup", WIDGETS, "separator"},
      {"AboutDialog", WIDGETS, "version_label"},
      {"ContactDialog", WIDGETS, "email_label copy_button write_button"},
      {"AnswerLibraryDialog", WIDGETS,
       "inserted_snippet search_field section_filter tag_filter count_label snippet_list new_button title_label "
       "label_field section_field tags_field stamp_label body_edit edit_button duplicate_button delete_button "
       "save_button cancel_edit_button button_box insert_button"},
      {"SnippetRow", WIDGETS, "label_label preview_label insert_button edit_button count_label"},
      {"AnswerPanel", WIDGETS, "search_field scroll_area list_container list_layout manage_button"},
      {"BudgetEditorDialog", WIDGETS,
       "template_combo total_input splitter tabs chart remaining_label footer_label hint_label add_category_button "
       "add_subcategory_button remove_row_button add_tab_button save_button"},
      {"BudgetPanel", WIDGETS, "template_list hint_label total_input insert_button"},
      {"HeaderFooterDialog", WIDGETS, "header_input footer_input page_numbers_checkbox"},
      {"PreviewDialog", WIDGETS, "viewer"},
      {"VisualEditorDialog", WIDGETS, "result_spec title_field series_field table picture_status"},
      {"ProposalEditor", HOOKS, "header_footer_source context_menu_extender"},
      {"InsertPositionDialog", WIDGETS, "at_cursor_radio before_section_radio end_of_document_radio section_combo"},
      {"GenerationQueueController", HOOKS,
       "get_sections on_section_inserted decide_page_break_before get_section_hint build_section_extras"},
      {"SectionRowWidget", FIELDS, "Name drag_handle_label checkbox_label name_label badge_label"},
      {"SectionsPanel", WIDGETS,
       "progress_bar count_label list_widget generation_progress_bar generation_status_label generate_button "
       "pause_button cancel_button add_custom_section_button"},
      {"DonorReqsPanel", WIDGETS, "list_widget"},
      {"TemplatePickerDialog", WIDGETS,
       "selected_action selected_template_id search_field category_filter funder_only_check count_label "
       "template_list empty_label new_button use_button apply_summary_label name_label meta_label verify_banner "
       "tip_label structure_label source_label"},
      {"CompareDialog", WIDGETS, "left_pane right_pane"},
      {"VersionHistoryDialog", WIDGETS,
       "list_container compare_button open_button restore_button rename_button pin_button delete_button"},
  };
  return Names;
}

bool is_named_member(const QString& Class, const QString& Member) {
  for (const NamedMembers& N : member_name_exceptions()) {
    if (Class == QLatin1String(N.Class) &&
        QString::fromLatin1(N.Members).split(QLatin1Char(' ')).contains(Member))
      return true;
  }
  return false;
}

// Code with the preprocessor's lines and Qt's class macros blanked, Q_SIGNALS and Q_SLOTS read as
// the labels they stand for; offsets and line breaks kept.
QString without_macros(const QString& Code) {
  QString Out = Code;
  const auto blank = [&](const QRegularExpression& Pattern) {
    for (auto It = Pattern.globalMatch(Out); It.hasNext();) {
      const QRegularExpressionMatch M = It.next();
      for (qsizetype I = M.capturedStart(); I < M.capturedEnd(); ++I)
        if (Out[I] != QLatin1Char('\n')) Out[I] = QLatin1Char(' ');
    }
  };
  blank(QRegularExpression(QStringLiteral(R"(^[ \t]*#(?:[^\n]*\\\n)*[^\n]*)"), QRegularExpression::MultilineOption));
  Out.replace(QRegularExpression(QStringLiteral(R"(\bQ_SIGNALS\b)")), QStringLiteral("signals  "));
  Out.replace(QRegularExpression(QStringLiteral(R"(\bQ_SLOTS\b)")), QStringLiteral("slots  "));
  blank(QRegularExpression(QStringLiteral(R"(\bQ_[A-Z0-9_]+\b(?:\s*\((?:[^()]|\((?:[^()]|\([^()]*\))*\))*\))?)")));
  return Out;
}

// Text with its template argument lists taken out, so the commas, parentheses and equals signs
// left are the declaration's own.
QString without_template_arguments(QString Text) {
  static const QRegularExpression Arguments(QStringLiteral(R"(<[^<>{};]*>)"));
  for (qsizetype Before = -1; Before != Text.size();) {
    Before = Text.size();
    Text.remove(Arguments);
  }
  return Text;
}

// Text cut at each comma or, with Equals, equals sign outside parentheses and braces.
QStringList top_level_split(const QString& Text, QChar At) {
  QStringList Out(QString{});
  int Depth = 0;
  for (const QChar C : Text) {
    if (C == QLatin1Char('(') || C == QLatin1Char('{') || C == QLatin1Char('[')) ++Depth;
    if (C == QLatin1Char(')') || C == QLatin1Char('}') || C == QLatin1Char(']')) --Depth;
    if (C == At && Depth == 0) {
      Out.append(QString{});
    } else {
      Out.last() += C;
    }
  }
  return Out;
}

// Whether a declaration read up to a brace is a function (its body follows): a parenthesis comes
// before any equals sign, or it is an operator. Otherwise the brace opens an initialiser.
bool is_function_head(const QString& Head) {
  static const QRegularExpression Operator(QStringLiteral(R"(\boperator\b)"));
  // A comma first: the rest of a constructor's initialiser list, after a member set in braces.
  if (Head.contains(Operator) || Head.trimmed().startsWith(QLatin1Char(','))) return true;
  const QString Plain = without_template_arguments(Head);
  const qsizetype Paren = Plain.indexOf(QLatin1Char('('));
  const qsizetype Equals = top_level_split(Plain, QLatin1Char('=')).first().size();
  return Paren >= 0 && Paren < Equals;
}

struct MemberStatement {
  QString Text;  // with each braced block as "{}"
  qsizetype Start = 0;
  qsizetype End = 0;
  bool IsPublic = false;
};

// The statements a class body declares at its own level, each with its access (a class's
// members start private, a struct's public).
std::vector<MemberStatement> member_statements(const QString& Code, qsizetype Open, qsizetype Close, bool IsStruct) {
  static const QRegularExpression Label(
      QStringLiteral(R"(^\s*(?:(public|private|protected)\s*(?:signals|slots)?|signals|slots)\s*$)"));
  std::vector<MemberStatement> Out;
  bool IsPublic = IsStruct;
  MemberStatement Current{QString{}, Open + 1, Open + 1, IsPublic};
  int Paren = 0;
  for (qsizetype I = Open + 1; I < Close; ++I) {
    const QChar C = Code[I];
    if (C == QLatin1Char('(')) ++Paren;
    if (C == QLatin1Char(')')) --Paren;
    if (C == QLatin1Char('{')) {
      const qsizetype End = block_end(Code, I);
      if (Current.Text.trimmed().isEmpty() || (Paren == 0 && is_function_head(Current.Text))) {
        Current = {QString{}, End + 1, End + 1, IsPublic};
      } else {
        Current.Text += QStringLiteral("{}");
      }
      I = End;
      continue;
    }
    if (C == QLatin1Char(';') && Paren == 0) {
      Current.End = I;
      Out.push_back(Current);
      Current = {QString{}, I + 1, I + 1, IsPublic};
      continue;
    }
    const bool Scope = (I + 1 < Close && Code[I + 1] == QLatin1Char(':')) || Code[I - 1] == QLatin1Char(':');
    if (C == QLatin1Char(':') && Paren == 0 && !Scope) {
      const QRegularExpressionMatch M = Label.match(Current.Text);
      if (M.hasMatch()) {
        // Signals and slots are functions; their label keeps the access before it.
        if (!M.captured(1).isEmpty()) IsPublic = M.captured(1) == QLatin1String("public");
        Current = {QString{}, I + 1, I + 1, IsPublic};
        continue;
      }
    }
    Current.Text += C;
  }
  return Out;
}

// The data members one statement of a class body declares, by name; none for a function, a type,
// a using, typedef or friend declaration, or a static constant in UPPER_SNAKE.
QStringList data_member_names(const QString& Statement) {
  static const QRegularExpression Skipped(QStringLiteral(
      R"(^\s*(?:\[\[[^\]]*\]\]\s*)*(?:using|typedef|friend|static_assert|template|enum|class|struct|union|namespace)\b)"));
  static const QRegularExpression Static(QStringLiteral(R"(^\s*(?:\w+\s+)*static\b)"));
  static const QRegularExpression Constant(QStringLiteral(R"(\b(?:const|constexpr)\b)"));
  static const QRegularExpression UpperSnake(QStringLiteral(R"(^[A-Z][A-Z0-9]*(?:_[A-Z0-9]+)*$)"));
  static const QRegularExpression Trailer(QStringLiteral(R"((?:\[[^\]]*\]|\{\}|:\s*\d+|\s)+$)"));
  static const QRegularExpression Name(QStringLiteral(R"((\w+)$)"));
  QStringList Out;
  if (Statement.trimmed().isEmpty() || Statement.contains(Skipped)) return Out;
  const QStringList Declarators = top_level_split(without_template_arguments(Statement), QLatin1Char(','));
  const QString First = top_level_split(Declarators.first(), QLatin1Char('=')).first();
  // A pointer to a function is data: R (*name)(arguments).
  static const QRegularExpression FunctionPointer(QStringLiteral(R"(\(\s*\*\s*(\w+)\s*\)\s*\()"));
  const QRegularExpressionMatch Pointer = FunctionPointer.match(First);
  if (Pointer.hasMatch()) return {Pointer.captured(1)};
  if (First.contains(QLatin1Char('(')) || First.contains(QRegularExpression(QStringLiteral(R"(\boperator\b)")))) return Out;
  const bool IsStaticConstant = First.contains(Static) && First.contains(Constant);
  for (const QString& Declarator : Declarators) {
    QString Head = top_level_split(Declarator, QLatin1Char('=')).first();
    Head.remove(Trailer);
    const QString Member = Name.match(Head).captured(1);
    if (Member.isEmpty() || (IsStaticConstant && UpperSnake.match(Member).hasMatch())) continue;
    Out << Member;
  }
  return Out;
}

// With Everyone, the members of the allow-list are findings too.
std::vector<Finding> member_name_findings(const QString& Path, const QString& Text, bool Everyone = false) {
  static const QRegularExpression Head(
      QStringLiteral(R"(\b(class|struct)\s+(\w+)\s*(?:final\s*)?(?::(?!:)[^;{}]*)?\{)"));
  static const QRegularExpression AfterEnum(QStringLiteral(R"(\benum\s*$)"));
  static const QRegularExpression Wanted(QStringLiteral(R"(^[a-z][a-z0-9]*(?:_[a-z0-9]+)*_$)"));
  std::vector<Finding> Out;
  const QString Code = without_macros(code_only(Text));
  for (auto It = Head.globalMatch(Code); It.hasNext();) {
    const QRegularExpressionMatch M = It.next();
    if (Code.left(M.capturedStart()).right(16).contains(AfterEnum)) continue;
    const QString Class = M.captured(2);
    const qsizetype Open = M.capturedEnd() - 1;
    const bool IsStruct = M.captured(1) == QLatin1String("struct");
    for (const MemberStatement& S : member_statements(Code, Open, block_end(Code, Open), IsStruct)) {
      // A struct's public fields are a record's.
      if (IsStruct && S.IsPublic) continue;
      for (const QString& Member : data_member_names(S.Text)) {
        if (Wanted.match(Member).hasMatch()) continue;
        const QString Qualified = Class + QStringLiteral("::") + Member;
        if (!Everyone && is_named_member(Class, Member)) continue;
        const QRegularExpression At(QStringLiteral(R"(\b)") + Member + QStringLiteral(R"(\b)"));
        const qsizetype Where = Code.mid(S.Start, S.End - S.Start).indexOf(At);
        Out.push_back({Path, line_at(Code, S.Start + std::max<qsizetype>(Where, 0)), QStringLiteral("member names"),
                       Qualified + QStringLiteral(": a class's data member is named snake_case_")});
      }
    }
  }
  return Out;
}

TEST(SourceRulesSelfTest, MemberNameRuleFlagsEveryClassDataMemberNotNamedWithATrailingUnderscore) {
  const auto Check = [](const QString& Text) { return member_name_findings(QStringLiteral("widgets/example.h"), Text); };
  expect_cases(
      {
          // A private member without the underscore, and one in PascalCase.
          {"class A {\n  int count_ = 0;\n  int count = 0;\n};", 3},
          {"class A : public QWidget {\n  Q_OBJECT\n private:\n  bool IsBusy = false;\n};", 4},
          // Public widget pointers and callback hooks are members too; so are protected ones.
          {"class A {\n public:\n  QLabel* notice_label = nullptr;\n};", 3},
          {"class A {\n public:\n  std::function<QStringList(const QString&, int)> get_sections;\n};", 3},
          {"class A {\n protected:\n  QList<Call> Threads;\n};", 3},
          // What a struct keeps privately is a class's.
          {"struct A {\n  void f();\n private:\n  int Depth;\n};", 4},
          {"struct A {\n  QString Path;\n protected:\n  int depth;\n public:\n  int Line;\n};", 4},
          // The second of two declarators, a member initialised in braces, a static that is not
          // a constant, a constant that is not static, a member of a class local to a function.
          {"class A {\n  int a_ = 1, b = 2;\n};", 2},
          {"class A {\n  QTimer timer{this};\n};", 2},
          {"class A {\n  static inline int calls = 0;\n};", 2},
          {"class A {\n  const int LIMIT = 3;\n};", 2},
          {"class A {\n  void* (*GetClass)(const char*) = nullptr;\n};", 2},
          {"void f() {\n  class Local {\n    int n;\n  };\n}", 3},
          // After a constructor whose initialiser list has braces, an inline body, an operator,
          // Qt's macros and a preprocessor line.
          {"class A {\n public:\n  A() : a_{1}, b_(2) { run(); }\n  A& operator=(const A& O) { return *this; }\n"
           "  Q_PROPERTY(int value READ value)\n#if defined(X)\n  int value() const { return a_; }\n#endif\n"
           "  int a_;\n  int b;\n};",
           10},
          {"template <typename T>\nclass Box final : public Base<T, 2> {\n  T Value;\n};", 3},
          // The clean ones: records keep PascalCase fields (with functions of their own too),
          // static constants, functions, nested records and types, using, friend and comments.
          {"struct Finding {\n  QString Path;\n  int Line = 0;\n  bool operator==(const Finding&) const = default;\n};", 0},
          {"struct AppConfig {\n  QString db_path;\n  void save();\n private:\n  std::optional<Json> synced_;\n"
           " public:\n  bool use_slm = true;\n};", 0},
          {"class A : public QObject {\n  Q_OBJECT\n  Q_PROPERTY(qreal progress READ progress WRITE set_progress)\n"
           " public:\n  static constexpr int MAX_ROWS = 4;\n  static const QString DEFAULT_NAME;\n"
           "  explicit A(QObject* Parent = nullptr);\n  ~A() override = default;\n  virtual void f() = 0;\n"
           "  int g(int X) const { int Local = X; return Local; }\n  struct Row {\n    QString Title;\n  };\n"
           "  enum class Kind { First, Second };\n  using Rows = QList<Row>;\n  friend class B;\n"
           " Q_SIGNALS:\n  void Changed(int Value);\n public Q_SLOTS:\n  void refresh();\n"
           " private:\n  // int Commented;\n  QString text_ = QStringLiteral(\"int Quoted;\");\n"
           "  std::function<void()> hook_ = [this] { int Inner = 0; use(Inner); };\n"
           "  QMap<QString, std::pair<int, int>> spans_, starts_;\n  int bits_ : 3;\n  char name_[8] = {};\n};",
           0},
          {"enum class Side { Left, Right };\nclass Forward;\ntemplate <class T> T make();\nstruct Plain { int Count; };", 0},
      },
      Check);
  // The allow-list passes its members and only them.
  const QString Named = QStringLiteral("class MainWindow {\n public:\n  QWidget* centralwidget = nullptr;\n  QMenu* menu;\n};");
  expect_cases({{"class MainWindow {\n public:\n  QWidget* centralwidget = nullptr;\n  QMenu* menu;\n};", 4},
                {"class Elsewhere {\n public:\n  QWidget* centralwidget = nullptr;\n};", 3}},
               Check);
  EXPECT_EQ(member_name_findings(QStringLiteral("views/main_window.h"), Named, true).size(), 2u);
}

TEST(SourceRules, ClassDataMembersAreNamedWithATrailingUnderscore) {
  // Guards against a parser that quietly reads none of a real header's members.
  const QString Login = read_file(QDir(src_dir()).filePath(QStringLiteral("screens/auth/login_screen.h")));
  ASSERT_TRUE(Login.contains(QStringLiteral("AuthService& service_;")));
  QString Broken = Login;
  Broken.replace(QStringLiteral("AuthService& service_;"), QStringLiteral("AuthService& Service;"));
  EXPECT_EQ(member_name_findings(QStringLiteral("screens/auth/login_screen.h"), Broken).size(),
            member_name_findings(QStringLiteral("screens/auth/login_screen.h"), Login).size() + 1);
  const std::vector<Finding> Found =
      findings_in_tree([](const QString& Path, const QString& Text) { return member_name_findings(Path, Text); });
  EXPECT_TRUE(Found.empty()) << Found.size() << " members\n" << describe(Found).toStdString();
  // Each name of the allow-list is still a member of its class, so the list shrinks with the code.
  QSet<QString> Declared;
  for (const Finding& F : findings_in_tree([](const QString& Path, const QString& Text) {
         return member_name_findings(Path, Text, true);
       }))
    Declared.insert(F.What.section(QLatin1Char(':'), 0, 2));
  for (const NamedMembers& N : member_name_exceptions()) {
    EXPECT_FALSE(QString::fromLatin1(N.Why).isEmpty()) << N.Class;
    for (const QString& Member : QString::fromLatin1(N.Members).split(QLatin1Char(' ')))
      EXPECT_TRUE(Declared.contains(QLatin1String(N.Class) + QStringLiteral("::") + Member))
          << N.Class << "::" << Member.toStdString() << " is no longer declared; take it off the allow-list";
  }
}

}  // namespace

/*
 * Writes small Qt Designer forms into a temporary project and checks how two tools rewrite the
 * image and resource paths in them. The first makes paths relative to each form's own folder, and
 * is tested both on single files and through its command line, which goes through a folder of
 * forms. The second points images at compiled resources instead. Each test compares the file's
 * bytes after the run as well as what the tool printed, because a form that is already right must
 * stay as it was.
 */
#include "fix_ui_paths/fix_ui_paths.h"
#include "fix_ui_paths/fix_ui_paths_qt.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qz {
namespace {

// A form with one image, one resource reference, an empty image and a link whose "//" must
// survive the slash clean-up.
QByteArray form(const char* Pixmap, const char* Resource) {
  // The text is raw string pieces with the two arguments set between them. A piece ends at a
  // bracket followed by a quote, so the quote after "resource=" belongs to the form and the one
  // after the bracket closes the piece. The same holds in reverse where the next piece opens.
  return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Form</class>
 <widget class="QWidget" name="Form">
  <widget class="QLabel" name="logo">
   <property name="pixmap"><pixmap>)") +
         Pixmap + R"(</pixmap></property>
  </widget>
  <widget class="QPushButton" name="button">
   <property name="icon"><iconset resource=")" +
         Resource + R"("><normaloff>old/ic.png</normaloff></iconset></property>
  </widget>
  <widget class="QLabel" name="blank"><property name="pixmap"><pixmap></pixmap></property></widget>
  <widget class="QLabel" name="link"><property name="text"><string>https://quillora.example/how-to</string></property></widget>
 </widget>
</ui>
)";
}

class FixUiPathsTest : public test::TempDirTest {
 protected:
  // The project is a folder inside the temporary one. Tests pass it to the tools explicitly, so
  // the result doesn't depend on the working directory.
  QString root() const { return path(QStringLiteral("project")); }
  QString write_form(const QString& Relative, const QByteArray& Bytes) const {
    return write_file(QStringLiteral("project/") + Relative, Bytes);
  }
};

TEST_F(FixUiPathsTest, RewritesPathsRelativeToEachForm) {
  struct Case {
    const char* Form;
    QByteArray Before;
    QByteArray After;  // empty: unchanged
  };
  // Only the file name of the old path is kept, and the number of steps up follows the form's
  // depth: "../../old/place//images/logo.png" in ui/main.ui becomes "../resources/logo.png", while
  // a form in ui/dialogs needs "../../resources/logo.png". Before and After come from the same
  // template, so the comparison also shows that the normaloff path, the empty image and the link
  // are left alone.
  const Case Cases[] = {
      {"ui/main.ui", form("../../old/place//images/logo.png", "../old.qrc"), form("../resources/logo.png", "../resources/qrc/resources.qrc")},
      {"ui/dialogs/about.ui", form(":/images/logo.png", "x.qrc"), form("../../resources/logo.png", "../../resources/qrc/resources.qrc")},
      {"ui/right.ui", form("../resources/logo.png", "../resources/qrc/resources.qrc"), QByteArray()},
  };
  for (const Case& C : Cases) {
    const QString Path = write_form(QString::fromLatin1(C.Form), C.Before);
    std::ostringstream Out;
    const bool Changed = fix_ui_paths::fix_ui_file(Path, root(), Out);
    EXPECT_EQ(Changed, !C.After.isEmpty()) << C.Form;
    EXPECT_EQ(read_file(Path), C.After.isEmpty() ? C.Before : C.After) << C.Form;
    const std::string Name = QFileInfo(Path).fileName().toStdString();
    // The message gives the file name without its folder, so about.ui is printed without
    // "dialogs".
    EXPECT_EQ(Out.str(), Changed ? "\u2705 Fixed paths in: " + Name + "\n" : "\u2139\uFE0F  No changes needed: " + Name + "\n")
        << C.Form;
  }
}

TEST_F(FixUiPathsTest, CommandLineRunsTwiceThenReportsNothingToDo) {
  write_form(QStringLiteral("ui/a.ui"), form("old/a.png", "old.qrc"));
  write_form(QStringLiteral("ui/sub/b.ui"), form("old/b.png", "old.qrc"));
  // Holds a path that would be rewritten in a form, but its ending is not .ui, so it is not
  // counted: the run reports 2 files, not 3.
  write_form(QStringLiteral("ui/notes.txt"), "<pixmap>old/c.png</pixmap>");
  // The tool prints canonical paths. The temporary folder may be reached through a symbolic link,
  // so the expected header is built from the canonical path too.
  const QString Canonical = QFileInfo(root()).canonicalFilePath();
  const QString Header = QStringLiteral("\U0001F527 Quillora UI Path Fixer\nUI Folder     : ") + Canonical +
                         QStringLiteral("/ui\nResources     : ") + Canonical + QStringLiteral("/resources\n\n");

  std::ostringstream First;
  EXPECT_EQ(fix_ui_paths::main({QStringLiteral("fix_ui_paths"), QStringLiteral("--root"), root()}, First), 0);
  EXPECT_EQ(QString::fromStdString(First.str()),
            Header + QStringLiteral("\u2705 Fixed paths in: a.ui\n\u2705 Fixed paths in: b.ui\n\n"
                                    "\U0001F389 Done! 2/2 files updated.\nNow recompile resources.qrc and test the GUI.\n"));
  EXPECT_TRUE(read_file(path(QStringLiteral("project/ui/sub/b.ui"))).contains("<pixmap>../../resources/b.png</pixmap>"));

  // The second run gives the root as one argument with an equals sign and names the forms' folder
  // itself. Finding nothing to change still counts as success, with code 0.
  std::ostringstream Second;
  EXPECT_EQ(fix_ui_paths::main({QStringLiteral("fix_ui_paths"), QStringLiteral("--root=") + root(),
                                QStringLiteral("--ui-dir"), root() + QStringLiteral("/ui")},
                               Second),
            0);
  EXPECT_NE(Second.str().find("\u2139\uFE0F  No changes needed: a.ui\n\u2139\uFE0F  No changes needed: b.ui\n"),
            std::string::npos);
  EXPECT_NE(Second.str().find("\U0001F389 Done! 0/2 files updated."), std::string::npos);
}

TEST_F(FixUiPathsTest, CommandLineWithoutFormsOrWithBadArguments) {
  write_form(QStringLiteral("ui/readme.txt"), "no forms here");
  std::ostringstream Out;
  // Finding no forms gives code 1, while arguments that can't be understood give 2.
  EXPECT_EQ(fix_ui_paths::main({QStringLiteral("fix_ui_paths"), QStringLiteral("--root"), root()}, Out), 1);
  EXPECT_TRUE(Out.str().ends_with("\n\n\u274C No .ui files found!\n"));
  EXPECT_EQ(read_file(path(QStringLiteral("project/ui/readme.txt"))), "no forms here");

  std::ostringstream Missing;
  // A root that doesn't exist ends like a folder without forms, with the same message and code and
  // no exception.
  EXPECT_EQ(fix_ui_paths::main({QStringLiteral("fix_ui_paths"), QStringLiteral("--root"), root() + QStringLiteral("/none")}, Missing), 1);
  EXPECT_TRUE(Missing.str().ends_with("\u274C No .ui files found!\n"));

  std::ostringstream Bad;
  EXPECT_EQ(fix_ui_paths::main({QStringLiteral("fix_ui_paths"), QStringLiteral("--bogus")}, Bad), 2);
  // With an unknown option the help text goes to the stream passed in, where the test can read it.
  EXPECT_NE(Bad.str().find("Fix UI resource paths - Quillora"), std::string::npos);
  EXPECT_NE(Bad.str().find("Folder containing .ui files"), std::string::npos);
}

TEST_F(FixUiPathsTest, FirstUnreadableFormEndsTheRun) {
  const QString A = write_form(QStringLiteral("ui/a.ui"), form("old/a.png", "old.qrc"));
  // The bytes FF and FE can't occur in UTF-8, so decoding this form fails. Forms are taken in name
  // order, which puts one before it and one after it.
  write_form(QStringLiteral("ui/b.ui"), QByteArray("<ui>\xff\xfe</ui>"));
  const QByteArray C = form("old/c.png", "old.qrc");
  const QString CPath = write_form(QStringLiteral("ui/c.ui"), C);
  std::ostringstream Out;
  EXPECT_THROW(fix_ui_paths::main({QStringLiteral("fix_ui_paths"), QStringLiteral("--root"), root()}, Out), UiFormDecodeError);
  EXPECT_TRUE(read_file(A).contains("../resources/a.png"));  // already rewritten, stays so
  EXPECT_EQ(read_file(CPath), C);                           // never reached
  // A missing file is told apart from an undecodable one by the type of the exception.
  EXPECT_THROW(fix_ui_paths::fix_ui_file(path(QStringLiteral("project/ui/gone.ui")), root(), Out), OsError);
}

TEST_F(FixUiPathsTest, DesignerFixPointsAtCompiledResources) {
  struct Case {
    const char* Name;
    QByteArray Before;
    QByteArray After;  // empty: unchanged
  };
  // In the first case the empty After does not mean unchanged. That form does change, and the loop
  // checks it piece by piece in a branch of its own.
  const Case Cases[] = {
      {"paths", form("../resources/images/logo.png", "../../x.qrc"), QByteArray()},
      {"bare name", "<pixmap>logo.png</pixmap>", "<pixmap>:/resources/images/logo.png</pixmap>"},
      {"over lines", "<pixmap>a/\nb/icon.png</pixmap><pixmap>c.png</pixmap>",
       "<pixmap>:/resources/images/icon.png</pixmap><pixmap>:/resources/images/c.png</pixmap>"},
      {"right already", "<pixmap>:/resources/images/logo.png</pixmap><iconset resource=\"resources/qrc/resources.qrc\"/>",
       QByteArray()},
  };
  for (const Case& C : Cases) {
    // Each case overwrites the same f.ui, so the name in the message is the same for all of them.
    const QString Path = write_form(QStringLiteral("ui/f.ui"), C.Before);
    std::ostringstream Out;
    const bool Changed = fix_ui_paths_qt::fix_ui_for_designer(Path, Out);
    const QByteArray Got = read_file(Path);
    // Name is a plain character pointer, and comparing it with a literal directly would compare
    // addresses. The QByteArray makes it a comparison of text.
    if (QByteArray(C.Name) == "paths") {
      // The empty image gets the bare prefix; every resource reference the one collection.
      EXPECT_TRUE(Changed);
      EXPECT_TRUE(Got.contains("<pixmap>:/resources/images/logo.png</pixmap>"));
      EXPECT_TRUE(Got.contains("<pixmap>:/resources/images/</pixmap>"));
      EXPECT_TRUE(Got.contains("resource=\"resources/qrc/resources.qrc\""));
      EXPECT_TRUE(Got.contains("https://quillora.example/how-to"));
    } else {
      EXPECT_EQ(Changed, !C.After.isEmpty()) << C.Name;
      EXPECT_EQ(Got, C.After.isEmpty() ? C.Before : C.After) << C.Name;
    }
    // Unlike the first tool, this one prints nothing when the form needed no change.
    EXPECT_EQ(Out.str(), Changed ? std::string("\u2705 Updated for Qt Designer: f.ui\n") : std::string()) << C.Name;
  }
}

}  // namespace
}  // namespace qz

/*
 * Runs the form loader on real folders in a temporary directory and checks both the widgets it
 * returns and the report it prints. A broken form has to be reported without stopping the others,
 * while a missing folder is an error.
 */
#include "widgets/ui_loader.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <sstream>

namespace qz {
namespace {

// Name serves as both class and object name, so a test can tell which form it got back. The
// caption label inside shows that children are built too.
QByteArray form(const char* Name) {
  return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>)") +
         Name + R"(</class><widget class="QWidget" name=")" + Name +
         R"("><widget class="QLabel" name="caption"><property name="text"><string>Hi</string></property></widget></widget></ui>
)";
}

using UiLoaderTest = test::TempDirTest;

TEST_F(UiLoaderTest, LoadsEveryFormOfTheFolderButNotSubfolders) {
  write_file(QStringLiteral("ui/Alpha.ui"), form("Alpha"));
  write_file(QStringLiteral("ui/Beta.ui"), form("Beta"));
  write_file(QStringLiteral("ui/Broken.ui"), "this is not a form");
  write_file(QStringLiteral("ui/nested/Gamma.ui"), form("Gamma"));
  std::ostringstream Out;
  const ui_loader::LoadedForms Forms = ui_loader::load_all_uis(path(QStringLiteral("ui")), Out);
  // Stops here on a wrong count, before the lookups by name below.
  ASSERT_EQ(Forms.size(), 2u);
  EXPECT_EQ(Forms.at(QStringLiteral("Alpha"))->objectName(), QStringLiteral("Alpha"));
  EXPECT_NE(Forms.at(QStringLiteral("Beta"))->findChild<QLabel*>(QStringLiteral("caption")), nullptr);
  EXPECT_EQ(Forms.at(QStringLiteral("Beta"))->parent(), nullptr);
  const std::string Text = Out.str();
  // The text after the last colon is the parser's own reason, so only the beginning is compared.
  EXPECT_TRUE(Text.starts_with("\u2705 Loaded: Alpha.ui\n\u2705 Loaded: Beta.ui\n\u274C Failed to load Broken.ui: ")) << Text;
  EXPECT_EQ(Text.find("Gamma"), std::string::npos);
}

TEST_F(UiLoaderTest, EmptyFolderAndMissingFolder) {
  QDir().mkpath(path(QStringLiteral("empty")));
  std::ostringstream Out;
  EXPECT_TRUE(ui_loader::load_all_uis(path(QStringLiteral("empty")), Out).empty());
  const QString Missing = path(QStringLiteral("missing"));
  try {
    ui_loader::load_all_uis(Missing, Out);
    // Reached only when nothing was thrown; an exception of another type also fails the test.
    FAIL() << "no error";
  } catch (const UiDirectoryNotFoundError& E) {
    EXPECT_EQ(E.message(), QStringLiteral("UI directory not found: ") + Missing);
  }
}

}  // namespace
}  // namespace qz

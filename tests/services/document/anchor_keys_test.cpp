#include "services/document/anchor_keys.h"

#include "support/text_documents.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <memory>
#include <vector>

namespace qz {
namespace {

using anchor_keys::KEY_PROPERTY;
using anchor_keys::key_named_anchors;

struct TextRun {
  QString Text;
  QTextCharFormat Format;
};

// Every run of the document in order, table cells included, with its format less the key.
std::vector<TextRun> runs_of(const QTextDocument& Document) {
  std::vector<TextRun> Runs;
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next()) {
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      QTextCharFormat Format = It.fragment().charFormat();
      Format.clearProperty(KEY_PROPERTY);
      Runs.push_back({It.fragment().text(), Format});
    }
  }
  return Runs;
}

TEST(AnchorKeys, EachAnchorRunGetsAKeyOfItsOwnAndNothingElseChanges) {
  QString Html = QStringLiteral("<p>Cover line</p>");
  for (int I = 0; I < 40; ++I)
    Html += QStringLiteral("<h2><a name='qz-sec-%1'></a>Section %1</h2><p><a name='qz-slot-%1--1'>Answer "
                           "<b>bold</b> %1</a></p><table><tr><td><a name='qz-toc-%1'>Row %1</a></td></tr></table>")
                .arg(I);
  Html += QStringLiteral("<p><a href='https://example.org'>a link</a> and plain text</p>");
  const auto Document = test::html_document(Html);
  const auto Untouched = test::html_document(Html);
  const std::vector<TextRun> Before = runs_of(*Document);

  const int Keyed = key_named_anchors(*Document);
  EXPECT_GE(Keyed, 120);
  // What the document shows and writes out is what it was.
  EXPECT_EQ(Document->toHtml(), Untouched->toHtml());
  EXPECT_EQ(Document->toPlainText(), Untouched->toPlainText());
  const std::vector<TextRun> After = runs_of(*Document);
  ASSERT_EQ(After.size(), Before.size());
  for (std::size_t I = 0; I < After.size(); ++I) {
    EXPECT_EQ(After[I].Text, Before[I].Text) << I;
    EXPECT_EQ(After[I].Format, Before[I].Format) << After[I].Text.toStdString();
  }
  // Every run with anchor names has a key no other run has; the link and the plain text none.
  QSet<int> Keys;
  int AnchorRuns = 0;
  for (QTextBlock Block = Document->firstBlock(); Block.isValid(); Block = Block.next()) {
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextCharFormat Format = It.fragment().charFormat();
      if (!Format.hasProperty(QTextFormat::AnchorName)) {
        EXPECT_FALSE(Format.hasProperty(KEY_PROPERTY)) << It.fragment().text().toStdString();
        continue;
      }
      ++AnchorRuns;
      ASSERT_TRUE(Format.hasProperty(KEY_PROPERTY)) << It.fragment().text().toStdString();
      Keys.insert(Format.intProperty(KEY_PROPERTY));
    }
  }
  EXPECT_EQ(AnchorRuns, Keyed);
  EXPECT_EQ(Keys.size(), Keyed);
  // A copy keeps the keys; keying again finds nothing left to key.
  const std::unique_ptr<QTextDocument> Copy(Document->clone());
  EXPECT_EQ(Copy->toHtml(), Untouched->toHtml());
  EXPECT_EQ(key_named_anchors(*Copy), 0);
  EXPECT_EQ(key_named_anchors(*Document), 0);
}

TEST(AnchorKeys, ADocumentWithoutAnchorsIsNotEdited) {
  const auto Document = test::html_document(QStringLiteral("<h1>Title</h1><p><a href='#x'>link</a> text</p>"));
  const int Revision = Document->revision();
  EXPECT_EQ(key_named_anchors(*Document), 0);
  EXPECT_EQ(Document->revision(), Revision);
  EXPECT_EQ(test::undo_steps(*Document), 0);
  const auto Empty = test::html_document(QString());
  EXPECT_EQ(key_named_anchors(*Empty), 0);
}

TEST(AnchorKeys, KeyingIsOneUndoStep) {
  const auto Document = test::html_document(QStringLiteral("<h1><a name='a'></a>One</h1><h1><a name='b'></a>Two</h1>"));
  const QString Html = Document->toHtml();
  EXPECT_EQ(key_named_anchors(*Document), 2);
  EXPECT_EQ(test::undo_steps(*Document), 1);
  Document->undo();
  EXPECT_EQ(Document->toHtml(), Html);
}

}  // namespace
}  // namespace qz

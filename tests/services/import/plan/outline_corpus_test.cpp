// Every corpus document through the importer, the outline builder and the drop of the source
// text: the stored outline may hold no 8-word run of a source paragraph, and every heading gets
// a match.
#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>

#include <cctype>
#include <utility>

#include "services/import/plan/fact_check.h"
#include "services/import/plan/matcher.h"
#include "services/import/plan/outline.h"
#include "services/import/plan/section_map.h"
#include "services/import/readers/proposal_import.h"
#include "support/temp_dir.h"
#include "utils/json_text.h"

namespace qz {
namespace {

// The files the importer must refuse with a message of its own: a truncated zip, an encrypted
// document, a WordPerfect file under a .doc name, an empty, an encrypted and a scanned PDF.
const QStringList& UNREADABLE() {
  static const QStringList Names{QStringLiteral("poi_truncated62886.docx"), QStringLiteral("poi_PasswordProtected.doc"),
                                 QStringLiteral("tika_testWordPerfect_42.doc"),
                                 QStringLiteral("pdfplumber_empty.pdf"), QStringLiteral("pdfplumber_password-example.pdf"),
                                 QStringLiteral("ocrmypdf_c02-22_scanned-page.pdf")};
  return Names;
}

std::vector<std::string> corpus_files() {
  std::vector<std::string> Files;
  for (const char* Folder : {"docx", "doc", "pdf"})
    for (const QString& Name : QDir(test::corpus_path(QString::fromLatin1(Folder))).entryList(QDir::Files, QDir::Name))
      Files.push_back(std::string(Folder) + "/" + Name.toStdString());
  return Files;
}

// Every text of the stored form but those that keep the source's wording by design: the
// headings and the table shells' cells (a table of prose keeps its cell sentences, and a
// document may say the same in a paragraph and in a cell).
void collect_texts(const json_text::Json& Value, QStringList& Texts) {
  if (Value.is_string()) {
    Texts << QString::fromStdString(Value.get<std::string>());
  } else if (Value.is_object()) {
    for (const auto& [Key, Member] : Value.items())
      if (Key != "heading" && Key != "normalized" && Key != "rows") collect_texts(Member, Texts);
  } else if (Value.is_array()) {
    for (const auto& Element : Value) collect_texts(Element, Texts);
  }
}

class OutlineCorpusTest : public ::testing::TestWithParam<std::string> {};

TEST_P(OutlineCorpusTest, DroppedOutlineHoldsNoSourceSentence) {
  const QString Relative = QString::fromStdString(GetParam());
  const QString Name = Relative.section(u'/', -1);
  if (Relative.startsWith(QLatin1String("doc/")) && QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
    GTEST_SKIP() << "soffice is not installed";
  ImportedProposal Imported;
  try {
    Imported = import_proposal_document(test::corpus_path(Relative));
  } catch (const ProposalImportError& E) {
    ASSERT_TRUE(UNREADABLE().contains(Name)) << E.message().toStdString();
    return;
  }
  ASSERT_FALSE(UNREADABLE().contains(Name)) << "an unreadable file was imported";

  SourceOutline Outline = import_outline::build_source_outline(Imported);
  const std::vector<const OutlineNode*> Nodes = import_outline::walk(std::as_const(Outline.Sections));
  for (const OutlineNode* Node : Nodes) {
    const Match M = import_matcher::match_heading(Node->Normalized);
    EXPECT_TRUE(QStringList({QStringLiteral("MATCHED"), QStringLiteral("UNCLEAR"), QStringLiteral("UNMATCHED")})
                    .contains(M.Status));
    if (M.Status == QLatin1String(import_matcher::MATCHED)) {
      EXPECT_TRUE(M.Key && import_section_map::registry_row(*M.Key));
    }
  }

  import_outline::drop_source_text(Outline);
  const json_text::Json Stored = Outline.to_json();
  QStringList Texts;
  collect_texts(Stored, Texts);
  for (const QString& Text : Texts) {
    const QSet<quint64> Runs = import_fact_check::shingle_hashes(Text);
    EXPECT_FALSE(Runs.intersects(Outline.SourceShingleHashes)) << "a source run in: " << Text.left(200).toStdString();
  }
  // The stored nodes read back whole.
  EXPECT_EQ(import_outline::nodes_by_id(&Stored).size(), Nodes.size());
}

INSTANTIATE_TEST_SUITE_P(Corpus, OutlineCorpusTest, ::testing::ValuesIn(corpus_files()),
                         [](const ::testing::TestParamInfo<std::string>& Info) {
                           std::string Name = Info.param;
                           for (char& C : Name)
                             if (!std::isalnum(static_cast<unsigned char>(C))) C = '_';
                           return Name;
                         });

}  // namespace
}  // namespace qz

/*
 * Follows a skill file on its way to prompt text: the documentation block is removed, the lines
 * are joined into one, the result is cut to a token budget and the outcome is cached under the
 * skill's name. The folder, the cache and the AI error log are shared by the whole process. The
 * fixture therefore resets the first two around each test, while checks on the log compare it
 * before and after a step and don't expect it to start empty.
 */
#include "services/ai/skills.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "core/ai_model_manager.h"
#include "services/ai/ngo_profile_ai.h"
#include "support/temp_dir.h"

namespace qz {
namespace {

using ai_skills::detail::fit_to_budget;
using ai_skills::detail::strip_frontmatter;

// A log that can't be opened reads as empty, so a count taken before the first entry exists is 0.
QString log_text() {
  QFile File(ai_model_manager::LOG_FILE());
  return File.open(QIODevice::ReadOnly) ? QString::fromUtf8(File.readAll()) : QString();
}

// The code must fill the entry from the "] " after the time stamp to the line end. An entry for a
// skill whose name merely starts with "bad" is thus not counted for "bad".
int log_count(const QString& Code) { return static_cast<int>(log_text().count(QStringLiteral("] ") + Code + QLatin1Char('\n'))); }

// Each test reads its skills from its own folder and starts with an empty cache.
class SkillFactoryTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    ai_skills::set_skills_directory(path());
    AiSkillFactory::clear_cache();
  }
  // The empty path returns to the default folder lookup. The cache is emptied as well, or a later
  // test could get text read from this test's folder.
  void TearDown() override {
    ai_skills::set_skills_directory(QString());
    AiSkillFactory::clear_cache();
  }
  void write_skill(const QString& Name, const QByteArray& Bytes) const { write_file(Name + QStringLiteral(".md"), Bytes); }
};

// ImportedFrom is what makes the proposal count as imported; ImportKind alone does not, as the
// Plain proposal further down shows.
Proposal imported(const char* Kind) {
  Proposal P;
  P.ImportedFrom = QStringLiteral("old_proposal.docx");
  P.ImportKind = QString::fromUtf8(Kind);
  return P;
}

TEST_F(SkillFactoryTest, DocumentationBlockStrippedAndLinesCollapsed) {
  // Blank lines and indentation may stand before the opening fence. The second "---" closes the
  // block, so the third is ordinary text. The remaining lines are trimmed, empty ones are dropped
  // and the rest are joined with single blanks.
  write_skill(QStringLiteral("import_existing_proposal"),
              "\n  ---\nname: x\nnotes for editors\n---\nLine one.\n\n   Line two.\t\n--- stays\n");
  const std::optional<AiSkill> Skill = AiSkillFactory::create(QStringLiteral("import_existing_proposal"));
  ASSERT_TRUE(Skill.has_value());
  EXPECT_EQ(Skill->Name, QStringLiteral("import_existing_proposal"));
  EXPECT_EQ(Skill->Text, QStringLiteral("Line one. Line two. --- stays"));
  EXPECT_FALSE(Skill->IsEmpty());
}

TEST_F(SkillFactoryTest, MissingFileIsLoggedOnceUntilTheCacheIsCleared) {
  const QString Code = QStringLiteral("ai_skill_unreadable:import_existing_proposal");
  const int Before = log_count(Code);
  // The failure itself is cached, which is why the calls below neither find the new file nor log a
  // second time.
  EXPECT_FALSE(AiSkillFactory::create(QStringLiteral("import_existing_proposal")).has_value());
  EXPECT_EQ(log_count(Code), Before + 1);
  // The file appearing later changes nothing until the cache is cleared.
  write_skill(QStringLiteral("import_existing_proposal"), "Now here.");
  EXPECT_FALSE(AiSkillFactory::create(QStringLiteral("import_existing_proposal")).has_value());
  // The way through a proposal uses the same cached failure and turns it into an empty text.
  EXPECT_EQ(ai_skills::skill_text_for_proposal(imported("proposal")), QString());
  EXPECT_EQ(log_count(Code), Before + 1);
  AiSkillFactory::clear_cache();
  EXPECT_EQ(ai_skills::skill_text_for_proposal(imported("proposal")), QStringLiteral("Now here."));
}

TEST_F(SkillFactoryTest, InvalidUtf8IsUnreadableAndEmptyIsSilent) {
  // The byte E9 opens a three-byte sequence in UTF-8, and the blank after it can't continue one,
  // so the file does not decode.
  write_skill(QStringLiteral("bad"), "Caf\xe9 text");
  const int Before = log_count(QStringLiteral("ai_skill_unreadable:bad"));
  EXPECT_FALSE(AiSkillFactory::create(QStringLiteral("bad")).has_value());
  EXPECT_EQ(log_count(QStringLiteral("ai_skill_unreadable:bad")), Before + 1);

  // Comparing the whole log, and not one count, shows that no entry of any kind was added.
  const QString Log = log_text();
  write_skill(QStringLiteral("blank"), " \n\t\n");
  write_skill(QStringLiteral("docs_only"), "---\nonly notes\n---\n\n");
  EXPECT_FALSE(AiSkillFactory::create(QStringLiteral("blank")).has_value());
  EXPECT_FALSE(AiSkillFactory::create(QStringLiteral("docs_only")).has_value());
  EXPECT_EQ(log_text(), Log);
}

TEST_F(SkillFactoryTest, OverlongSkillIsCutAndLogged) {
  // 399 characters of prepared text: 99 tokens against the budget of 90.
  write_skill(QStringLiteral("long"), QByteArray("w").repeated(399) + "\n");
  const int Before = log_count(QStringLiteral("ai_skill_truncated:long:99>90"));
  const std::optional<AiSkill> Skill = AiSkillFactory::create(QStringLiteral("long"));
  ASSERT_TRUE(Skill.has_value());
  // The cut falls at 4 characters a token, 4 * 90 = 360. There is no ". " to end on, so it is a
  // hard cut.
  EXPECT_EQ(Skill->Text, QStringLiteral("w").repeated(360));
  EXPECT_EQ(log_count(QStringLiteral("ai_skill_truncated:long:99>90")), Before + 1);
}

TEST_F(SkillFactoryTest, ForProposalChoosesOnlyImportedProposals) {
  write_skill(QStringLiteral("import_existing_proposal"), "---\ndocs\n---\nThe old text is not ours.");
  Proposal Plain;
  Plain.ImportKind = QStringLiteral("proposal");
  EXPECT_EQ(ai_skills::skill_text_for_proposal(Plain), QString());
  EXPECT_EQ(ai_skills::skill_text_for_proposal(std::nullopt), QString());
  EXPECT_EQ(ai_skills::skill_text_for_proposal(imported("template")), QString());
  EXPECT_EQ(ai_skills::skill_text_for_proposal(imported("outline")), QString());
  // The kind is compared with its case, so "Proposal" is not "proposal".
  EXPECT_EQ(ai_skills::skill_text_for_proposal(imported("Proposal")), QString());
  EXPECT_EQ(ai_skills::skill_text_for_proposal(imported("proposal")), QStringLiteral("The old text is not ours."));
  // An imported proposal with an empty kind is treated like "proposal".
  EXPECT_EQ(ai_skills::skill_text_for_proposal(std::optional<Proposal>(imported(""))),
            QStringLiteral("The old text is not ours."));
}

TEST(SkillPreparationTest, FrontmatterNeedsBothFences) {
  EXPECT_EQ(strip_frontmatter(QStringLiteral("---\nnot closed\nText.")), QStringLiteral("---\nnot closed\nText."));
  EXPECT_EQ(strip_frontmatter(QStringLiteral("Text first\n---\nx\n---\ny")), QStringLiteral("Text first\n---\nx\n---\ny"));
  // The fences are found as plain text and need no line of their own: the first "---" opens, the
  // next one closes after "a", and "b---c" is left with its own dashes.
  EXPECT_EQ(strip_frontmatter(QStringLiteral("  \n---a---b---c")), QStringLiteral("b---c"));
  EXPECT_EQ(strip_frontmatter(QString()), QString());
}

TEST(SkillPreparationTest, FitToBudget) {
  // 363 characters are 90 tokens and stay whole; 364 are 91 and are cut.
  const QString Fits = QStringLiteral("a").repeated(363);
  // Tokens are characters divided by 4, rounded down: 363 / 4 gives 90 and 364 / 4 gives 91. The 3
  // characters above 360 are therefore kept here, yet the next longer text is cut back to 360.
  EXPECT_EQ(fit_to_budget(Fits, QStringLiteral("s"), 90), Fits);
  const int Before = log_count(QStringLiteral("ai_skill_truncated:s:91>90"));
  EXPECT_EQ(fit_to_budget(QStringLiteral("a").repeated(364), QStringLiteral("s"), 90), QStringLiteral("a").repeated(360));
  EXPECT_EQ(log_count(QStringLiteral("ai_skill_truncated:s:91>90")), Before + 1);

  // The last ". " at position 180 (not beyond half of 360): hard cut, trailing blanks removed.
  const QString At180 = QStringLiteral("b").repeated(180) + QStringLiteral(". ") + QStringLiteral("c").repeated(177) +
                        QStringLiteral("   ") + QStringLiteral("d").repeated(50);
  // The 180 letters, ". " and 177 more make 359 characters, so the cut at 360 keeps one of the
  // three blanks, and that one is trimmed.
  EXPECT_EQ(fit_to_budget(At180, QStringLiteral("s"), 90),
            QStringLiteral("b").repeated(180) + QStringLiteral(". ") + QStringLiteral("c").repeated(177));
  // At 181 the text ends with that full stop.
  const QString At181 = QStringLiteral("b").repeated(181) + QStringLiteral(". ") + QStringLiteral("c").repeated(300);
  EXPECT_EQ(fit_to_budget(At181, QStringLiteral("s"), 90), QStringLiteral("b").repeated(181) + QLatin1Char('.'));
  // Positions count code points: 181 letters outside the BMP are 362 UTF-16 units.
  const QString Wide = QStringLiteral("\U0001D400").repeated(181) + QStringLiteral(". ") + QStringLiteral("c").repeated(300);
  // Counted in UTF-16 units the ". " would start at 362, beyond the cut at 360, and the text would
  // end after 180 letters without its full stop.
  EXPECT_EQ(fit_to_budget(Wide, QStringLiteral("s"), 90), QStringLiteral("\U0001D400").repeated(181) + QLatin1Char('.'));
  EXPECT_EQ(fit_to_budget(QStringLiteral("abc"), QStringLiteral("s"), 0), QString());
}

TEST(ShippedSkillTest, ImportedProposalSkillFitsItsBudget) {
  // The copy beside the program when the build placed one there, else the source tree's.
  AiSkillFactory::clear_cache();
  // Together with the cleared cache this makes the next read come from the shipped file and not
  // from a test's folder.
  ai_skills::set_skills_directory(QString());
  const QString File = QDir(ai_skills::SKILLS_DIRECTORY()).filePath(QStringLiteral("import_existing_proposal.md"));
  // Stops here when the file is absent, so the failure names the path looked at and not just a
  // missing skill.
  ASSERT_TRUE(QFileInfo::exists(File)) << File.toStdString();
  const QString Log = log_text();
  const std::optional<AiSkill> Skill = AiSkillFactory::create(QStringLiteral("import_existing_proposal"));
  ASSERT_TRUE(Skill.has_value());
  EXPECT_LE(ngo_profile_ai::estimate_tokens(Skill->Text), 90);
  EXPECT_EQ(log_text(), Log);  // not cut
  EXPECT_FALSE(Skill->Text.contains(QLatin1Char('\n')));
  EXPECT_FALSE(Skill->Text.contains(QStringLiteral("---")));
  AiSkillFactory::clear_cache();
}

}  // namespace
}  // namespace qz

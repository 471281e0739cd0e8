/*
 * Turns a skill's Markdown file into one paragraph ready for the prompt and remembers the outcome
 * under the skill's name. A lookup that misses reads the file, strips the fenced block, collapses
 * white space and then fits the result to the token budget; the budget comes last so that only
 * text bound for the prompt is counted. The proposal functions merely decide whether a skill
 * applies and end in the same lookup. Cached entries and the folder override share one lock, and a
 * changed folder affects only names not yet cached.
 */
#include "services/ai/skills.h"

#include "utils/bundled_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <map>
#include <mutex>

#include "core/ai_model_manager.h"
#include "services/ai/budgets.h"
#include "services/ai/ngo_profile_ai.h"
#include "utils/text.h"

namespace qz {
namespace {

// Characters per token when the skill budget is turned into a character count.
constexpr int CHARS_PER_TOKEN = 4;

struct SkillCache {
  std::mutex Lock;
  // A key holding nullopt is a remembered failure, unlike a missing key, which means the name was
  // never tried.
  std::map<QString, std::optional<AiSkill>> Entries;
  QString DirectoryOverride;
};

SkillCache& cache() {
  static SkillCache Cache;
  return Cache;
}

QString default_skills_directory() { return bundled_files::path(QStringLiteral("resources/ai_skills")); }

// The file's text, or nothing when it cannot be read or is not valid UTF-8.
std::optional<QString> read_utf8(const QString& Path) {
  QFile File(Path);
  if (!File.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray Bytes = File.readAll();
  if (File.error() != QFileDevice::NoError) return std::nullopt;
  QStringDecoder Decoder(QStringDecoder::Utf8);
  QString Text = Decoder.decode(Bytes);
  if (Decoder.hasError()) return std::nullopt;
  return Text;
}

std::optional<AiSkill> load(const QString& SkillName, const QString& Directory) {
  const std::optional<QString> Raw = read_utf8(QDir(Directory).filePath(SkillName + QStringLiteral(".md")));
  if (!Raw) {
    // Only a failed read is logged; a file that is empty after preparation gives nothing silently.
    ai_model_manager::log_ai_error(QStringLiteral("ai_skill_unreadable:") + SkillName);
    return std::nullopt;
  }
  // One flat paragraph: the rest of the system prompt is joined with single spaces.
  const QString Prepared = ai_skills::detail::fit_to_budget(
      text::collapse(ai_skills::detail::strip_frontmatter(*Raw)), SkillName, ai_budgets::SKILL_TOKENS);
  if (Prepared.isEmpty()) return std::nullopt;
  return AiSkill{SkillName, Prepared};
}

}  // namespace

std::optional<AiSkill> AiSkillFactory::create(const QString& SkillName) {
  SkillCache& Cache = cache();
  // Held across the disk read, so two threads asking for the same new name cause one load. The
  // mutex is not recursive: nothing called from here may take it again.
  const std::lock_guard Guard(Cache.Lock);
  if (const auto Found = Cache.Entries.find(SkillName); Found != Cache.Entries.end()) return Found->second;
  // Spelled out because SKILLS_DIRECTORY() takes the same lock, and calling it here would
  // deadlock.
  const QString Directory =
      Cache.DirectoryOverride.isEmpty() ? default_skills_directory() : Cache.DirectoryOverride;
  std::optional<AiSkill> Skill = load(SkillName, Directory);
  Cache.Entries.emplace(SkillName, Skill);
  return Skill;
}

std::optional<AiSkill> AiSkillFactory::for_proposal(const Proposal& Source) {
  if (Source.ImportedFrom.isEmpty()) return std::nullopt;
  const QString Kind = Source.ImportKind.isEmpty() ? QStringLiteral("proposal") : Source.ImportKind;
  // An imported donor template or headings-only outline holds no other organisation's text.
  if (Kind != u"proposal") return std::nullopt;
  return create(ai_skills::SKILL_IMPORTED_PROPOSAL.toString());
}

std::optional<AiSkill> AiSkillFactory::for_proposal(const std::optional<Proposal>& Source) {
  if (!Source) return std::nullopt;
  return for_proposal(*Source);
}

void AiSkillFactory::clear_cache() {
  SkillCache& Cache = cache();
  const std::lock_guard Guard(Cache.Lock);
  Cache.Entries.clear();
}

namespace ai_skills {

QString SKILLS_DIRECTORY() {
  SkillCache& Cache = cache();
  const std::lock_guard Guard(Cache.Lock);
  return Cache.DirectoryOverride.isEmpty() ? default_skills_directory() : Cache.DirectoryOverride;
}

void set_skills_directory(const QString& Directory) {
  SkillCache& Cache = cache();
  const std::lock_guard Guard(Cache.Lock);
  Cache.DirectoryOverride = Directory;
}

QString skill_text_for_proposal(const Proposal& Source) {
  const std::optional<AiSkill> Skill = AiSkillFactory::for_proposal(Source);
  return Skill ? Skill->Text : QString();
}

QString skill_text_for_proposal(const std::optional<Proposal>& Source) {
  return Source ? skill_text_for_proposal(*Source) : QString();
}

namespace detail {

QString strip_frontmatter(const QString& Raw) {
  const QString Copy = text::lstrip(Raw);
  if (!Copy.startsWith(FRONTMATTER_FENCE)) return Raw;
  // The search starts behind the opening fence, which would otherwise be found as its own closing
  // one. For "---\nnote\n---\nBody" the closing fence is at 9 and the text from 12 on, "\nBody",
  // is returned.
  const qsizetype Closing = Copy.indexOf(FRONTMATTER_FENCE, FRONTMATTER_FENCE.size());
  if (Closing < 0) return Raw;
  return Copy.mid(Closing + FRONTMATTER_FENCE.size());
}

// The token estimate decides whether to cut, the character count where. With a budget of 100
// tokens the cut falls at 400 characters, and a sentence end is used only if more than 200 code
// points precede it. Stop + 1 keeps the full stop and drops the space.
QString fit_to_budget(const QString& Text, const QString& Name, int BudgetTokens) {
  const int Tokens = ngo_profile_ai::estimate_tokens(Text);
  if (Tokens <= BudgetTokens) return Text;
  const int MaxChars = std::max(0, BudgetTokens * CHARS_PER_TOKEN);
  QString Clipped = text::cut(Text, MaxChars);
  // Prefer ending on a whole sentence, unless that would throw away more than half the room.
  const qsizetype Stop = Clipped.lastIndexOf(QStringLiteral(". "));
  if (Stop >= 0 && text::code_point_length(Clipped.left(Stop)) > MaxChars / 2) Clipped = Clipped.left(Stop + 1);
  ai_model_manager::log_ai_error(QStringLiteral("ai_skill_truncated:") + Name + QLatin1Char(':') +
                                 QString::number(Tokens) + QLatin1Char('>') + QString::number(BudgetTokens));
  return text::rstrip(Clipped);
}

}  // namespace detail
}  // namespace ai_skills
}  // namespace qz

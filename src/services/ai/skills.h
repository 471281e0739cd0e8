#pragma once

#include <QString>
#include <QStringView>

#include <optional>

#include "models/proposal.h"

// Writing skills: extra instruction blocks for a particular kind of job, kept in text files beside
// the program so that their wording can be tuned without a rebuild. Each is charged to its own
// allowance of the prompt budget and cut at load when it is longer, so that a pasted essay costs
// one section some donor detail instead of pushing the grant call out of the context window.
//
// The cache is process-wide and filled on the first use of each name. Callers set up skills on
// the interface thread; the cache is behind a mutex anyway, so a worker that asks is safe too.
namespace qz {

// One prepared instruction block: documentation block stripped, collapsed to one paragraph and
// fitted to its budget. Text goes into the prompt verbatim.
struct AiSkill {
  const QString Name;  // the file name without ".md"
  const QString Text;

  bool IsEmpty() const { return Text.isEmpty(); }
  bool operator==(const AiSkill&) const = default;
};

class AiSkillFactory {
 public:
  AiSkillFactory() = delete;
  // The skill of that name, or nothing when its file is missing, unreadable, not UTF-8 or empty
  // after preparation; nothing is not an error, the section is then written the ordinary way.
  // Each name is read from disk once until clear_cache, a missing file included.
  static std::optional<AiSkill> create(const QString& SkillName);
  // The skill an imported existing proposal needs (an empty import kind counts as "proposal");
  // nothing for a proposal that was not imported, an imported template or outline, or no proposal.
  static std::optional<AiSkill> for_proposal(const Proposal& Source);
  static std::optional<AiSkill> for_proposal(const std::optional<Proposal>& Source);
  // For use after a skill file was edited while the program runs.
  static void clear_cache();
};

namespace ai_skills {

inline constexpr QStringView SKILL_IMPORTED_PROPOSAL = u"import_existing_proposal";
inline constexpr QStringView FRONTMATTER_FENCE = u"---";

// "resources/ai_skills" beside the program, or in the source tree when the program's copy does
// not exist (tests run from their own build folder).
QString SKILLS_DIRECTORY();
// Points SKILLS_DIRECTORY at another folder (tests); an empty path restores the default. The
// cache is not cleared.
void set_skills_directory(const QString& Directory);

// The Text of AiSkillFactory::for_proposal, or empty for the ordinary case.
QString skill_text_for_proposal(const Proposal& Source);
QString skill_text_for_proposal(const std::optional<Proposal>& Source);

namespace detail {

// The text after a documentation block fenced by two "---" lines at the top (leading white space
// ignored); the raw text unchanged when there is no block or no closing fence.
QString strip_frontmatter(const QString& Raw);
// Text within BudgetTokens: unchanged when its estimate fits; otherwise its first BudgetTokens x 4
// characters, ended at the last ". " when that lies beyond half of them, trailing white space
// removed, and "ai_skill_truncated:<Name>:<tokens>><budget>" logged.
QString fit_to_budget(const QString& Text, const QString& Name, int BudgetTokens);

}  // namespace detail
}  // namespace ai_skills
}  // namespace qz

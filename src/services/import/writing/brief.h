#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "utils/json_text.h"

// The brief from which the local model writes one imported section or paragraph: one compact
// JSON object of what to write, in which shape and from which facts, wrapped into the user
// message. Empty values are left out, points already made reach the model only as short
// openings, and a brief over its size loses its last facts first, then its already-said points;
// the failed checks are never cut. Pure apart from one log line; any thread, one brief per
// request.
namespace qz::import_brief {

inline constexpr const char* MODE_PATTERN = "pattern";
inline constexpr const char* MODE_REQUIREMENT = "requirement";
inline constexpr const char* MODE_BLUEPRINT = "blueprint";
inline constexpr int BRIEF_MAX_CHARS = 2400;
inline constexpr int MAX_ALREADY_SAID = 3;
inline constexpr int ALREADY_SAID_WORDS = 14;
QString INSTRUCTION();
QString FIX_LINE();
QString NO_FACTS();

using FactMap = std::vector<std::pair<QString, QString>>;

// The first sentence's first Words words, with "…" when it had more; empty without a sentence.
QString summarise_point(const QString& Text, int Words = ALREADY_SAID_WORDS);
// A copy without empty texts, nulls, empty lists and objects, nor members equal to 0.
json_text::Json drop_empty(const json_text::Json& Value);

struct PatternOptions {
  QString Job{};
  QString Format = QStringLiteral("paragraph");
  int Sentences = 0;
  int Words = 0;
  QStringList Order{};
  int Items = 0;
  int WordsPerItem = 0;
  QString Tone{};
  QStringList ReasoningOrder{};
};

struct RequirementOptions {
  QString Question{};
  QStringList Cover{};
  QString Limit{};
  int Words = 0;
  QString Format{};
};

struct BlueprintOptions {
  int Paragraphs = 3;
  int Words = 300;
  QStringList Cover{};
  QString Tone{};
};

class SectionBrief {
 public:
  SectionBrief(const QString& Section, const QString& Purpose, const FactMap& Facts, const FactMap& Labels,
               const QStringList& FailedChecks = {}, const QStringList& AlreadySaid = {});
  virtual ~SectionBrief() = default;

  virtual QString mode() const { return {}; }
  // The mode's own keys.
  virtual json_text::Json body() const { return json_text::Json::object(); }
  json_text::Json to_dict() const;
  QString dump() const;
  // The serialised brief within BRIEF_MAX_CHARS code points where cutting facts (never the
  // first) and already-said points allows.
  QString to_json();
  QString user_prompt();

  QString Section;
  QString Purpose;
  FactMap Facts;
  QStringList FailedChecks;
  QStringList AlreadySaid;
  bool WasTrimmed = false;
};

class PatternBrief : public SectionBrief {
 public:
  PatternBrief(const QString& Section, const QString& Purpose, const FactMap& Facts, const FactMap& Labels,
               const QStringList& FailedChecks, const QStringList& AlreadySaid, PatternOptions Options)
      : SectionBrief(Section, Purpose, Facts, Labels, FailedChecks, AlreadySaid), options_(std::move(Options)) {}
  QString mode() const override { return QString::fromLatin1(MODE_PATTERN); }
  json_text::Json body() const override;
  PatternOptions options_;
};

class RequirementBrief : public SectionBrief {
 public:
  RequirementBrief(const QString& Section, const QString& Purpose, const FactMap& Facts, const FactMap& Labels,
                   const QStringList& FailedChecks, const QStringList& AlreadySaid, RequirementOptions Options)
      : SectionBrief(Section, Purpose, Facts, Labels, FailedChecks, AlreadySaid), options_(std::move(Options)) {}
  QString mode() const override { return QString::fromLatin1(MODE_REQUIREMENT); }
  json_text::Json body() const override;
  RequirementOptions options_;
};

class BlueprintBrief : public SectionBrief {
 public:
  BlueprintBrief(const QString& Section, const QString& Purpose, const FactMap& Facts, const FactMap& Labels,
                 const QStringList& FailedChecks, const QStringList& AlreadySaid, BlueprintOptions Options)
      : SectionBrief(Section, Purpose, Facts, Labels, FailedChecks, AlreadySaid), options_(std::move(Options)) {}
  QString mode() const override { return QString::fromLatin1(MODE_BLUEPRINT); }
  json_text::Json body() const override;
  BlueprintOptions options_;
};

using BriefOptions = std::variant<PatternOptions, RequirementOptions, BlueprintOptions>;

struct SectionBriefFactory {
  // The brief of Mode with its own options (the options record must be Mode's kind). Throws
  // std::invalid_argument "Unknown section brief mode: 'x'" for another mode, or for options of
  // another kind.
  static std::unique_ptr<SectionBrief> create(const QString& Mode, const QString& Section, const QString& Purpose,
                                              const FactMap& Facts, const FactMap& Labels,
                                              const QStringList& FailedChecks, const QStringList& AlreadySaid,
                                              const BriefOptions& Options);
};

// The trimming log line: "ai_brief_trimmed:" and the heading's first 40 characters, with line
// breaks and other control characters written as blanks.
QString trimmed_log_code(const QString& Section);

}  // namespace qz::import_brief

#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "services/import/writing/generation.h"

// A completion function for the imported section writer that answers from a script: by a text
// its user prompt holds (each key with its own run of replies, the last repeating) or otherwise
// in turn. A reply of none stays silent and THROW raises. Every call is recorded; any thread.
namespace qz::test {

struct CompletionCall {
  QString System;
  QString User;
  int NumPredict = 0;
  double Temperature = 0.0;
};

class ScriptedCompletion {
 public:
  using Reply = std::optional<QString>;
  static inline const QString THROW = QStringLiteral("<throw>");

  // Prompts holding Key get these replies in turn; keys are tried in the order they were added.
  void on(const QString& Key, std::vector<Reply> Replies) {
    const std::scoped_lock Guard(State->Lock);
    State->Keys.emplace_back(Key, Script{std::move(Replies)});
  }
  void otherwise(std::vector<Reply> Replies) {
    const std::scoped_lock Guard(State->Lock);
    State->Fallback = Script{std::move(Replies)};
  }
  Complete fn() const {
    return [S = State](const QString& System, const QString& User, int NumPredict, double Temperature) -> Reply {
      Reply Answer;
      {
        const std::scoped_lock Guard(S->Lock);
        S->Calls.push_back({System, User, NumPredict, Temperature});
        Script* Chosen = &S->Fallback;
        for (auto& [Key, Run] : S->Keys)
          if (User.contains(Key)) {
            Chosen = &Run;
            break;
          }
        Answer = Chosen->next();
      }
      if (Answer && *Answer == THROW) throw std::runtime_error("model failed");
      return Answer;
    };
  }
  std::vector<CompletionCall> calls() const {
    const std::scoped_lock Guard(State->Lock);
    return State->Calls;
  }
  std::vector<double> temperatures() const {
    std::vector<double> Values;
    for (const auto& Call : calls()) Values.push_back(Call.Temperature);
    return Values;
  }

 private:
  struct Script {
    std::vector<Reply> Replies;
    size_t Next = 0;
    Reply next() {
      if (Replies.empty()) return std::nullopt;
      const Reply Answer = Replies[std::min(Next, Replies.size() - 1)];
      ++Next;
      return Answer;
    }
  };
  struct Shared {
    std::mutex Lock;
    std::vector<std::pair<QString, Script>> Keys;
    Script Fallback;
    std::vector<CompletionCall> Calls;
  };
  std::shared_ptr<Shared> State = std::make_shared<Shared>();
};

// The writer's inner steps, reached from a test.
class WriterProbe : public import_generation::ImportSectionWriter {
 public:
  using ImportSectionWriter::already_said;
  using ImportSectionWriter::apply_house_rules;
  using ImportSectionWriter::begin;
  using ImportSectionWriter::current_feedback;
  using ImportSectionWriter::current_id;
  using ImportSectionWriter::drop_same_meaning;
  using ImportSectionWriter::earlier_sentences;
  using ImportSectionWriter::fallback_block;
  using ImportSectionWriter::finish;
  using ImportSectionWriter::ImportSectionWriter;
  using ImportSectionWriter::other_sections;
  using ImportSectionWriter::section_marker;
  using ImportSectionWriter::section_so_far;
  using ImportSectionWriter::write_one;
  using ImportSectionWriter::Written;
  using ImportSectionWriter::written_by_section_;
  using PromptFn = ImportSectionWriter::PromptFn;
  using CheckFn = ImportSectionWriter::CheckFn;
};

// The organisation's facts of the writer tests: 450 families in Ranchi, written on 16 December
// 2026.
inline AllowedFacts writer_facts() {
  return import_fact_check::build_allowed_facts(
      {QStringLiteral("Asha Trust"), QStringLiteral("We support 450 families in Ranchi with clean water.")},
      QDate(2026, 12, 16));
}

inline PlanItem plan_item(const QString& SourceId, const std::optional<QString>& OrgKey = std::nullopt,
                          import_generation::FactMap Facts = {}) {
  PlanItem Item;
  Item.SourceId = SourceId;
  Item.Heading = SourceId;
  Item.OrgKey = OrgKey;
  Item.Action = QString::fromLatin1(import_plan::ACTION_FILL_AI);
  Item.FactsUsed = std::move(Facts);
  return Item;
}

}  // namespace qz::test

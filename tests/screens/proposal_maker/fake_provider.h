#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "services/ai/text_provider.h"

namespace qz::test {

// A writing provider for tests: drafts "Draft of <name>." (or a scripted text), can fail a
// section a given number of times, can hold every draft until released, and records its calls.
// Used from worker threads, so everything it shares is under its mutex.
class FakeProvider : public AiTextProvider {
 public:
  struct Call {
    QString Name;
    bool IsRegenerate = false;
    QString SkillText;
    QStringList Earlier;
  };

  QString generate_section(const QString& SectionName, const NGOProfile&, const std::optional<GrantCall>&,
                           bool IsRegenerate, const QString& SkillText, const QStringList& Earlier) override {
    std::unique_lock Lock(Mutex);
    Calls.push_back({SectionName, IsRegenerate, SkillText, Earlier});
    ++Running;
    Changed.notify_all();
    Changed.wait(Lock, [this] { return !IsHeld; });
    --Running;
    if (OfflineSections.contains(SectionName)) ++StandIns;
    if (FailuresLeft.value(SectionName) > 0) {
      FailuresLeft[SectionName] -= 1;
      throw std::runtime_error("draft failed");
    }
    return Drafts.contains(SectionName) ? Drafts.value(SectionName) : "Draft of " + SectionName + ".";
  }
  QString polish(const QString& Text, const std::optional<AIWritingPreferences>&) override { return Text; }
  QString rewrite(const QString& Text, const QString& Mode, const std::optional<AIWritingPreferences>&) override {
    std::unique_lock Lock(Mutex);
    Modes << Mode;
    RewriteThread = QThread::currentThread();
    ++Running;
    Changed.notify_all();
    Changed.wait(Lock, [this] { return !IsHeld; });
    --Running;
    if (IsRewriteFailing) throw std::runtime_error("rewrite failed");
    if (RewriteResult) return *RewriteResult;
    return "Rewritten: " + Text;
  }
  int offline_stand_ins() const override {
    std::lock_guard Lock(Mutex);
    return StandIns;
  }
  void warm_up() override {
    std::lock_guard Lock(Mutex);
    ++WarmUps;
    if (IsWarmUpFailing) throw std::runtime_error("warm-up failed");
  }
  std::optional<ai_text_provider::RequestError> end_batch() override {
    std::lock_guard Lock(Mutex);
    ++EndBatches;
    if (IsEndBatchFailing) throw std::runtime_error("model server unreachable");
    if (IsEndBatchReturningFailure) return ai_text_provider::RequestError{ai_text_provider::RequestFailure::TIMEOUT};
    return std::nullopt;
  }

  void hold() {
    std::lock_guard Lock(Mutex);
    IsHeld = true;
  }
  void release() {
    std::lock_guard Lock(Mutex);
    IsHeld = false;
    Changed.notify_all();
  }
  int running() {
    std::lock_guard Lock(Mutex);
    return Running;
  }
  // The worker of the rewrite asked for last, once it has started (waiting up to TimeoutMs
  // without running the event loop); null when none started in that time. Taken: the next call
  // waits for the next rewrite.
  QThread* take_rewrite_thread(int TimeoutMs) {
    std::unique_lock Lock(Mutex);
    Changed.wait_for(Lock, std::chrono::milliseconds(TimeoutMs), [this] { return RewriteThread != nullptr; });
    return std::exchange(RewriteThread, nullptr);
  }
  std::vector<Call> calls() {
    std::lock_guard Lock(Mutex);
    return Calls;
  }
  QStringList drafted() {
    std::lock_guard Lock(Mutex);
    QStringList Names;
    for (const Call& C : Calls) Names << C.Name;
    return Names;
  }

  mutable std::mutex Mutex;
  std::condition_variable Changed;
  QThread* RewriteThread = nullptr;
  bool IsHeld = false;
  int Running = 0;
  std::vector<Call> Calls;
  QStringList Modes;
  QMap<QString, QString> Drafts;
  QMap<QString, int> FailuresLeft;
  // Sections drafted as if the model's reply had been thrown away and the offline draft used.
  QSet<QString> OfflineSections;
  int StandIns = 0;
  std::optional<QString> RewriteResult;
  bool IsRewriteFailing = false;
  bool IsWarmUpFailing = false;
  bool IsEndBatchFailing = false;
  bool IsEndBatchReturningFailure = false;
  int WarmUps = 0;
  int EndBatches = 0;
};

}  // namespace qz::test

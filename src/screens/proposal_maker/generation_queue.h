#pragma once

#include <QObject>

namespace qz {

// The sequential queue that writes the chosen sections one after another. Nothing starts it
// yet: section generation fills it in, so it never runs and cancelling it only marks it.
class GenerationQueueController : public QObject {
  Q_OBJECT
 public:
  explicit GenerationQueueController(QObject* Parent = nullptr) : QObject(Parent) {}
  // Not cancelled and still holding queued or running work.
  bool is_running() const { return false; }
  // Marks the queue cancelled; no further section starts.
  void cancel() { is_cancelled_ = true; }
  bool is_cancelled() const { return is_cancelled_; }

 private:
  bool is_cancelled_ = false;
};

}  // namespace qz

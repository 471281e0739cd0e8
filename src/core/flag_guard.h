#pragma once

namespace qz {

// Sets a flag for the life of a scope, so a failure part-way through never leaves it set.
class FlagGuard {
 public:
  explicit FlagGuard(bool& Flag) : flag_(Flag) { flag_ = true; }
  ~FlagGuard() { flag_ = false; }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;

 private:
  bool& flag_;
};

}  // namespace qz

#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qz::test {

// Sets or removes environment variables for one test and puts every one back as it was.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    for (auto It = Saved.rbegin(); It != Saved.rend(); ++It) apply(It->first, It->second);
  }

  // nullopt removes the variable.
  void set(const std::string& Name, const std::optional<std::string>& Value) {
    const char* Old = std::getenv(Name.c_str());
    Saved.emplace_back(Name, Old != nullptr ? std::optional<std::string>(Old) : std::nullopt);
    apply(Name, Value);
  }

 private:
  static void apply(const std::string& Name, const std::optional<std::string>& Value) {
    if (Value) {
      ::setenv(Name.c_str(), Value->c_str(), 1);
    } else {
      ::unsetenv(Name.c_str());
    }
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
};

}  // namespace qz::test

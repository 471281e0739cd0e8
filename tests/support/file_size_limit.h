#pragma once

#include <sys/resource.h>

#include <csignal>

namespace qz::test {

// While alive, no file of this process may grow beyond Bytes: a write past it fails as on a full
// disk, whoever the process runs as.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t Bytes) {
    getrlimit(RLIMIT_FSIZE, &Saved_);
    Previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit Limit = Saved_;
    Limit.rlim_cur = Bytes;
    setrlimit(RLIMIT_FSIZE, &Limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &Saved_);
    std::signal(SIGXFSZ, Previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit Saved_{};
  void (*Previous_)(int) = nullptr;
};

}  // namespace qz::test

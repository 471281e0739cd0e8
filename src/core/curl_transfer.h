#pragma once

// The plumbing every libcurl transfer of the program shares: the one-time global set-up, the
// easy/multi handle pair that always cleans up, and the activity record that the idle time-outs
// read. Included only by .cpp files that talk to libcurl.

#include <curl/curl.h>

#include <chrono>
#include <mutex>

namespace qz::curl_transfer {

using Clock = std::chrono::steady_clock;

// curl_global_init is not thread-safe; every transfer calls this first.
inline void global_init() {
  static std::once_flag Once;
  std::call_once(Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the idle time-out watches. A transfer's own record derives from it and hands the
// callbacks below a pointer to this base.
struct Activity {
  // Set once the connection stands and the request is about to go out: a silence before it
  // belongs to connecting.
  bool IsConnected = false;
  Clock::time_point LastActivity = Clock::now();
  curl_off_t LastUploaded = 0;
};

inline int on_request_ready(void* User, char*, char*, int, int) {
  auto& A = *static_cast<Activity*>(User);
  A.IsConnected = true;
  A.LastActivity = Clock::now();
  return CURL_PREREQFUNC_OK;
}

// Upload progress counts as activity, so a large body being sent is not taken for a stall.
inline int on_progress(void* User, curl_off_t, curl_off_t, curl_off_t, curl_off_t Uploaded) {
  auto& A = *static_cast<Activity*>(User);
  if (Uploaded != A.LastUploaded) {
    A.LastUploaded = Uploaded;
    A.LastActivity = Clock::now();
  }
  return 0;
}

// Points the request-ready and progress callbacks of E at A.
inline void watch_activity(CURL* E, Activity& A) {
  curl_easy_setopt(E, CURLOPT_PREREQFUNCTION, &on_request_ready);
  curl_easy_setopt(E, CURLOPT_PREREQDATA, &A);
  curl_easy_setopt(E, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl_easy_setopt(E, CURLOPT_XFERINFODATA, &A);
  curl_easy_setopt(E, CURLOPT_NOPROGRESS, 0L);
}

struct Handles {
  CURL* Easy = curl_easy_init();
  CURLM* Multi = curl_multi_init();
  curl_slist* HeaderList = nullptr;
  bool IsAdded = false;
  Handles() = default;
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;
  ~Handles() {
    if (IsAdded) curl_multi_remove_handle(Multi, Easy);
    curl_easy_cleanup(Easy);
    curl_multi_cleanup(Multi);
    curl_slist_free_all(HeaderList);
  }
};

}  // namespace qz::curl_transfer

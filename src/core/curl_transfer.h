#pragma once

// The plumbing every libcurl transfer of the program shares: the one-time global set-up, the
// easy/multi handle pair that always cleans up, the activity record that the idle time-outs
// read, and the cancel check. Included only by .cpp files that talk to libcurl.
//
// A transfer is cancelled by the stop request of the worker it runs on (background_task): the
// progress callback then returns non-zero, and the waits between two steps of a transfer are at
// most CANCEL_CHECK_MS long, so a cancelled transfer ends within a fraction of a second, while
// connecting as well as while reading.

#include "core/background_task.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace qz::curl_transfer {

using Clock = std::chrono::steady_clock;

// The longest wait between two looks at the cancel request.
inline constexpr int CANCEL_CHECK_MS = 50;

// Whether the worker this transfer runs on was asked to stop.
inline bool is_cancelled() noexcept { return background::is_cancel_requested(); }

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

// Upload progress counts as activity, so a large body being sent is not taken for a stall. A
// cancelled transfer is aborted here.
inline int on_progress(void* User, curl_off_t, curl_off_t, curl_off_t, curl_off_t Uploaded) {
  if (is_cancelled()) return 1;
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
    // A cancelled transfer does not wait for a name look-up still under way: the look-up's own
    // thread ends by itself and touches nothing of this transfer or of TLS.
    if (IsAdded && Easy != nullptr && is_cancelled()) curl_easy_setopt(Easy, CURLOPT_QUICK_EXIT, 1L);
    if (IsAdded) curl_multi_remove_handle(Multi, Easy);
    curl_easy_cleanup(Easy);
    curl_multi_cleanup(Multi);
    curl_slist_free_all(HeaderList);
  }
};

// One wait of a transfer's loop: at most MaxMs, and never longer than CANCEL_CHECK_MS.
inline void wait_step(CURLM* Multi, long long MaxMs) {
  const long long Ms = std::clamp<long long>(MaxMs, 1, CANCEL_CHECK_MS);
  curl_multi_poll(Multi, nullptr, 0, static_cast<int>(Ms), nullptr);
}

// Runs the transfer of H's easy handle to its end, in waits of at most CANCEL_CHECK_MS: its
// result, or CURLE_ABORTED_BY_CALLBACK once the worker was asked to stop.
inline CURLcode perform(Handles& H) {
  if (H.Easy == nullptr || H.Multi == nullptr) return CURLE_OUT_OF_MEMORY;
  if (is_cancelled()) return CURLE_ABORTED_BY_CALLBACK;
  if (curl_multi_add_handle(H.Multi, H.Easy) != CURLM_OK) return CURLE_FAILED_INIT;
  H.IsAdded = true;
  for (;;) {
    int Running = 0;
    if (curl_multi_perform(H.Multi, &Running) != CURLM_OK) return CURLE_FAILED_INIT;
    if (Running == 0) break;
    if (is_cancelled()) return CURLE_ABORTED_BY_CALLBACK;
    wait_step(H.Multi, CANCEL_CHECK_MS);
  }
  CURLcode Result = CURLE_FAILED_INIT;
  int Pending = 0;
  while (CURLMsg* Message = curl_multi_info_read(H.Multi, &Pending)) {
    if (Message->msg == CURLMSG_DONE) Result = Message->data.result;
  }
  return Result;
}

}  // namespace qz::curl_transfer

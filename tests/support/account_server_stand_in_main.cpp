// Runs the account server's stand-in until it is stopped (Ctrl+C or SIGTERM), for trying the
// password reset by hand. It prints the two settings the program needs, one per line:
//   QUILLORA_ACCOUNT_API_BASE_URL=http://127.0.0.1:<port>
//   QUILLORA_ACCOUNT_RECEIPT_PUBLIC_KEY=<Base64 of the stand-in's public key>
// Every code it "e-mails" is the one given as the first argument (default 123456).
#include "support/account_server_stand_in.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

namespace {

volatile std::sig_atomic_t IsStopped = 0;

void on_signal(int) { IsStopped = 1; }

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGINT, &on_signal);
  std::signal(SIGTERM, &on_signal);
  qz::test::AccountServerStandIn Server;
  if (argc > 1) Server.set_code(argv[1]);
  std::printf("QUILLORA_ACCOUNT_API_BASE_URL=%s\n", Server.base_url().c_str());
  std::printf("QUILLORA_ACCOUNT_RECEIPT_PUBLIC_KEY=%s\n", qz::test::AccountServerStandIn::public_key_base64().c_str());
  std::fflush(stdout);
  while (IsStopped == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 0;
}

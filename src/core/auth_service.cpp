#include "core/auth_service.h"

namespace qz {

AuthService& AuthService::instance() {
  static AuthService Instance;
  return Instance;
}

QString AuthService::resolve_gate() const { return QString::fromLatin1(auth_service::GATE_SIGNUP); }

void AuthService::sign_out() {}

}  // namespace qz

#pragma once

#include <QString>

// The local-account service as the start-up gate and the main window's sign-out use it. No
// account store exists on this computer yet, so the gate always asks for the sign-up page and
// there is never a session to end.
namespace qz::auth_service {

inline constexpr const char* GATE_SIGNUP = "signup";
inline constexpr const char* GATE_LOGIN = "login";
inline constexpr const char* GATE_SIGNED_IN = "signed_in";

}  // namespace qz::auth_service

namespace qz {

class AuthService {
 public:
  // The one service, created on first use.
  static AuthService& instance();

  // Which page the sign-in gate needs: GATE_SIGNUP, GATE_LOGIN, or GATE_SIGNED_IN exactly when
  // a valid kept session exists.
  QString resolve_gate() const;
  // Ends the session. An error writing the signed state reaches the caller.
  void sign_out();

 private:
  AuthService() = default;
};

}  // namespace qz

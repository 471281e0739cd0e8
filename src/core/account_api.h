#pragma once

#include <QString>

// Where the maker's account server is and which addresses of it may be contacted. Every client
// of that server (region lookup, password-reset codes, version notice, reachability probe)
// takes its base address from base_url() and contacts nothing that is_allowed_base_url refuses.
namespace qz::account_api {

// The setting's name without its prefix: QUILLORA_ACCOUNT_API_BASE_URL, formerly
// TARNWELL_ACCOUNT_API_BASE_URL.
inline constexpr const char* BASE_URL_SETTING = "ACCOUNT_API_BASE_URL";
// Used when the setting is unset or empty.
inline constexpr const char* DEFAULT_BASE_URL = "https://accounts.quillora.example";

// The setting (current prefix, then the former one, then DEFAULT_BASE_URL) with every trailing
// "/" removed, so an endpoint is base_url() + "/geo". Read afresh on every call; never fails.
QString base_url();

// Whether Url may be contacted at all. What travels to the account server reveals the user
// (approximate location, e-mail address), so it goes over HTTPS, or plain HTTP only to this
// machine. The address is parsed, not compared by prefix: "http://localhost.evil.example" and
// "http://localhost@evil.example" begin like a local address but name another host. Allowed: a
// valid absolute https address with a host, or http whose host is exactly "localhost" or
// "127.0.0.1" (any port); never with user info (no "@" at all), a query or a fragment, which no
// base address has and which only serve to disguise the host.
bool is_allowed_base_url(const QString& Url);

// Whether a request to the account server (the region look-up, the password-reset codes, the
// version notice) may go to Url: it must begin with "https://", "http://localhost" or
// "http://127.0.0.1" exactly as written (letter case counts; parsing alone would read "HTTP://"
// as http and "LOCALHOST" as localhost) and also pass is_allowed_base_url, which refuses
// look-alikes such as "http://localhost.evil.example". The one rule for all three, so none of
// them contacts an address another refuses.
bool may_send_to(const QString& Url);

}  // namespace qz::account_api

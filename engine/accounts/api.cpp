/*
 * Builds the account errors that callers match by identity, and converts an account to and from
 * JSON. Each error is a static inside its own function, and known() leads from a service's
 * sentence back to it, so changing a sentence here breaks the match with the service.
 */
#include "accounts/api.h"

#include <array>

namespace json = core::json;

namespace accounts {

namespace {
// The download page named in the old-version sentence; it must match the online service's
// sentence letter for letter.
constexpr const char* kDownloadPage = "tessavine.com/download";
}  // namespace

// The static is built on first call, so an error can be used even while other files' statics are
// being initialised.
#define TV_KNOWN_ERROR(name, text)          \
  const core::Error& name() {               \
    static const core::Error e{text};       \
    return e;                               \
  }
TV_KNOWN_ERROR(ErrConfirmEmail, "Confirm your email to continue. We've sent you a new code.")
TV_KNOWN_ERROR(ErrWrongLogin, "Incorrect email or password.")
TV_KNOWN_ERROR(ErrWrongCurrentPassword, "Your current password is incorrect.")
TV_KNOWN_ERROR(ErrSessionExpired, "Your session has expired. Log in again.")
TV_KNOWN_ERROR(ErrTooManyAttempts, "Too many attempts. Wait a few minutes and try again.")
TV_KNOWN_ERROR(ErrAccountExists, "An account with this email already exists. Log in instead.")
TV_KNOWN_ERROR(ErrSignupsClosed, "Registration is not open yet.")
TV_KNOWN_ERROR(ErrOldApp, std::string("This version of Tessavine is no longer supported. Update at ") +
                              kDownloadPage + " to continue.")
TV_KNOWN_ERROR(ErrNoConnection, "No internet connection.")
#undef TV_KNOWN_ERROR

core::Error known(const std::string& text) {
  // ErrNoConnection is not listed, so a reply carrying its text becomes a plain error and cannot
  // pass for a transport failure.
  const std::array<const core::Error*, 8> table = {
      &ErrConfirmEmail(),   &ErrWrongLogin(),      &ErrWrongCurrentPassword(), &ErrSessionExpired(),
      &ErrTooManyAttempts(), &ErrAccountExists(), &ErrSignupsClosed(),        &ErrOldApp()};
  for (const core::Error* e : table)
    if (e->message() == text) return *e;
  return core::Error(text);
}

// Going through text gives the same members as the written form: a picture of 0 has no key.
json::Value toJSON(const Public& p) { return *json::parse(json::to_text(p)); }

Public publicFromJSON(const json::Value& v) {
  Public p;
  json::read_each(v, p);
  return p;
}

}  // namespace accounts

#pragma once
// app.json: the photographer's application-wide settings and sign-in, one small file in the
// data folder. It is read afresh whenever a setting or the token is needed and written whenever
// one changes. On disk it is enciphered under the data folder's file key; the sign-in token is
// kept in the keychain whenever that works, and the file then only names the keychain item.
//
// Every change goes through changeAppStateAt (or Studio::changeAppState): the read, the edit
// and the write happen under one lock, so two changes made at the same moment both survive and
// a change that read the state before a sign-out cannot bring the token back.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "accounts/api.h"
#include "core/error.h"
#include "core/json.h"
#include "core/json_fields.h"

namespace studio {

// The signed-in account as last seen: the account service's public record, kept under "account".
using storedAccount = accounts::Public;

// token: in the file only when the keychain could not take it; tokenSealed: "keychain:" and the
// item's account; theme: "", "midnight", "warm" or "light"; autosaveSeconds: 3, 10, 30, 60 or
// 300, anything else counts as 3; sync: "", "auto" or "manual"; updates: "" (ask first) or
// "auto"; editor: the chosen photo-editing application; computer: this computer's id, 32
// lower-case hexadecimal characters; dataOwner: the account whose albums the data folder holds.
#define STUDIO_APP_STATE_FIELDS(F) \
  F(bool, onboarded, kept)         \
  F(std::string, token, omit)      \
  F(std::string, tokenSealed, omit) \
  F(storedAccount, account, kept)  \
  F(std::string, theme, omit)      \
  F(int, autosaveSeconds, omit)    \
  F(std::string, sync, omit)       \
  F(std::string, updates, omit)    \
  F(std::string, editor, omit)     \
  F(std::string, computer, omit)   \
  F(std::string, dataOwner, omit)

struct appState {
  TV_DECLARE_FIELDS(STUDIO_APP_STATE_FIELDS)
};
TV_WALK_FIELDS(appState, STUDIO_APP_STATE_FIELDS)

core::json::Value appStateJSON(const appState& s);
// Keys that decode are kept; a member of the wrong kind is left at its default.
appState appStateFromJSON(const core::json::Value& v);

// The auto-save interval that a stored number stands for.
int autosaveInterval(int storedSeconds);

// The JSON text of app.json's bytes: the trimmed text when it is plain, else the deciphered
// bytes (never making a file key); nothing when they cannot be deciphered.
std::optional<std::string> unpackPrefs(const std::string& data, std::string_view bytes);

// The file operations on the app.json of one data folder. One read-write lock for the whole
// program guards each file operation; changes are serialised by a lock of their own.
appState loadAppStateAt(const std::string& data);
// Runs `saved` after a successful write, still inside the change lock.
core::Status saveAppStateAt(const std::string& data, const appState& s,
                            const std::function<void(const appState&)>& saved = nullptr);
// Reads, edits and writes as one step.
core::Status changeAppStateAt(const std::string& data, const std::function<void(appState&)>& edit,
                              const std::function<void(const appState&)>& saved = nullptr);
// Enciphers a plain app.json left by an older version; any failure leaves the file as it is.
void lockOldPrefsAt(const std::string& data);
// Keeps an app.json that cannot be read aside as app.json.old before it is overwritten.
void keepAsideAt(const std::string& data);
// This computer's persistent id, made and stored on first use.
std::string thisComputerAt(const std::string& data, const std::function<void(const appState&)>& saved = nullptr);
// The host name, empty when it cannot be had.
std::string hostName();

// The local account service's token secret: the content of secret.key when it holds at least
// 32 bytes, else a new secret of 64 lower-case hexadecimal characters written there (0600).
std::string localSecret(const std::string& data);

}  // namespace studio

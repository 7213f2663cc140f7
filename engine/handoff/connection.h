#pragma once
// The program's connection to the photographer's account at the outside selection service: PKCE
// in the user's browser, the approval swapped for a token, the token kept in the keychain with
// galvoren.json beside it in the data folder. A connection belongs to the program's account that
// was signed in when it was made, and counts only while that account is signed in.
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "core/error.h"
#include "core/timeval.h"
#include "handoff/client.h"
#include "handoff/link.h"
#include "safego/group.h"
#include "online/online.h"

namespace handoff {

class waitingSelection;

// What the service hands the hand-off once, before the first link.
struct Ties {
  std::string data;  // the data folder
  // The service's site address (the client's base) and its page address; empty: no service,
  // and nothing is ever sent.
  std::string site;
  std::string page;
  // The signed-in account's id as the application state has it now (empty: none).
  std::function<std::string()> accountID;
  // Hands an address to the user's browser.
  std::function<void(const std::string&)> openBrowser;
  // Where selections brought from outside are placed; empty when no home is known.
  std::function<std::string()> cloudHome;
};

inline constexpr std::string_view kMismatch =
    "That approval didn't match a connection Tessavine had started, or took too long. Choose Connect Galvoren again.";
inline constexpr std::string_view kNotNow = "You chose Not now on Galvoren, so nothing was connected.";
inline constexpr std::chrono::minutes kConnectWindow{10};

// The connection file's members.
struct galvorenFile {
  std::string TokenSealed;
  std::string Token;  // read when present, never written
  std::string Account;
  std::string Owner;
  core::Time Since;
};
std::string writeGalvorenFile(const galvorenFile& f);
std::optional<galvorenFile> readGalvorenFile(std::string_view text);

class galvorenConnection {
 public:
  galvorenConnection() = default;
  galvorenConnection(const galvorenConnection&) = delete;
  galvorenConnection& operator=(const galvorenConnection&) = delete;
  ~galvorenConnection() { shutdown(); }

  void tie(Ties t);
  // The pending selection whose notifier tells of changes and which a swap opens.
  void attach(waitingSelection* w) { wait_ = w; }

  // The client to call the service through.
  Client galvorenClient();
  // The token, and whether the program counts as connected now.
  std::pair<std::string, bool> galvorenToken();
  void forgetGalvorenToken();
  // Opens the connection page; fails only when the PKCE values or the page cannot be had.
  core::Status startConnect(const std::string& listID);
  void finishConnect(const Link& link);
  void swapGalvorenCode(const std::string& code, const std::string& verifier, const std::string& listID);
  void disconnectGalvoren();
  // Opens the service's page for choosing a selection.
  void openChoicePage();
  // GET /api/galvoren's answer.
  std::string statusJSON();
  // Where selections from outside are placed; empty when no home is known.
  std::string cloudHome() { return ties_.cloudHome ? ties_.cloudHome() : std::string(); }
  // The client photos are downloaded through.
  online::Client downloadClient();
  // Asked before a link that carries only a code connects; none, or false: nothing connects.
  void SetConnectConfirm(std::function<bool()> confirm);

  // Awaits the swaps under way; no new one starts afterwards.
  void shutdown();

  std::string galvorenPath() const;
  std::string galvorenScope() const;

  // Replacements, for tests: the service's client, the connection page, the browser opener, the
  // download client and the clock.
  void replace(std::optional<Client> client, std::string connectPage, std::function<void(const std::string&)> openBrowser,
               std::optional<online::Client> download);
  void setClock(std::function<core::Time()> clock);

 private:
  struct connecting {
    std::string verifier, state;
    core::Time expires;
    std::string listID;
  };
  void loadGalvorenLocked();
  void saveGalvorenLocked();
  void tellGalvoren();
  core::Time now();
  std::string hostName();

  std::mutex mu;
  bool loaded = false;
  std::string token, account, owner;
  core::Time since;
  std::optional<connecting> pending;
  std::string problem;
  std::optional<Client> client;
  std::string connectPage;
  std::function<void(const std::string&)> openBrowser;
  std::optional<online::Client> download;
  std::function<bool()> confirm_;
  std::function<core::Time()> clock_;

  Ties ties_;
  waitingSelection* wait_ = nullptr;
  safego::Group swaps_;
};

}  // namespace handoff

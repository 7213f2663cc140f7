/*
 * Carries a connection from the approval in the browser to a stored token, and ends it again.
 * startConnect keeps a verifier and state and opens the page; finishConnect checks the returning
 * link and starts a background swap, which trades the code for a token, saves it and may open a
 * selection. The mutex mu guards the token, its owner, the pending attempt and the last problem,
 * and methods ending in Locked expect it held. Service calls, the confirm question and account
 * lookups run without it, and listeners are told after it is released.
 */
#include "handoff/connection.h"

#include <unistd.h>

#include <filesystem>

#include "atomicfile/atomicfile.h"
#include "core/json.h"
#include "core/log.h"
#include "handoff/waiting.h"
#include "online/caller.h"
#include "secrets/cipher.h"

namespace handoff {

namespace {

using namespace std::chrono_literals;

// Lengths first, then every byte, without stopping at the first difference.
bool sameState(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // An XOR is zero only for equal bytes and the OR keeps any bit once set: "ab" against "ac"
  // leaves 1, so the answer is false.
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); i++) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

std::string writeGalvorenFile(const galvorenFile& f) {
  core::json::Writer w(2);
  w.begin_object();
  // Without a sealed token the file still names the account and owner, but it doesn't make the
  // next run connected.
  if (!f.TokenSealed.empty()) {
    w.key("tokenSealed");
    w.value(f.TokenSealed);
  }
  w.key("account");
  w.value(f.Account);
  w.key("owner");
  w.value(f.Owner);
  w.key("since");
  w.value(core::format_rfc3339(f.Since));
  w.end_object();
  return w.take() + "\n";
}

std::optional<galvorenFile> readGalvorenFile(std::string_view text) {
  auto v = core::json::parse(text);
  if (!v || !v->is_object()) return std::nullopt;
  galvorenFile f;
  std::string since;
  for (auto [key, out] : {std::pair{"tokenSealed", &f.TokenSealed}, std::pair{"token", &f.Token},
                          std::pair{"account", &f.Account}, std::pair{"owner", &f.Owner}, std::pair{"since", &since}}) {
    // One member that can't be read rejects the whole file, so a half-read connection is never
    // used.
    if (auto st = core::json::get(*v, key, *out); !st) return std::nullopt;
  }
  if (!since.empty()) {
    auto t = core::parse_rfc3339(since);
    if (!t) return std::nullopt;
    f.Since = *t;
  }
  return f;
}

// ties_ is read without the lock, so this has to happen before other threads use the object.
void galvorenConnection::tie(Ties t) { ties_ = std::move(t); }

// An empty argument restores the default: the client, page and browser opener then come from
// ties_, the download client from plainClient.
void galvorenConnection::replace(std::optional<Client> c, std::string page, std::function<void(const std::string&)> open,
                                 std::optional<online::Client> dl) {
  std::lock_guard lock(mu);
  client = std::move(c);
  connectPage = std::move(page);
  openBrowser = std::move(open);
  download = std::move(dl);
}

void galvorenConnection::setClock(std::function<core::Time()> clock) {
  std::lock_guard lock(mu);
  clock_ = std::move(clock);
}

void galvorenConnection::SetConnectConfirm(std::function<bool()> confirm) {
  std::lock_guard lock(mu);
  confirm_ = std::move(confirm);
}

// Called with mu held, since clock_ is set under it. A replacement clock must not call back into
// this object, as mu is not recursive.
core::Time galvorenConnection::now() { return clock_ ? clock_() : core::Time::now(); }

std::string galvorenConnection::hostName() {
  char name[256] = {};
  // The last byte stays zero, so even a cut-off name is terminated. On failure the device name is
  // simply empty.
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string galvorenConnection::galvorenPath() const { return (std::filesystem::path(ties_.data) / "galvoren.json").string(); }
// The data folder is part of the scope, so two data folders keep separate secrets.
std::string galvorenConnection::galvorenScope() const { return ties_.data + "#galvoren"; }

// Returns a copy, so the caller can make a slow request without holding the lock.
Client galvorenConnection::galvorenClient() {
  std::lock_guard lock(mu);
  if (client) return *client;
  return Client{ties_.site, std::nullopt};
}

online::Client galvorenConnection::downloadClient() {
  std::lock_guard lock(mu);
  if (download) return *download;
  return plainClient(30min);
}

void galvorenConnection::loadGalvorenLocked() {
  if (loaded) return;
  // Set before the read, so a missing or unreadable file is not tried again and can't later
  // overwrite a newer token.
  loaded = true;
  auto text = atomicfile::ReadWhole(galvorenPath());
  if (!text) return;
  auto f = readGalvorenFile(*text);
  if (!f) return;
  if (!f->TokenSealed.empty()) {
    // A secret that can't be opened becomes an empty token, which counts as not connected.
    token = secrets::openSecret(galvorenScope(), f->TokenSealed).value_or("");
  } else {
    token = f->Token;
  }
  account = f->Account;
  owner = f->Owner;
  since = f->Since;
}

void galvorenConnection::saveGalvorenLocked() {
  // An empty token means there is no connection: both the secret and the file go, and a failed
  // removal is ignored.
  if (token.empty()) {
    secrets::forgetSecret(galvorenScope());
    std::error_code ec;
    std::filesystem::remove(galvorenPath(), ec);
    return;
  }
  galvorenFile f{.Account = account, .Owner = owner, .Since = since};
  // A keychain that refuses the token leaves it in memory only: the next run is not connected.
  if (auto sealed = secrets::sealSecret(galvorenScope(), token)) f.TokenSealed = *sealed;
  // A failed write is only logged; the connection still holds in memory for this run.
  if (auto st = atomicfile::Write(galvorenPath(), writeGalvorenFile(f), 0600, 0700); !st) {
    core::logf("the selection service's connection couldn't be kept: {}", st.error().message());
  }
}

// Signing in to another account hides the token without deleting it, and it counts again when its
// owner returns. The account is looked up before the lock is taken.
std::pair<std::string, bool> galvorenConnection::galvorenToken() {
  std::string id = ties_.accountID ? ties_.accountID() : std::string();
  std::lock_guard lock(mu);
  loadGalvorenLocked();
  // A connection owned by nobody counts for nobody: a link from outside never connects an
  // account unasked.
  if (!token.empty() && !owner.empty() && owner == id) return {token, true};
  return {"", false};
}

void galvorenConnection::forgetGalvorenToken() {
  std::lock_guard lock(mu);
  // Loading first marks the file as read, so a later load can't put the old token back.
  loadGalvorenLocked();
  token.clear();
  account.clear();
  owner.clear();
  since = core::Time{};
  saveGalvorenLocked();
}

// Callers release mu first, so a listener may ask for the status, which takes it.
void galvorenConnection::tellGalvoren() {
  if (wait_ != nullptr) wait_->tell();
}

core::Status galvorenConnection::startConnect(const std::string& listID) {
  auto pkce = NewPKCE();
  if (!pkce) return core::fail(pkce.error());
  std::string device = hostName();
  std::string page;
  std::function<void(const std::string&)> open;
  {
    std::lock_guard lock(mu);
    page = !connectPage.empty() ? connectPage
           : ties_.page.empty() ? std::string()
                                : ties_.page + "/optimizations/integrations";
    if (page.empty()) return core::fail("no address is set for the selection service's pages");
    open = openBrowser ? openBrowser : ties_.openBrowser;
    // Stored before the browser opens, so even a quick return finds it. A second start replaces
    // the first, whose link then no longer matches.
    pending = connecting{pkce->verifier, pkce->state, now().add_ns(std::chrono::nanoseconds(kConnectWindow).count()), listID};
    problem.clear();
  }
  // Only the challenge and state leave through the browser; the verifier stays in pending until
  // the swap.
  std::string address = page + "?challenge=" + online::escapeQuery(pkce->challenge) +
                        "&device=" + online::escapeQuery(device) + "&state=" + online::escapeQuery(pkce->state);
  if (open) open(address);
  tellGalvoren();
  return {};
}

// A link with only a code has no state to match, so it needs a signed-in account, a service
// address and a confirmation, and leaves any pending attempt alone. Any other link must match the
// pending state before it expires.
void galvorenConnection::finishConnect(const Link& link) {
  // The application state is never read under the lock.
  const std::string id = link.CodeOnly && ties_.accountID ? ties_.accountID() : std::string();
  std::unique_lock lock(mu);
  if (link.CodeOnly) {
    // A link any page could open must not connect an account unasked: a signed-in photographer
    // confirms, and only when there is a service to swap the code with.
    const bool noService = (client ? client->Base : ties_.site).empty();
    problem = id.empty() ? std::string(kMismatch) : noService ? std::string(kNotReached) : std::string();
    const bool ask = problem.empty();
    std::function<bool()> confirm = confirm_;
    lock.unlock();
    tellGalvoren();
    if (!ask) return;
    // The question is asked in the background because it may wait on the user, while this method
    // returns at once.
    swaps_.go("galvoren swap", [this, code = link.Code, confirm] {
      if (!confirm || !confirm()) {
        {
          std::lock_guard l(mu);
          problem = std::string(kMismatch);
        }
        tellGalvoren();
        return;
      }
      // No verifier or selection belongs to such a link, so both are empty and no selection opens
      // afterwards.
      swapGalvorenCode(code, "", "");
    });
    return;
  }
  if (pending && now().before(pending->expires) && sameState(link.State, pending->state)) {
    connecting was = std::move(*pending);
    // The attempt is used up before the swap starts, so the same link opened twice is refused the
    // second time. The move alone would leave pending set.
    pending.reset();
    if (link.Denied) {
      problem = std::string(kNotNow);
      lock.unlock();
      tellGalvoren();
      return;
    }
    lock.unlock();
    swaps_.go("galvoren swap", [this, code = link.Code, verifier = was.verifier, listID = was.listID] {
      swapGalvorenCode(code, verifier, listID);
    });
    return;
  }
  problem = std::string(kMismatch);
  pending.reset();
  lock.unlock();
  tellGalvoren();
}

void galvorenConnection::swapGalvorenCode(const std::string& code, const std::string& verifier, const std::string& listID) {
  std::string device = hostName();
  Client c = galvorenClient();
  auto got = c.Exchange(Context{}.within(30s), code, verifier, device);
  // Read after the exchange, which may take up to 30 s, so the token goes to whoever is signed in
  // when it arrives.
  std::string id = ties_.accountID ? ties_.accountID() : std::string();
  {
    std::lock_guard lock(mu);
    // Without this, a first load after the swap would replace the new token with the file's old
    // one. A failed exchange leaves an earlier token as it was.
    loadGalvorenLocked();
    if (!got) {
      problem = got.error().message();
    } else if (id.empty()) {
      // Signed out while the service answered: a token owned by nobody is not kept.
      problem = std::string(kMismatch);
    } else {
      token = got->token;
      account = got->account;
      owner = id;
      since = now();
      problem.clear();
      saveGalvorenLocked();
    }
  }
  tellGalvoren();
  // Waits until the token is stored and the lock released, because opening the selection may need
  // both.
  if (got && !id.empty() && !listID.empty() && wait_ != nullptr) wait_->openSelection(listID);
}

void galvorenConnection::disconnectGalvoren() {
  auto [tok, connected] = galvorenToken();
  // The service is told while the token is still at hand; a refusal or the 15 s limit doesn't keep
  // it from being forgotten here.
  if (connected) (void)galvorenClient().Disconnect(Context{}.within(15s), tok);  // the outcome does not matter
  forgetGalvorenToken();
  {
    std::lock_guard lock(mu);
    problem.clear();
  }
  tellGalvoren();
}

void galvorenConnection::openChoicePage() {
  std::function<void(const std::string&)> open;
  {
    std::lock_guard lock(mu);
    open = openBrowser ? openBrowser : ties_.openBrowser;
  }
  if (!ties_.page.empty() && open) open(ties_.page + "/choose/tessavine");
}

std::string galvorenConnection::statusJSON() {
  // Comes before the lock because galvorenToken takes mu itself and would deadlock.
  auto [tok, connected] = galvorenToken();
  std::lock_guard lock(mu);
  core::json::Writer w;
  w.begin_object();
  w.key("account");
  w.value(connected ? account : std::string());
  w.key("connected");
  w.value(connected);
  w.key("connecting");
  // Expiry is judged at each reading, so an abandoned attempt stops showing after ten minutes
  // though nothing clears it.
  w.value(pending.has_value() && now().before(pending->expires));
  w.key("problem");
  w.value(problem);
  if (connected) {
    w.key("since");
    w.value(core::format_rfc3339(since));
  }
  w.end_object();
  return w.take();
}

// The swaps use this object, so the destructor waits here before any member goes away.
void galvorenConnection::shutdown() { swaps_.wait(); }

}  // namespace handoff

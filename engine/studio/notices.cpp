// The notices bell: gathering the notices, the "news" task and the seen marks.
#include "studio/notices.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "atomicfile/atomicfile.h"
#include "core/format.h"
#include "proof/proof.h"
#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {
namespace fs = std::filesystem;

namespace {

#define STUDIO_SEEN_BODY_FIELDS(F) F(std::vector<std::string>, ids, kept)
struct seenBody {
  TV_DECLARE_FIELDS(STUDIO_SEEN_BODY_FIELDS)
};
TV_WALK_FIELDS(seenBody, STUDIO_SEEN_BODY_FIELDS)

std::string seenPath(const std::string& data) { return (fs::path(data) / "notices-seen.json").string(); }

// A reply that isn't an array gives an empty list, and entries that aren't objects are skipped.
// The results of the single reads are ignored, so a client with a missing or odd field is still
// listed with what could be read.
std::vector<clientNews> readClients(const core::json::Value& list) {
  std::vector<clientNews> out;
  if (!list.is_array()) return out;
  for (const auto& v : list) {
    if (!v.is_object()) continue;
    clientNews c;
    std::string at;
    (void)core::json::get(v, "id", c.id);
    (void)core::json::get(v, "album", c.album);
    (void)core::json::get(v, "round", c.round);
    (void)core::json::get(v, "status", c.status);
    (void)core::json::get(v, "approvedBy", c.approvedBy);
    // A time that is missing, empty or not RFC 3339 leaves answeredAt as it was made. The client's
    // answer still counts; only its place in the bell's order suffers.
    if (core::json::get(v, "answeredAt", at) && !at.empty()) {
      if (auto t = core::parse_rfc3339(at)) c.answeredAt = *t;
    }
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<orderNews> readOrders(const core::json::Value& list) {
  std::vector<orderNews> out;
  if (!list.is_array()) return out;
  for (const auto& v : list) {
    orderNews o;
    // One order the service words oddly doesn't hide the others.
    if (core::json::read_value(v, o)) out.push_back(std::move(o));
  }
  return out;
}

// The album's proof holds the last round's number; none when the proof can't be read.
std::optional<int64_t> lastRound(Studio& s, const std::string& albumID) {
  const std::string path = s.proofs.proofPath(albumID);
  if (path.empty()) return std::nullopt;
  auto p = proof::Load(path);
  if (!p) return std::nullopt;
  const proof::Round* last = p->Latest();
  // A proof that loads but has no round yet gives 0, which callers can tell from the nullopt of a
  // proof that couldn't be loaded.
  return last != nullptr ? last->Number : 0;
}

// Runs inside the "news" task. The two calls stand apart: when one fails, the other's answer is
// still used. The calls and the work on the album library come before the lock, so a request for
// the bell never waits on the network for notices.mu.
void fetchNews(Studio& s, const std::string& token) {
  online::Caller caller = s.caller();
  core::json::Value links, designs;
  auto linked = caller.callOnlineVia(caller.ordinary, "GET", "/v1/links", token, nullptr, &links);
  auto ordered = caller.callOnlineVia(caller.ordinary, "GET", "/v1/designs", token, nullptr, &designs);
  std::optional<std::vector<clientNews>> clients;
  std::optional<std::vector<orderNews>> orders;
  int64_t changed = 0;
  if (linked) {
    clients = readClients(links);
    changed = noteClientAnswers(s, *clients,
                                proofShelf{.albumsByLink = [&s] { return albumsByLink(s); },
                                           .lastRound = [&s](const std::string& id) { return lastRound(s, id); }});
  }
  if (ordered) orders = readOrders(designs);
  std::lock_guard lock(s.notices.mu);
  s.notices.asking = false;
  // Set even when both calls failed, so a service out of reach is asked again only after
  // kNewsEvery and not at every look at the bell.
  s.notices.heardAt = std::chrono::steady_clock::now();
  // A list is replaced only when its own call succeeded. After a failed call the bell goes on
  // showing the earlier news, while a good but empty answer clears it.
  if (clients) s.notices.clients = std::move(*clients);
  if (orders) s.notices.orders = std::move(*orders);
  s.notices.words += changed;
}

// What the bell answers, with the seen ids given.
core::json::Text answerWith(Studio& s, const std::vector<std::string>& seenList) {
  std::vector<clientNews> clients;
  std::vector<orderNews> orders;
  int64_t words = 0;
  {
    std::lock_guard lock(s.notices.mu);
    clients = s.notices.clients;
    orders = s.notices.orders;
    words = s.notices.words;
  }
  std::vector<notice> all = updateNotices(s.updates.updateNow());
  auto add = [&all](std::vector<notice> more) { std::move(more.begin(), more.end(), std::back_inserter(all)); };
  // albumsByLink loads the proof file of every album, so it is skipped when there is no client
  // news to match.
  add(clientNotices(clients, clients.empty() ? std::map<std::string, std::string>{} : albumsByLink(s)));
  std::vector<projects::Project> library = s.library ? s.library->All() : std::vector<projects::Project>{};
  add(orderNotices(orders, library));
  add(syncNotices(s.syncing.syncNow(), core::Time::now()));
  // Newest first, with notices that have no time at the end: 10:00, none, 12:00 becomes 12:00,
  // 10:00, none. Two notices without a time compare as equal, which keeps the ordering valid for
  // the sort, and the stable sort leaves equals in the order they were added: update, clients,
  // orders, sync.
  std::stable_sort(all.begin(), all.end(), [](const notice& a, const notice& b) {
    if (a.at.is_zero() || b.at.is_zero()) return !a.at.is_zero() && b.at.is_zero();
    return a.at.after(b.at);
  });
  const std::set<std::string> seen(seenList.begin(), seenList.end());
  int64_t unseen = 0;
  for (notice& n : all) {
    // The mark hangs on the id alone, so a source makes a notice count as new again by giving it
    // another id.
    n.seen = seen.contains(n.id);
    if (!n.seen) ++unseen;
  }
  // Written straight to text: the list can be long and is asked for often.
  core::json::Writer out;
  out.begin_object();
  out.key("notices");
  core::json::write_value(out, all);
  out.key("unseen");
  out.value(unseen);
  out.key("albumWords");
  out.value(words);
  out.end_object();
  return core::json::Text{out.take()};
}

void handleNotices(Studio& s, Response& w, const Request&) { sendJSON(w, noticesNow(s)); }

void handleNoticesSeen(Studio& s, Response& w, const Request& r) {
  seenBody body;
  if (!readJSON(w, r, body)) return;
  // Declared outside the block so that the lock is released before the answer is built. noticesNow
  // takes the same mutex again, and a std::mutex locked twice by one thread would hang or worse.
  core::Status saved;
  {
    // Held across the whole read-add-write, so that two marks never lose each other's ids.
    std::lock_guard lock(s.notices.mu);
    std::vector<std::string> seen = withSeen(seenNotices(s.data), body.ids);
    core::json::Value list = seen;
    saved = atomicfile::Write(seenPath(s.data), core::json::dump(list), 0600, 0700);
  }
  if (!saved) return sendError(w, 500, "That couldn't be saved: " + saved.error().message());
  sendJSON(w, noticesNow(s));
}

}  // namespace

// A file that is missing or unreadable means nothing has been seen yet: the notices show as unseen
// and the bell still answers.
std::vector<std::string> seenNotices(const std::string& dataFolder) {
  std::vector<std::string> out;
  auto text = atomicfile::ReadWhole(seenPath(dataFolder));
  if (!text) return out;
  auto v = core::json::parse(*text);
  // Returns a new empty list and not `out`, which a failed read may have partly filled.
  if (!v || !core::json::read(*v, out)) return {};
  return out;
}

// The set drops both ids already seen and repeats within the new ones: a, b with b, c, c added
// gives a, b, c. The vector keeps the order of arrival, which the trimming below relies on.
std::vector<std::string> withSeen(std::vector<std::string> seen, const std::vector<std::string>& ids) {
  std::set<std::string> had(seen.begin(), seen.end());
  for (const auto& id : ids) {
    if (had.insert(id).second) seen.push_back(id);
  }
  // The oldest ids stand at the front and go first: 498 kept ids and 5 new ones make 503, so the
  // first 3 are erased.
  if (seen.size() > kMostSeen) seen.erase(seen.begin(), seen.end() - static_cast<std::ptrdiff_t>(kMostSeen));
  return seen;
}

void hearNewsSoon(Studio& s) {
  const std::string token = s.loadAppState().token;
  {
    std::lock_guard lock(s.notices.mu);
    // Checked and set under one lock, so two requests at the same moment can't both start a fetch.
    if (s.notices.asking || token.empty() || s.online.empty()) return;
    // heardAt is empty until a first fetch has ended, so the first request doesn't wait. After
    // that, a fetch that ended 119 s ago holds the next one back and one that ended 121 s ago
    // doesn't.
    if (s.notices.heardAt && std::chrono::steady_clock::now() - *s.notices.heardAt <= kNewsEvery) return;
    s.notices.asking = true;
  }
  // The task keeps a plain pointer to the Studio, which must outlive it, and its own copy of the
  // token.
  s.accountWork.go("news", [st = &s, token] {
    struct settle {
      Studio* s;
      ~settle() {
        // A failure inside the fetch must not leave the news asking for ever.
        std::lock_guard lock(s->notices.mu);
        // After an ordinary fetch `asking` is already false and nothing happens here. When
        // fetchNews leaves by an exception, its own lock is released before this destructor runs,
        // so taking the mutex again can't block on it.
        if (s->notices.asking) {
          s->notices.asking = false;
          s->notices.heardAt = std::chrono::steady_clock::now();
        }
      }
    } settled{st};
    fetchNews(*st, token);
  });
}

// The fetch is started and not waited for, so what it brings may first show in a later answer.
core::json::Text noticesNow(Studio& s) {
  hearNewsSoon(s);
  return answerWith(s, seenNotices(s.data));
}

std::vector<notice> updateNotices(const updates::updateStatus& u) {
  notice n;
  // The id holds the version and not the state, so a notice marked as seen while downloading stays
  // seen once the update is ready.
  n.id = "update:" + u.latest;
  n.kind = "update";
  n.at = u.foundAt.is_zero() ? u.checkedAt : u.foundAt;
  if (u.state == "ready") {
    n.action = "installUpdate";
    n.title = "Tessavine " + u.latest + " is ready";
    n.words = "It installs when you close Tessavine, or restart now.";
  } else if (u.state == "downloading") {
    // Whole percents, rounded down, with an unknown total counted as 0. The next line lifts 0 to
    // 1, so 3 of 400 shows as 1% and 250 of 400 as 62%.
    int64_t percent = u.total > 0 ? u.done * 100 / u.total : 0;
    n.percent = percent < 2 ? 1 : percent;
    n.title = "Downloading Tessavine " + u.latest;
    n.words = fmt::format("{}%. You can keep working.", n.percent);
  } else {
    return {};
  }
  return {n};
}

std::vector<notice> clientNotices(const std::vector<clientNews>& clients,
                                  const std::map<std::string, std::string>& byLink) {
  std::vector<notice> out;
  for (const auto& c : clients) {
    notice n;
    if (c.status == "approved") {
      n.title = fmt::format("{}: {} approved it", c.album, c.approvedBy.empty() ? "Your client" : c.approvedBy);
      n.words = "Ready for print.";
    } else if (c.status == "changes asked") {
      n.title = fmt::format("{}: your client asked for changes", c.album);
      n.words = "Their notes are in Review.";
    } else {
      continue;
    }
    // Round and status are part of the id, as in client:link-7:2:approved, so an answer to a later
    // round, or a changed answer, shows as unseen again.
    n.id = fmt::format("client:{}:{}:{}", c.id, c.round, c.status);
    n.kind = "client";
    n.at = c.answeredAt;
    // The client's id is the link id that albumsByLink uses as its key. Without a matching album
    // the notice is still shown, but has no action to open.
    if (auto it = byLink.find(c.id); it != byLink.end()) n.projectId = it->second;
    if (!n.projectId.empty()) n.action = "openReview";
    out.push_back(std::move(n));
  }
  return out;
}

std::vector<notice> orderNotices(const std::vector<orderNews>& orders, const std::vector<projects::Project>& library) {
  static const std::map<std::string, std::string> kWords = {
      {"designing", "a designer has started on it."},
      {"review", "the design is ready for you to check."},
      {"printing", "it's at the printer."},
      {"shipped", "it's on its way."},
      {"delivered", "it's been delivered."},
  };
  std::vector<notice> out;
  for (const auto& o : orders) {
    auto words = kWords.find(o.status);
    // A status without words here, such as one the service adds later, gives no notice.
    if (words == kWords.end()) continue;
    notice n;
    n.id = "order:" + o.id + ":" + o.status;
    n.kind = "order";
    n.action = "openOrders";
    n.at = o.updatedAt;
    n.title = fmt::format("{}: {}", o.name, words->second);
    for (const auto& p : library) {
      // Without the check for an empty id, an order that has none would match the first album
      // whose designJob is empty.
      if (!o.id.empty() && p.designJob == o.id) {
        n.projectId = p.id;
        break;
      }
    }
    if (o.status == "shipped" && o.shipping && !o.shipping->tracking.empty()) {
      n.words = fmt::format("{}, tracking number {}.", o.shipping->courier, o.shipping->tracking);
    }
    out.push_back(std::move(n));
  }
  return out;
}

std::vector<notice> syncNotices(const cloudsync::syncStatus& sync, const core::Time& now) {
  std::vector<notice> out;
  for (const auto& name : sync.kept) {
    notice n;
    n.id = "kept:" + name;
    n.kind = "sync";
    n.title = fmt::format("\u201c{}\u201d was changed on two devices", name);
    n.words = "Nothing was lost. The other device's version is saved beside it in your albums.";
    n.at = sync.syncedAt;
    out.push_back(std::move(n));
  }
  if (sync.state == "full") {
    notice n;
    n.id = "sync-full";
    n.kind = "sync";
    n.title = "Your online space is full";
    n.words = "New photos stay on this device until there's space.";
    n.action = "openSettings";
    // The state has no time of its own, so it takes the present one and ranks among the newest for
    // as long as it lasts. The fixed id keeps its seen mark from one answer to the next.
    n.at = now;
    out.push_back(std::move(n));
  }
  return out;
}

std::map<std::string, std::string> albumsByLink(Studio& s) {
  std::map<std::string, std::string> out;
  if (!s.library) return out;
  for (const auto& p : s.library->All()) {
    const std::string path = s.proofs.proofPath(p.id);
    if (path.empty()) continue;
    auto loaded = proof::Load(path);
    // Albums without a readable proof or without a link are left out. If two albums hold the same
    // link, the later one in the library's list wins.
    if (loaded && !loaded->Link.empty()) out[loaded->Link] = p.id;
  }
  return out;
}

void addNoticeRoutes(Studio& s, Router& routes) {
  // Both routes answer with the whole bell, so marking notices as seen needs no second request.
  routes.add("GET /api/notices", withStudio(s, handleNotices));
  routes.add("POST /api/notices/seen", withStudio(s, handleNoticesSeen));
}

}  // namespace studio

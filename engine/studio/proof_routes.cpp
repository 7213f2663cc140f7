// The client proof routes: the proof view, sending a round, the notes and verdict of the review,
// the round pictures, the client page and sharing it. The client page (in the window, or in the
// user's own browser through the door) uses its share of them before sign-in.
#include <filesystem>

#include "core/json_fields.h"
#include "studio/edit/album_facts.h"
#include "studio/answers.h"
#include "studio/library.h"
#include "studio/routes.h"
#include "studio/spread_pictures.h"
#include "studio/static_file.h"
#include "studio/studio.h"

namespace studio {

namespace {

namespace json = core::json;

// Both halves are needed: the service's address and a signed-in token. The handlers use this to
// choose between calling the service and working on the proof kept here.
bool goesOnline(const Studio& s, const std::string& token) { return !s.online.empty() && !token.empty(); }

// The open album's name for its client. The caller holds the album lock.
std::string openAlbumName(Studio& s) {
  // Stays empty when no project is open, there is no library or the record is not found; the name
  // then has only the folder to come from.
  std::string recordName;
  if (!s.sess.projectID.empty() && s.library) {
    if (auto record = s.library->Get(s.sess.projectID)) recordName = record->name;
  }
  return proof::albumName(recordName, s.sess.folder);
}

// Everything the web interface and the client page show of the open album's proof. The caller
// holds the album lock.
json::Text proofView(Studio& s) {
  const proof::Proof& p = s.proofs.openProof();
  json::Writer w;
  w.begin_object();
  w.key("albumName");
  w.value(openAlbumName(s));
  w.key("shootKey");
  w.value(s.sess.shootKey);
  w.key("status");
  w.value(p.Status());
  w.key("round");
  // The key is written in either case, with null before the first round, while clientLink below is
  // left out when there is no page to link to.
  if (const proof::Round* latest = p.Latest()) {
    json::write_value(w, *latest);
  } else {
    w.null();
  }
  w.key("rounds");
  w.begin_array();
  for (const auto& round : p.Rounds) json::write_value(w, round);
  w.end_array();
  w.key("notes");
  w.begin_array();
  for (const auto& note : p.Notes) json::write_value(w, note);
  w.end_array();
  w.key("sending");
  w.value(s.proofing.progress().json());
  if (std::string link = proof::clientPage(s.online, p.Link); !link.empty()) {
    w.key("clientLink");
    w.value(link);
  }
  w.key("online");
  w.value(goesOnline(s, s.loadAppState().token));
  const proof::Round* latest = p.Latest();
  w.key("changedSinceSent");
  // Compares the album as it is now with the fingerprint handleSendProof put in the order. It is
  // false with no album open, before the first round, or for a round stored without a fingerprint.
  // The order of the tests matters, since both pointers are checked before they are dereferenced.
  w.value(s.sess.design && latest && !latest->Fingerprint.empty() &&
          albumFingerprint(*s.sess.design) != latest->Fingerprint);
  w.end_object();
  return {w.take()};
}

// Changes the open album's proof and answers the view made under the same hold of the lock.
void answerWith(Studio& s, Response& w, const proof::Proofs::Change& change) {
  // The change runs with s.mu held, so callers end their own hold before they come here. A change
  // that fails is answered 400 with its message, and no view is sent.
  std::lock_guard lock(s.mu);
  if (auto changed = s.proofs.changeProof(change); !changed) return sendError(w, 400, changed.error().message());
  sendJSON(w, proofView(s));
}

// Asks for a look at the online proof in the background, then answers from the proof as it is held
// now. The task keeps a reference to s, so s must outlive it.
void handleProof(Studio& s, Response& w, const Request&) {
  // The answer never waits for the look: what it brings shows in a later answer.
  s.accountWork.go("proof answers", [&s] { s.proofs.refreshFromOnline(); });
  std::lock_guard lock(s.mu);
  sendJSON(w, proofView(s));
}

// Behind the album wrapper: the album lock is held.
void handleSendProof(Studio& s, Response& w, const Request&) {
  if (!s.hasAccount.load()) return sendError(w, 401, "Log in to send to your client.");
  if (s.refuseIfBusy(w)) return;
  // Runs on the open album, before the copy is made, so that the keys recorded with the round are
  // the ones the album itself keeps. The next round needs them to find a note's spread after the
  // spreads have moved.
  ensureKeys(*s.sess.design);
  // The sending goes on after this handler has returned and the lock is free. It works from this
  // unchanging copy, so edits made meanwhile do not reach the round.
  auto copy = std::make_shared<const album::Album>(*s.sess.design);
  if (copy->spreads.empty()) return sendError(w, 400, "This album has no spreads to show.");

  proof::Sending order;
  // Fixed now, under the lock, because another album may be open by the time the sending finishes.
  order.albumID = s.proofs.openID();
  order.album = copy;
  order.name = openAlbumName(s);
  order.labels = spreadLabels(*copy);
  // Keys follow the order of the spreads, so entry i belongs to spread i of the copy.
  for (const auto& sp : copy->spreads) order.keys.push_back(sp.key);
  order.fingerprint = albumFingerprint(*copy);
  order.load = fromSpreadCopies(s.cacheRoot, s.sess.folder);
  const std::string token = s.loadAppState().token;
  const bool online = goesOnline(s, token);
  // An album with a link is refused while offline, because a round kept only on this computer
  // would leave the client's page on the earlier one. An album without a link may still be sent,
  // with the token left empty.
  if (!s.proofs.openProof().Link.empty() && !online) return sendError(w, 409, "Log in to update your client's page.");
  if (online) order.token = token;

  // The task owns the order and reports its progress through s.proofing, which proofView shows
  // under "sending". A false result means the sending did not start.
  if (!s.proofing.start([&s, order = std::move(order)](const Report& report) { return s.proofs.send(order, report); })) {
    return sendError(w, 409, "A proof is already being prepared.");
  }
  // Accepted but not finished, and the body is empty: the page follows the work through GET
  // /api/proof.
  w.status = 202;
}

// One list feeds both the struct's members and the field walk after it, so a field is added here
// and nowhere else.
#define STUDIO_DONE_BODY_FIELDS(F) F(bool, done, kept)
struct doneBody {
  TV_DECLARE_FIELDS(STUDIO_DONE_BODY_FIELDS)
};
TV_WALK_FIELDS(doneBody, STUDIO_DONE_BODY_FIELDS)

#define STUDIO_NAME_BODY_FIELDS(F) F(std::string, name, kept)
struct nameBody {
  TV_DECLARE_FIELDS(STUDIO_NAME_BODY_FIELDS)
};
TV_WALK_FIELDS(nameBody, STUDIO_NAME_BODY_FIELDS)

#define STUDIO_SHARE_BODY_FIELDS(F) F(std::string, channel, kept) F(std::string, album, kept)
struct shareBody {
  TV_DECLARE_FIELDS(STUDIO_SHARE_BODY_FIELDS)
};
TV_WALK_FIELDS(shareBody, STUDIO_SHARE_BODY_FIELDS)

void handleAddNote(Studio& s, Response& w, const Request& r) {
  // A null result means readJSON has already answered. The body is turned into a note in a second
  // step, so valid JSON of the wrong shape, such as a spread of "one", is refused separately.
  const json::Value* body = readJSON(w, r);
  if (!body) return;
  auto note = json::from_value<proof::Note>(*body);
  if (!note) return sendUnreadable(w, note.error());
  // Whatever the page says, a note from the user's own browser is the client's.
  if (r.throughDoor) note->From = "client";
  // AddNote's result is more than a plain status, so only its error is passed on. The note's
  // number and done mark do not come from the body.
  answerWith(s, w, [&](proof::Proof& p) -> core::Status {
    if (auto added = p.AddNote(*note, core::Time::now()); !added) return core::fail(added.error());
    return {};
  });
}

// An album on a client link marks the note on the link's proof, which then becomes the album's.
void noteDoneOnline(Studio& s, Response& w, const std::string& token, const std::string& link, int64_t id, bool done) {
  json::Value body = json::Value::object();
  body["done"] = done;
  json::Value reply;
  const std::string path = "/v1/links/" + online::escapeSegment(link) + "/notes/" + std::to_string(id) + "/done";
  // Called without the album lock, so a slow service does not hold up other requests.
  if (auto marked = s.caller().callOnlineJSON("POST", path, token, &body, &reply); !marked) {
    return sendError(w, 502, marked.error().message());
  }
  proof::onlineLink answered;
  if (auto read = json::read_record(reply, answered); !read) return sendError(w, 502, read.error().message());
  answerWith(s, w, [&](proof::Proof& p) -> core::Status {
    // The open album may have changed during the call. Without this check the reply would
    // overwrite a different album's proof.
    if (p.Link != link) return core::fail("Another album is now open. Try again.");
    // The whole proof is replaced, not just the one note, and the link is then set again so that
    // the album stays tied to its page.
    p = answered.Proof;
    p.Link = link;
    return {};
  });
}

// With a link and a sign-in the mark is made online first; otherwise it is made on the proof kept
// here.
void handleNoteDone(Studio& s, Response& w, const Request& r) {
  auto id = pathNumber(w, r, "id");
  if (!id) return;
  doneBody body;
  if (!readJSON(w, r, body)) return;
  std::string link;
  {
    // Only the link is copied under the lock, which must be free again before the network call and
    // before answerWith takes it.
    std::lock_guard lock(s.mu);
    link = s.proofs.openProof().Link;
  }
  if (!link.empty()) {
    if (const std::string token = s.loadAppState().token; goesOnline(s, token)) {
      return noteDoneOnline(s, w, token, link, *id, body.done);
    }
  }
  answerWith(s, w, [&](proof::Proof& p) { return p.MarkDone(*id, body.done); });
}

// Takes back a client's note only. A photographer's note is answered as if it did not exist, and
// once changes have been asked for the client's notes are refused too.
void handleClientNoteDelete(Studio& s, Response& w, const Request& r) {
  auto id = pathNumber(w, r, "id");
  if (!id) return;
  answerWith(s, w, [&](proof::Proof& p) { return p.RemoveClientNote(*id); });
}

void handleAskForChanges(Studio& s, Response& w, const Request&) {
  answerWith(s, w, [](proof::Proof& p) { return p.AskForChanges(core::Time::now()); });
}

// The name is passed on as typed; Approve trims it and refuses a blank one.
void handleApprove(Studio& s, Response& w, const Request& r) {
  nameBody body;
  if (!readJSON(w, r, body)) return;
  answerWith(s, w, [&](proof::Proof& p) { return p.Approve(body.name, core::Time::now()); });
}

// Rounds count from 1 and spreads from 0, so rounds/1/spreads/0 is the file spread-01.jpg of round
// 1. Numbers outside the round, negative ones included, end in the 404 below.
void handleSpreadPicture(Studio& s, Response& w, const Request& r) {
  auto round = pathNumber(w, r, "round");
  if (!round) return;
  auto spread = pathNumber(w, r, "spread");
  if (!spread) return;
  std::string path;
  {
    std::lock_guard lock(s.mu);
    path = s.proofs.spreadPicture(s.proofs.openID(), *round, *spread);
  }
  if (!path.empty() && r.queryValue("size") == "small") {
    // The small copy is optional: if its file is missing, path still names the full picture.
    const std::string small = proof::smallCopyPath(path);
    std::error_code ec;
    if (std::filesystem::is_regular_file(small, ec)) path = small;
  }
  if (path.empty() || !serveFile(w, r, path)) return sendError(w, 404, "This spread image doesn't exist.");
  w.headers.set("Content-Type", "image/jpeg");
  // Set only once the file has been served, so a 404 is not kept. The 86400 seconds are one day,
  // and "private" keeps the picture out of shared caches.
  w.headers.set("Cache-Control", "private, max-age=86400");
}

void handleOpenClientLink(Studio& s, Response& w, const Request&) {
  std::string page;
  {
    std::lock_guard lock(s.mu);
    page = proof::clientPage(s.online, s.proofs.openProof().Link);
  }
  if (page.empty()) return sendError(w, 404, "This album hasn't been sent online yet.");
  OpenInBrowser(page);
  w.status = 204;
}

#define STUDIO_EMAIL_BODY_FIELDS(F) F(std::string, email, kept)
struct emailBody {
  TV_DECLARE_FIELDS(STUDIO_EMAIL_BODY_FIELDS)
};
TV_WALK_FIELDS(emailBody, STUDIO_EMAIL_BODY_FIELDS)

// Hands the client's address to the album's client link; the service judges it.
void handleClientEmail(Studio& s, Response& w, const Request& r) {
  emailBody body;
  if (!readJSON(w, r, body)) return;
  std::string link;
  {
    std::lock_guard lock(s.mu);
    link = s.proofs.openProof().Link;
  }
  // Checked before the sign-in, so an album that was never sent gets this message even when the
  // user is signed out.
  if (link.empty()) return sendError(w, 409, "Send the album to your client before adding their email.");
  const std::string token = s.loadAppState().token;
  if (!goesOnline(s, token)) return sendError(w, 409, "Log in to update your client's page.");
  json::Value sent = json::Value::object();
  sent["email"] = proof::trimSpace(body.email);
  auto handed = s.caller().callOnlineJSON("POST", "/v1/links/" + online::escapeSegment(link) + "/client-email", token,
                                          &sent, nullptr);
  if (!handed) {
    // A refusal by the service keeps its own status, so 422 stays 422. Anything outside 400 to
    // 499, such as 503, becomes 502.
    const int status = handed.error().status;
    return sendError(w, status >= 400 && status <= 499 ? status : 502, handed.error().message());
  }
  w.status = 204;
}

void handleShareLink(Studio& s, Response& w, const Request& r) {
  shareBody body;
  if (!readJSON(w, r, body)) return;
  std::string page, name;
  // A named album is looked up by albumLink without the lock being held here; an empty name means
  // the open album, read under the lock.
  if (!body.album.empty()) {
    albumLinkInfo link = albumLink(s, body.album);
    page = link.clientLink;
    name = link.albumName;
  } else {
    std::lock_guard lock(s.mu);
    page = proof::clientPage(s.online, s.proofs.openProof().Link);
    name = openAlbumName(s);
  }
  if (page.empty()) return sendError(w, 404, "This album hasn't been shared online yet.");
  auto address = proof::shareAddress(body.channel, page, name);
  if (!address) return sendError(w, 400, "This sharing option isn't available.");
  OpenInBrowser(*address);
  w.status = 204;
}

void handleProofPage(Response& w, const Request&) {
  w.status = 302;
  w.headers.set("Location", "/proof.html");
}

}  // namespace

// Empty only when the session has neither a project nor a folder.
std::string openAlbumID(const session& sess) {
  if (sess.projectID.empty() && sess.folder.empty()) return {};
  return workKey(sess);
}

// Sending alone goes through withAlbum, which holds the album lock and answers 404 when no album
// is open. The other handlers take the lock themselves, so moving one to withAlbum means removing
// its own locking.
void addProofRoutes(Studio& s, Router& routes) {
  routes.add("GET /api/proof", withStudio(s, handleProof));
  routes.add("POST /api/proof/send", withAlbum(s, handleSendProof));
  routes.add("POST /api/proof/notes", withStudio(s, handleAddNote));
  routes.add("POST /api/proof/notes/{id}/done", withStudio(s, handleNoteDone));
  routes.add("POST /api/proof/notes/{id}/delete", withStudio(s, handleClientNoteDelete));
  routes.add("POST /api/proof/changes", withStudio(s, handleAskForChanges));
  routes.add("POST /api/proof/approve", withStudio(s, handleApprove));
  routes.add("GET /api/proof/rounds/{round}/spreads/{spread}", withStudio(s, handleSpreadPicture));
  routes.add("POST /api/proof/open-link", withStudio(s, handleOpenClientLink));
  routes.add("POST /api/proof/client-email", withStudio(s, handleClientEmail));
  routes.add("POST /api/proof/share", withStudio(s, handleShareLink));
  routes.add("GET /proof", handleProofPage);
}

}  // namespace studio

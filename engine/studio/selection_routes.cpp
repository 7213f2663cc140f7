// The selection service's connection (GET /api/galvoren and its connect, disconnect and choose)
// and a client's waiting selection (/api/selection/...): each a few lines over the hand-off's
// objects that the service owns.
#include <sys/stat.h>

#include <algorithm>

#include "core/json.h"
#include "core/log.h"
#include "core/json_fields.h"
#include "handoff/connection.h"
#include "handoff/waiting.h"
#include "photo/scan.h"
#include "selection/selection.h"
#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {
namespace {

// The most names any one list in an answer carries. The counts beside the lists are not cut: with
// 100 listed photos of which 75 are missing, the answer says total 100 and found 25 but names only
// 60.
constexpr size_t kListed = 60;

// The fields are listed once and the list is handed to both the declaration and the walk below, so
// a field added here reaches both.
#define STUDIO_SELECTION_USE_FIELDS(F) \
  F(std::string, folder, kept)         \
  F(bool, allowCopy, kept)
struct selectionUseBody {
  TV_DECLARE_FIELDS(STUDIO_SELECTION_USE_FIELDS)
};
TV_WALK_FIELDS(selectionUseBody, STUDIO_SELECTION_USE_FIELDS)

#define STUDIO_SELECTION_DOWNLOAD_FIELDS(F) F(std::string, folder, kept)
struct selectionDownloadBody {
  TV_DECLARE_FIELDS(STUDIO_SELECTION_DOWNLOAD_FIELDS)
};
TV_WALK_FIELDS(selectionDownloadBody, STUDIO_SELECTION_DOWNLOAD_FIELDS)

struct selectionAnswer {
  // Stays empty unless the folder of links was built and no photo still needs a copy;
  // handleSelectionUse takes a filled one as part of its sign that the selection is done with.
  std::string folder;
  int64_t total = 0, found = 0;
  std::vector<std::string> missing, unreadable, different, notes;
  // missingBytes adds up every missing photo with a known size, also those past the kListed names
  // shown.
  int64_t needCopyCount = 0, needCopyBytes = 0, missingBytes = 0;
};

// Writes every key even when its value is empty or zero, so a reader of the answer need not allow
// for absent ones.
std::string answerText(const selectionAnswer& a) {
  core::json::Writer w;
  auto list = [&w](const char* key, const std::vector<std::string>& items) {
    w.key(key);
    w.begin_array();
    for (const auto& i : items) w.value(i);
    w.end_array();
  };
  w.begin_object();
  w.key("folder");
  w.value(a.folder);
  w.key("total");
  w.value(a.total);
  w.key("found");
  w.value(a.found);
  list("missing", a.missing);
  list("unreadable", a.unreadable);
  list("different", a.different);
  list("notes", a.notes);
  w.key("needCopyCount");
  w.value(a.needCopyCount);
  w.key("needCopyBytes");
  w.value(a.needCopyBytes);
  w.key("missingBytes");
  w.value(a.missingBytes);
  w.end_object();
  return w.take();
}

// Matches the listed photos against the folder's own files and makes the selection folder of
// links for those found.
core::Result<selectionAnswer> matchSelection(const std::vector<selection::Entry>& entries, const std::string& folder,
                                             const std::string& name, bool allowCopy, int& status) {
  // Each failing path sets `status` before it returns; on success it is left as the caller had it.
  struct stat st{};
  if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    status = 400;
    return core::fail("Choose the folder your photos are in first.");
  }
  // Listing a folder takes the read permission and reaching the files in it takes the execute one,
  // so both are asked for.
  if (::access(folder.c_str(), R_OK | X_OK) != 0) {
    status = 400;
    return core::fail("That folder could not be read.");
  }
  selection::Matched m = selection::Match(entries, selection::filesIn(folder), photo::IsPhotoFile);
  selectionAnswer a;
  a.total = static_cast<int64_t>(entries.size());
  a.found = static_cast<int64_t>(m.hits.size());
  for (size_t i = 0; i < m.missing.size() && i < kListed; i++) a.missing.push_back(m.missing[i]);
  for (size_t i = 0; i < m.unreadable.size() && i < kListed; i++) a.unreadable.push_back(m.unreadable[i]);
  // Built from the full m.missing, not from the shortened a.missing, so that the bytes also cover
  // names past the 60th. A listed size of zero or less adds nothing.
  std::set<std::string> missing(m.missing.begin(), m.missing.end());
  for (const auto& e : entries) {
    if (missing.contains(e.Name) && e.Size > 0) a.missingBytes += e.Size;
  }
  for (size_t i = 0; i < m.mismatches.size() && i < kListed; i++) {
    const auto& d = m.mismatches[i];
    // Megabytes here are millions of bytes: 24300000 is shown as 24.3 MB.
    a.different.push_back(fmt::format("{} (Galvoren has {:.1f} MB, your file is {:.1f} MB)", d.Name,
                                      static_cast<double>(d.Listed) / 1e6, static_cast<double>(d.Have) / 1e6));
  }
  for (const auto& h : m.hits) {
    // The limit counts notes and not hits, so hits without a note use up no place.
    if (a.notes.size() >= kListed) break;
    if (!h.Note.empty()) a.notes.push_back(h.entry.Name + ": " + h.Note);
  }
  // With no hits nothing is built: the answer still succeeds, with found at 0 and an empty folder.
  if (!m.hits.empty()) {
    auto built = selection::Build(folder, name, m.hits, allowCopy);
    if (!built) {
      status = 500;
      return core::fail("Tessavine could not make the folder for these photos: " + built.error().message());
    }
    // A photo left out of the folder is not there for the album: it counts as not found, so that
    // the photographer sees its name and may download it instead.
    for (const selection::LeftOut& l : built->leftOut) {
      core::logf("the selection's photo {} was left out of its folder: {}", l.Name, l.Why);
      // Ten hits of which two are left out end as found 8, which also keeps found below total and
      // so the selection waiting.
      a.found--;
      if (a.missing.size() < kListed) a.missing.push_back(l.Name);
      a.missingBytes += l.Size;
    }
    a.needCopyCount = built->needCopy;
    a.needCopyBytes = built->needCopyBytes;
    // While photos need a copy the folder is withheld, and the answer gives their number and size
    // instead.
    if (a.needCopyCount == 0) a.folder = built->folder;
  }
  return a;
}

void handleGalvorenStatus(Studio& s, Response& w, const Request&) { sendJSON(w, core::json::Text{s.galvoren.statusJSON()}); }

void handleGalvorenConnect(Studio& s, Response& w, const Request&) {
  if (!s.galvoren.startConnect(s.selectionWait.pendingListID())) {
    return sendError(w, 500, "Couldn't connect to Galvoren. Try again.");
  }
  sendJSON(w, core::json::Text{"{}"});
}

void handleGalvorenDisconnect(Studio& s, Response& w, const Request&) {
  s.galvoren.disconnectGalvoren();
  sendJSON(w, core::json::Text{"{}"});
}

void handleGalvorenChoose(Studio& s, Response& w, const Request&) {
  // The second part of the token's pair tells whether there is a connection to use; without one
  // the choice page is not opened.
  if (!s.galvoren.galvorenToken().second) return sendError(w, 409, handoff::kConnectFirst);
  s.galvoren.openChoicePage();
  sendJSON(w, core::json::Text{"{}"});
}

void handleSelectionPending(Studio& s, Response& w, const Request&) {
  sendJSON(w, core::json::Text{s.selectionWait.pendingJSON()});
}

void handleSelectionUse(Studio& s, Response& w, const Request& r) {
  selectionUseBody b;
  if (!readJSON(w, r, b)) return;
  // State, name and entries are all taken from this one object, so the state checked here belongs
  // to the entries matched below.
  handoff::readySelection ready = s.selectionWait.snapshot();
  if (ready.state != "ready") return sendError(w, 409, handoff::kNoSelection);
  int status = 0;
  auto a = matchSelection(ready.entries, b.folder, ready.name, b.allowCopy, status);
  if (!a) return sendError(w, status, a.error().message());
  // The selection is dropped only when every listed photo is in the finished folder. At 8 of 10 it
  // stays, so the same selection can be used again with another folder or downloaded.
  if (!a->folder.empty() && a->found == a->total) s.selectionWait.clear();
  sendJSON(w, core::json::Text{answerText(*a)});
}

void handleSelectionDismiss(Studio& s, Response& w, const Request&) {
  s.selectionWait.clear();
  sendJSON(w, core::json::Text{"{}"});
}

void handleSelectionDownload(Studio& s, Response& w, const Request& r) {
  selectionDownloadBody b;
  if (!readJSON(w, r, b)) return;
  // A value here is a refusal with its own status and sentence; an empty result means the download
  // was accepted.
  if (auto refused = s.selectionWait.startDownload(b.folder)) return sendError(w, refused->status, refused->sentence);
  sendJSON(w, core::json::Text{"{}"});
}

}  // namespace

void addGalvorenRoutes(Studio& s, Router& routes) {
  routes.add("GET /api/galvoren", withStudio(s, handleGalvorenStatus));
  routes.add("POST /api/galvoren/connect", withStudio(s, handleGalvorenConnect));
  routes.add("POST /api/galvoren/disconnect", withStudio(s, handleGalvorenDisconnect));
  routes.add("POST /api/galvoren/choose", withStudio(s, handleGalvorenChoose));
}

// Adds the connection's routes as well, so a caller that uses this one has no need to call
// addGalvorenRoutes itself.
void addSelectionRoutes(Studio& s, Router& routes) {
  addGalvorenRoutes(s, routes);
  routes.add("GET /api/selection/pending", withStudio(s, handleSelectionPending));
  routes.add("POST /api/selection/use", withStudio(s, handleSelectionUse));
  routes.add("POST /api/selection/dismiss", withStudio(s, handleSelectionDismiss));
  routes.add("POST /api/selection/download", withStudio(s, handleSelectionDownload));
}

}  // namespace studio

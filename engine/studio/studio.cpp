#include "studio/studio.h"

#include <chrono>

#include "accounts/client.h"
#include "accounts/service.h"
#include "studio/account_data.h"
#include "studio/answers.h"
#include "studio/cloud_albums.h"
#include "studio/edit/design_file.h"
#include "studio/folders.h"
#include "studio/library_file.h"
#include "studio/passes.h"
#include "studio/plan_build.h"

namespace studio {

namespace {

// What the syncer is handed: app.json's token and mode, the library, the shoot memory and the
// thumbnail cache.
void tieSyncing(Studio& s) {
  auto site = online::originOf(s.site);
  s.syncing.tie(cloudsync::Ties{
      .data = s.data,
      .siteHost = site ? site->host : s.site,
      .library = [st = &s] { return st->library; },
      .online = [st = &s] { return st->caller(); },
      .storage = [st = &s] { return st->storageClient; },
      .app = [st = &s] {
        appState a = st->loadAppState();
        return cloudsync::appView{a.token, a.sync};
      },
      .shootFile = [st = &s](const std::string& folder) { return shootMemoryPath(*st, folder); },
      .readShoot = [st = &s](const std::string& folder) -> std::optional<std::vector<cloudsync::keptPhoto>> {
        shootMemory m = readShootMemory(*st, folder);
        if (!m.ok) return std::nullopt;
        std::vector<cloudsync::keptPhoto> out;
        out.reserve(m.photos.size());
        for (const auto& p : m.photos) out.push_back({p.ID, p.Path, p.TurnClockwise, p.Width, p.Height});
        return out;
      },
      .copyPlace = [st = &s](const std::string& folder, const std::string& photo, int size) {
        return thumbCache{st->cacheRoot}.path(folder, photo, size);
      },
      .makeCopy = [st = &s](const std::string& folder, const cloudsync::keptPhoto& k, int size) {
        photo::Photo p;
        p.ID = k.id;
        p.Path = k.path;
        p.TurnClockwise = k.turn;
        p.Width = k.width;
        p.Height = k.height;
        if (k.width > 0 && k.height > 0) p.Aspect = static_cast<double>(k.width) / static_cast<double>(k.height);
        return thumbCache{st->cacheRoot}.ensure(folder, size, p);
      },
      .noteSeen = [st = &s](const std::vector<cloudsync::cloudFile>& files) { st->syncing.noteSeen(files); },
      .noteSeenOnline = [st = &s](const std::string& token, const std::vector<std::string>& paths) {
        st->syncing.noteSeenOnline(token, paths);
      },
      .ourSideGoes = [st = &s](const std::string& token, const cloudsync::cloudList& online, const cloudsync::syncFile& f) {
        return st->syncing.ourSideGoes(token, online, f);
      },
      .albumOpen = [st = &s](const std::string& id) {
        std::lock_guard lock(st->mu);
        return st->sess.projectID == id && st->sess.design != nullptr;
      },
      .cloudHome = [st = &s] { return st->cloudHomeFolder(); },
      .safeName = [](std::string_view name) { return safeFileName(name); },
      .takeShoot = [st = &s](const std::string& folder, const std::string& downloaded) {
        return shootFromCloud(*st, folder, downloaded);
      },
  });
  s.forgetSyncedShoots = [st = &s] { st->syncing.forgetShoots(); };
  s.wakeLoops = [st = &s] {
    st->syncing.wake();
    st->updates.wake();
  };
}

void tieUpdates(Studio& s) {
  s.updates.tie(updates::Ties{
      .data = s.data,
      .online = [st = &s] { return st->caller(); },
      .releaseClient = [st = &s] { return st->releaseClient; },
      .app = [st = &s] {
        appState a = st->loadAppState();
        return updates::appView{a.token, a.updates};
      },
  });
}

}  // namespace

editContext editContextOf(const Studio& s) {
  editContext ctx;
  if (!s.sess.projectID.empty() && s.library) ctx.record = s.library->Get(s.sess.projectID);
  ctx.cover = s.cover.get();
  ctx.chapterOrder = [&order = s.chapterOrder] { return order.learnedChapterOrder(); };
  return ctx;
}

void warmAICache(Studio& s) {
  std::lock_guard making(s.aiCacheMu);
  std::optional<aiCacheSource> from;
  editContext ctx;
  {
    std::lock_guard lock(s.mu);
    ctx = editContextOf(s);
    from = staleAICacheSource(s.sess, ctx);
  }
  if (!from) return;
  peopleCache made = makeAICache(*from, ctx);
  std::lock_guard lock(s.mu);
  putAICache(s.sess, editContextOf(s), std::move(made));
}

std::unique_ptr<Studio> New(std::string cacheRoot, std::string dataFolder) {
  auto s = std::make_unique<Studio>();
  s->cacheRoot = std::move(cacheRoot);
  s->data = std::move(dataFolder);
  s->sess = freshSession();
  s->site = TV_SITE_ADDRESS;
  s->ordinaryClient = online::ordinaryClient("");
  s->uploadClient = online::uploadClient("");
  s->storageClient = online::storageClient("");
  s->releaseClient = updates::releaseClient("");
  // The local account service answers every account operation until an online service is set.
  s->accounts = accounts::localAccounts(s->data, localSecret(s->data));
  // A plain app.json of an older version is enciphered before the state is first read.
  s->lockOldPrefs();
  // Before the library is read: a hand-over the last run was killed in is put back first.
  settleHandOver(*s);
  s->hasAccount.store(!s->loadAppState().token.empty());
  s->library = openLibrary(s->data);
  // Writes cut off by a crash or a kill leave their temporaries behind; the walk of a large
  // thumbnail cache runs beside the start.
  s->warming.go("clearing old temporaries", [st = s.get()] {
    for (const std::string& folder : {st->data, st->cacheRoot}) {
      if (!folder.empty()) clearStaleTemporaries(folder, kStaleTemporary, st->goingAway);
    }
  });
  s->keepSaving(s->loadAppState().autosaveSeconds);
  s->proofs.tie(proof::Ties{.data = s->data,
                            .openAlbum = [st = s.get()] { return openAlbumID(st->sess); },
                            .noteProgress = [st = s.get()] { st->progress.noteProgress(); },
                            .online = [st = s.get()] { return st->caller(); },
                            .token = [st = s.get()] { return st->loadAppState().token; }});
  tieSyncing(*s);
  tieUpdates(*s);
  s->orders.tie(orders::Ties{.data = s->data,
                              .library = [st = s.get()] { return st->library; },
                              .online = [st = s.get()] { return st->caller(); }});
  s->galvoren.tie(handoff::Ties{.data = s->data,
                                .site = TV_GALVOREN_SITE,
                                .page = TV_GALVOREN_PAGE,
                                .accountID = [st = s.get()] { return st->loadAppState().account.id; },
                                .openBrowser = [](const std::string& a) { OpenInBrowser(a); },
                                .cloudHome = [st = s.get()] { return st->cloudHomeFolder(); }});
  s->afterShoot.loadProof = [](Studio& st) { st.proofs.open(openAlbumID(st.sess)); };
  s->afterShoot.albumSteps = openAlbumSteps;
  s->afterShoot.lookCloser = startLookingCloser;
  s->afterShoot.facesLater = findFacesLater;
  return s;
}

Studio::~Studio() {
  // The jobs run on threads of their own and start passes of their own as they end: they stop
  // before the passes are awaited, and both before any member they use goes away.
  goingAway = true;
  for (backgroundJob* job : {&scan, &printing, &proofing, &sending}) job->stop(std::chrono::seconds(20));
  // A swap opens a selection and a selection's tasks call the connection: swaps end first.
  galvoren.shutdown();
  selectionWait.shutdown();
  warming.wait();
  passWork.wait();
  accountWork.wait();
}

void Studio::UseOnlineAccounts(std::string base) {
  // The host as the address parser lower-cases it; none when the address has none.
  auto origin = online::originOf(base);
  std::string host = origin ? origin->host : std::string();
  ordinaryClient = online::ordinaryClient(host);
  uploadClient = online::uploadClient(host);
  storageClient = online::storageClient(host);
  releaseClient = updates::releaseClient(host);
  auto client = std::make_shared<accounts::Client>();
  client->Version = [this] { return appVersion(); };
  client->System = std::string(kSystemName);
  client->URL = base;
  std::tie(client->Computer, client->ComputerName) = thisComputer();
  accounts = std::move(client);
  online = std::move(base);
  // With no online service nothing is ever sent.
  if (!online.empty()) std::call_once(syncStarted, [this] { syncing.syncLoop(); });
}

bool Studio::refuseIfBusy(Response& w) {
  if (proofing.running()) {
    sendError(w, 409, "Your client's page is still being updated. Try again once it's done.");
    return true;
  }
  if (printing.running()) {
    sendError(w, 409, "An export is still running. Try again once it's done.");
    return true;
  }
  return false;
}

std::string Studio::appVersion() const { return updates.version(); }

void Studio::EnableUpdates(std::string version, std::function<void()> quit) {
  updates.EnableUpdates(std::move(version), std::move(quit));
}

void Studio::InstallUpdateOnClose() { updates.InstallUpdateOnClose(); }

void Studio::sayWhichApp(Headers& h) const {
  std::string version = appVersion();
  if (version.empty()) return;
  h.set("X-Tessavine-Version", version);
  h.set("X-Tessavine-System", std::string(kSystemName));
}

}  // namespace studio

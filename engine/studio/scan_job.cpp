// The scan job: a folder of photos becomes the open shoot, from its memory when that still holds,
// else by reading every photo, with the photo AI looking at them when it is ready.
#include <chrono>
#include <filesystem>
#include <optional>

#include "album/album.h"
#include "guide/guide.h"
#include "photo/camera_clocks.h"
#include "photo/faces.h"
#include "photo/photo_ai.h"
#include "photo/scan.h"
#include "safego/safego.h"
#include "studio/passes.h"
#include "studio/saving.h"
#include "studio/shoot.h"
#include "studio/studio.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

constexpr int64_t kMiB = int64_t{1} << 20;

void askToLookCloser(Studio& s, const std::string& folder, const std::string& key) {
  if (s.afterShoot.lookCloser) s.afterShoot.lookCloser(s, folder, key);
}

// Scores the photos when the album uses a share of them. None: the job was stopped.
std::optional<std::vector<photo::Photo>> chosen(Studio& s, const std::string& folder, const std::string& albumID,
                                                std::vector<photo::Photo> photos) {
  int64_t n = choosesFrom(s, albumID, photos);
  if (n <= 0) return photos;
  auto scored = scoreBeauty(s, folder, n, choosingOf(s, albumID), photos);
  if (!scored) return std::nullopt;
  return std::move(*scored);
}

core::Result<std::string> scanJob(Studio& s, const std::string& folder, const std::string& albumID,
                                  const Report& report) {
  // Stamps from before anything is read: a file that changes while the job runs makes the
  // memory written with them stale.
  fileStamps stamps = folderStamps(folder).value_or(fileStamps{});

  if (auto remembered = rememberedAndLooked(s, folder); remembered && choosesFrom(s, albumID, remembered->photos) > 0) {
    std::vector<std::string> leftOut = leftOutOf(remembered->files, remembered->photos);
    auto scored = chosen(s, folder, albumID, std::move(remembered->photos));
    if (!scored) return std::string();
    rememberShoot(s, folder, stamps, *scored);
    std::string key = openShoot(s, folder, albumID, std::move(*scored), std::move(leftOut));
    askToLookCloser(s, folder, key);
    return folder;
  }

  const bool fast = photo::FastFaces().has_value();
  auto copies = std::make_shared<faceCopies>();
  const bool lookCloser = fast && photoAIReady(s);
  const thumbCache cache{s.cacheRoot};

  photo::ScanOptions options;
  options.DecodeWhenNoPreview = true;
  options.Workers = photo::PhotoAIWorkers();
  options.OnProgress = [&report](int done, int total) { report(done, total); };
  trayWriters copiesOut(cache, folder, trayWriterCount(options.Workers));
  options.OnLook = [&copiesOut](const photo::Photo& p, photo::Image& look) { copiesOut.put(p, std::move(look)); };
  options.FacesLater = !fast;
  options.OnFaceCopy = [copies](photo::FaceCopy c) { copies->keep(std::move(c)); };
  options.LookCloser = lookCloser;
  options.Stop = [&s] { return s.scan.stopped(); };
  std::vector<std::string> leftOut;
  options.OnLeftOut = [&leftOut](const std::string& path, const core::Error&) {
    leftOut.push_back(fs::path(path).filename().string());
  };

  auto read = photo::Scan(folder, options);
  copiesOut.finish();
  if (!read) {
    if (read.error().is(photo::ErrStopped)) return std::string();
    return core::fail(read.error());
  }
  auto photos = chosen(s, folder, albumID, std::move(*read));
  if (!photos) return std::string();

  if (fast) {
    rememberShoot(s, folder, stamps, *photos);
    std::string key = openShoot(s, folder, albumID, std::move(*photos), std::move(leftOut));
    askToLookCloser(s, folder, key);
    return folder;
  }
  std::vector<photo::Photo> forFaces = *photos;
  std::string key = openShoot(s, folder, albumID, std::move(*photos), std::move(leftOut));
  if (s.afterShoot.facesLater) {
    s.passWork.go("faces", [&s, folder, key, stamps, forFaces = std::move(forFaces), copies]() mutable {
      s.afterShoot.facesLater(s, folder, key, stamps, std::move(forFaces), copies->take());
    });
  }
  return folder;
}

}  // namespace

std::mutex& modelFetchLock() {
  static std::mutex mu;
  return mu;
}

bool startScan(Studio& s, const std::string& folder, const std::string& albumID) {
  return s.scan.start([&s, folder, albumID](const Report& report) { return scanJob(s, folder, albumID, report); });
}

bool photoAIHereAndWorking() { return photo::PhotoAINeeds().toFetch == 0 && bool(photo::PhotoAIWorks()); }

bool photoAIReady(Studio& s) {
  if (photo::PhotoAINeeds().toFetch > 0) {
    std::lock_guard fetching(modelFetchLock());
    s.scan.setStage("fetching");
    // A stop of the job does not cancel the download: the files are wanted all the same.
    auto fetched = photo::FetchPhotoAI(std::stop_token{}, [&s](int64_t done, int64_t total) {
      s.scan.report(done / kMiB, total / kMiB);
    });
    s.scan.setStage("");
    if (!fetched) return false;
  }
  return bool(photo::PhotoAIWorks());
}

std::optional<shootMemory> rememberedAndLooked(Studio& s, const std::string& folder) {
  auto memory = validShootMemory(s, folder);
  if (!memory) return std::nullopt;
  if (lookedCount(memory->photos) > 0) return memory;
  // Nobody looked at these photos: reuse them only while the photo AI could not look anyway.
  if (photoAIHereAndWorking()) return std::nullopt;
  return memory;
}

bool openRemembered(Studio& s, const std::string& folder, const std::string& albumID) {
  if (s.scan.running()) return false;
  auto memory = rememberedAndLooked(s, folder);
  if (!memory) return false;
  if (choosesFrom(s, albumID, memory->photos) > 0) return false;
  // The files the first reading left out are still there and still not photos: the stamps held.
  std::vector<std::string> leftOut = leftOutOf(memory->files, memory->photos);
  std::string key = openShoot(s, folder, albumID, std::move(memory->photos), std::move(leftOut));
  askToLookCloser(s, folder, key);
  return true;
}

namespace {

// A new library album is built as its shoot opens, and the build reads the shoot's AI cache: the
// cache is made from the photos first, before the album lock is taken for the opening.
std::optional<peopleCache> cacheForFirstBuild(Studio& s, const std::string& albumID,
                                              const std::vector<photo::Photo>& photos) {
  if (albumID.empty()) return std::nullopt;
  editContext ctx;
  {
    std::lock_guard lock(s.mu);
    if (!s.firstBuild.contains(albumID)) return std::nullopt;
    ctx = editContextOf(s);
  }
  ctx.record = s.library->Get(albumID);
  // A fresh session has no kind of its own: the record's is the shoot's.
  const std::string kind = ctx.record ? ctx.record->kind : std::string();
  return makeAICache(aiCacheSource{photos, kind, {}, lookedCount(photos)}, ctx);
}

}  // namespace

std::string openShoot(Studio& s, const std::string& folder, const std::string& albumID,
                      std::vector<photo::Photo> photos, std::vector<std::string> leftOut) {
  std::optional<peopleCache> made = cacheForFirstBuild(s, albumID, photos);
  std::lock_guard lock(s.mu);
  const std::string sizeName = s.sess.guidelines.SizeName;
  clearPreviews(s);
  s.sess = freshSession();
  s.sess.folder = folder;
  s.sess.shoot = std::move(photos);
  s.sess.leftOut = std::move(leftOut);
  s.sess.projectID = albumID;
  auto record = albumID.empty() ? std::nullopt : s.library->Get(albumID);
  s.sess.story = record && record->story == "time" ? "time" : "";
  s.sess.shootKey = newShootKey(folder);
  s.sess.recommended = guide::Recommend(static_cast<int64_t>(s.sess.shoot.size()), sizeName);
  s.sess.guidelines = s.sess.recommended.Guidelines;
  if (s.afterShoot.loadProof) s.afterShoot.loadProof(s);
  s.sess.facesPending = photo::AnyFacesPending(s.sess.shoot);
  s.sess.photoAI = aiProgress{};
  s.sess.photoAI.looked = lookedCount(s.sess.shoot);
  if (made) {
    // Made from these very photos; kept only if its kind and looked count are the session's.
    made->shootKey = s.sess.shootKey;
    putAICache(s.sess, editContextOf(s), std::move(*made));
  }
  s.sess.designNames = coupleNames(s.sess, editContextOf(s));
  s.sess.designDate = shootDate(s.sess.shoot);
  if (!albumID.empty() && s.afterShoot.albumSteps) s.afterShoot.albumSteps(s);
  s.sess.designDate = albumDate(s.sess);
  return s.sess.shootKey;
}

void clearPreviews(Studio& s) {
  std::error_code ec;
  fs::remove_all(fs::path(s.data) / "preview", ec);
}

void useSizeForNextShoot(Studio& s, const std::string& sizeName) {
  if (!album::SpecFromSizeName(sizeName, 20)) return;
  std::lock_guard lock(s.mu);
  s.sess.guidelines.SizeName = sizeName;
}

bool isTeamOrder(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  return fs::exists(fs::path(folder) / "Tessavine order.txt", ec);
}

int64_t lookedCount(const std::vector<photo::Photo>& photos) {
  int64_t n = 0;
  for (const photo::Photo& p : photos) n += photo::LookedNow(p) ? 1 : 0;
  return n;
}

std::string workKey(const session& sess) { return sess.projectID.empty() ? shortHash(sess.folder) : sess.projectID; }

}  // namespace studio

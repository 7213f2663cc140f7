// The placed photos of the open album: their names, and an export that copies their files,
// numbered in album order, into a folder beside the album's photos. The copying runs as a job
// in the printing slot on copies, so the album can be edited meanwhile.
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "atomicfile/atomicfile.h"
#include "studio/edit/album_facts.h"
#include "studio/answers.h"
#include "studio/cloud_albums.h"
#include "studio/photo_files.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

// Keeps the placed order and drops ids outside the photo list: with 3 photos, ids 2, -1, 0, 3 give
// the paths of 2 and 0.
std::vector<std::string> placedPaths(const album::Album& a) {
  std::vector<std::string> paths;
  for (int64_t id : placedPhotos(a)) {
    if (id >= 0 && static_cast<size_t>(id) < a.photos.size()) paths.push_back(a.photos[static_cast<size_t>(id)].Path);
  }
  return paths;
}

}  // namespace

// An id counts at its first box only, so boxes 5, 3, 5 give 5, 3. Ids are not checked against the
// photo list here.
std::vector<int64_t> placedPhotos(const album::Album& a) {
  std::vector<int64_t> ids;
  std::set<int64_t> seen;
  for (const auto& sp : a.spreads) {
    for (const auto& box : sp.boxes) {
      if (seen.insert(box.photoId).second) ids.push_back(box.photoId);
    }
  }
  return ids;
}

void handlePhotoNames(Studio& s, Response& w, const Request&) {
  core::json::Value names = core::json::Value::array();
  for (const auto& p : placedPaths(*s.sess.design)) names.push_back(lastElement(p));
  core::json::Value v = core::json::Value::object();
  v["names"] = std::move(names);
  sendJSON(w, v);
}

void handleExportPhotos(Studio& s, Response& w, const Request&) {
  if (s.refuseIfBusy(w)) return;
  const album::Album& a = *s.sess.design;
  if (std::string missing = missingProblem({}, a); !missing.empty()) return sendError(w, 409, missing);
  std::vector<std::string> paths = placedPaths(a);
  std::string folder = (fs::path(s.sess.folder) / kPhotoExportFolder).string();
  projects::Project record = s.library->Get(s.sess.projectID).value_or(projects::Project{});
  // The job runs on after this request, so paths, folder and record are held by value; s is a
  // reference and must outlive the job.
  bool started = s.printing.start([&s, paths, folder, record](const Report& report) -> core::Result<std::string> {
    if (record.photosOnline) {
      s.printing.setStage("photos");
      // The files must be fetched before the loop below reads them; a failed fetch ends the job
      // before the folder is made.
      if (auto st = fetchOriginals(s, paths, report, record); !st) return core::fail(st.error());
      s.printing.setStage("");
    }
    if (auto st = atomicfile::MakeFolders(folder, 0755); !st) return core::fail(st.error());
    const auto n = static_cast<int64_t>(paths.size());
    for (int64_t i = 0; i < n; ++i) {
      const std::string& from = paths[static_cast<size_t>(i)];
      // Counted from 1 and padded to three digits, so names sort in album order up to 999, as in
      // "001 IMG_5.jpg". The number also keeps apart photos of the same name from different
      // folders.
      std::string name = fmt::format("{:03d} {}", i + 1, lastElement(from));
      // The first copy that fails ends the job; files already copied stay in the folder.
      if (auto st = copyFile(from, (fs::path(folder) / name).string()); !st)
        return core::fail(core::wrapf(st.error(), "copying {}", lastElement(from)));
      report(i + 1, n);
    }
    return folder;
  });
  if (!started) return sendError(w, 409, "Files are already being prepared.");
  w.status = 202;
}

}  // namespace studio

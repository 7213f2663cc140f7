// The profile picture: kept as a file in the data folder, served to the web interface and kept
// level with the online service (a new or removed picture goes up, one that exists only online
// comes down once per run).
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <string>

#include "atomicfile/atomicfile.h"
#include "core/log.h"
#include "photo/decode.h"
#include "studio/account_data.h"
#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/static_file.h"
#include "studio/studio.h"

namespace studio {
namespace {

namespace fs = std::filesystem;
namespace json = core::json;

// Keeps one picture file per account, named after the account id, and lets the web interface read,
// replace or delete it. A change is made on disk first and then sent online in a background task,
// so a failed upload is only logged and the request still succeeds. Matching compares the local
// file with the account's online picture time and copies whichever side is missing. Bytes from the
// web interface or from the online service are stored only when they are within the size limit and
// their header reads as JPEG or PNG.
constexpr size_t kPictureLimit = 4194304;

// The type a picture is served as: only a JPEG or a PNG whose header reads has one.
std::string pictureType(std::string_view bytes) {
  auto h = photo::ReadHeader(bytes);
  if (!h) return "";
  if (h->format == photo::Format::jpeg) return "image/jpeg";
  if (h->format == photo::Format::png) return "image/png";
  return "";
}

// Serves the picture file with its own type, answering conditional and range requests.
void servePicture(Response& w, const Request& r, const std::string& path) {
  struct stat st {};
  // The stat comes first because its modification time goes to serveFileBytes along with the
  // bytes. A missing file, an unreadable one and one that is no picture all end in the same 404.
  auto bytes = path.empty() || ::stat(path.c_str(), &st) != 0 ? std::nullopt : atomicfile::ReadWhole(path);
  std::string type = bytes ? pictureType(*bytes) : "";
  if (type.empty()) return httpError(w, 404, "404 page not found");
  // The browser may keep a copy but has to ask again before each use, so a replaced picture shows
  // at once.
  w.headers.set("Cache-Control", "no-cache");
  w.headers.set("X-Content-Type-Options", "nosniff");
  w.headers.set("Content-Type", type);
  serveFileBytes(w, r, std::move(*bytes), st.st_mtim.tv_sec);
}

void handlePicture(Studio& s, Response& w, const Request& r) {
  const std::string id = s.loadAppState().account.id;
  if (id.empty()) return httpError(w, 404, "404 page not found");
  servePicture(w, r, s.pictures.picturePath(id));
}

void handleSetPicture(Studio& s, Response& w, const Request& r) {
  const std::string id = s.loadAppState().account.id;
  if (id.empty()) return sendError(w, 401, accounts::ErrSessionExpired().message());
  const std::string path = s.pictures.picturePath(id);
  // A removal carries no picture, so it is handled before the checks on the body. Removing a file
  // that is not there is no error.
  if (r.method == "DELETE") {
    std::error_code ec;
    if (!path.empty()) fs::remove(path, ec);
    s.pictures.sendPictureOnline(std::nullopt);
    json::Value v = json::Value::object();
    v["picture"] = 0;
    return sendJSON(w, v);
  }
  if (r.body.size() > kPictureLimit) return sendError(w, 400, "The image must be smaller than 4 MB.");
  if (pictureType(r.body).empty()) return sendError(w, 400, "Choose a JPEG or PNG image.");
  if (path.empty()) return sendError(w, 500, "The picture could not be saved: the account id can't name a file");
  // The folder and the file are open to their owner only (0700 and 0600).
  if (auto made = atomicfile::MakeFolders(fs::path(path).parent_path().string(), 0700); !made) {
    return sendError(w, 500, made.error().message());
  }
  if (auto written = atomicfile::Write(path, r.body, 0600, 0700); !written) {
    return sendError(w, 500, "The picture could not be saved: " + written.error().message());
  }
  // Sent only after the write succeeded, so a picture that could not be kept here does not go
  // online.
  s.pictures.sendPictureOnline(r.body);
  json::Value v = json::Value::object();
  v["picture"] = s.pictures.pictureTime(id);
  sendJSON(w, v);
}

// The accounts whose pictures were levelled in this run of the program.
std::mutex matchedMu;
// Guarded by matchedMu. Ids are only added, so an account stays matched until the program ends.
std::set<std::string> matched;

}  // namespace

std::string profilePicture::picturePath(const std::string& id) const {
  if (!safeAccountID(id)) return "";
  // The name ends in .jpg even when the file holds a PNG; the served type comes from the header,
  // not from the name.
  return (fs::path(s_.data) / "pictures" / (id + ".jpg")).string();
}

int64_t profilePicture::pictureTime(const std::string& id) const {
  const std::string path = picturePath(id);
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return 0;
  // 1700000000 s and 250000000 ns give 1700000000250.
  return int64_t{st.st_mtim.tv_sec} * 1000 + st.st_mtim.tv_nsec / 1000000;
}

void profilePicture::sendPictureOnline(std::optional<std::string> bytes) {
  const std::string token = s_.loadAppState().token;
  if (s_.online.empty() || token.empty()) return;
  // The token is read before the task starts, so the upload belongs to the account signed in at
  // the time of the change. The task holds `this`, so this object must outlive it.
  s_.accountWork.go("picture", [this, token, bytes = std::move(bytes)] {
    std::istringstream body(bytes.value_or(""));
    // No bytes means DELETE without a body. The stream lives inside the task because the call
    // reads from it.
    auto sent = s_.callOnlineVia(s_.ordinaryClient, bytes ? "POST" : "DELETE", "/v1/picture", token,
                              bytes ? &body : nullptr, nullptr);
    if (!sent) core::logf("the profile picture couldn't be sent to the online service: {}", sent.error().message());
  });
}

void profilePicture::matchPictureOnline(const accounts::Public& account) {
  if (account.id.empty() || s_.online.empty()) return;
  {
    std::lock_guard lock(matchedMu);
    // The id is marked before any work is done, so a failed transfer is not tried again by this
    // function in the same run.
    if (!matched.insert(account.id).second) return;
  }
  const std::string path = picturePath(account.id);
  if (path.empty()) return;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // The task gets copies of the path and the account, since the caller's reference may be gone
    // when it runs.
    if (account.picture > 0) s_.accountWork.go("picture", [this, path, account] { bringPictureDown(path, account); });
    return;
  }
  // When both sides have a picture, nothing is copied, even if their times differ.
  if (account.picture == 0) {
    if (auto bytes = atomicfile::ReadWhole(path)) sendPictureOnline(std::move(*bytes));
  }
}

void profilePicture::bringPictureDown(const std::string& path, const accounts::Public& account) {
  std::string bytes;
  online::Request request{
      .url = s_.online + "/v1/picture/" + escapeSegment(account.id) + "?v=" + std::to_string(account.picture)};
  request.take = [&bytes](std::string_view piece) -> core::Status {
    // Checked before appending, so `bytes` never passes the limit and the subtraction cannot wrap.
    // With 4194000 bytes held, 304 more fit and a piece of 305 ends the download.
    if (piece.size() > kPictureLimit - bytes.size()) return core::fail("the picture is larger than 4 MB");
    bytes.append(piece);
    return {};
  };
  auto answer = online::send(s_.ordinaryClient, request);
  if (!answer || answer->status != 200 || bytes.empty()) return;
  // Only a picture is kept: the file is served to the web interface under its own type.
  if (pictureType(bytes).empty()) {
    core::log("the profile picture from the online service is not a JPEG or PNG; it was not kept");
    return;
  }
  (void)atomicfile::Write(path, bytes, 0600, 0700);
}

// Paths below /api/account pass the sign-in gate in pipeline.cpp, so these handlers check for an
// account id themselves.
void addPictureRoutes(Studio& s, Router& routes) {
  routes.add("GET /api/account/picture", withStudio(s, handlePicture));
  routes.add("POST /api/account/picture", withStudio(s, handleSetPicture));
  routes.add("DELETE /api/account/picture", withStudio(s, handleSetPicture));
}

}  // namespace studio

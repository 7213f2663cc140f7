// The small copies of every photo: 360 pixels for the tray, 1600 for spreads, previews and
// scoring. They are written while the folder is read, from pixels already decoded.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "core/timeval.h"
#include "gentle/gentle.h"
#include "picture/picture.h"
#include "safego/safego.h"
#include "studio/edit/analysis.h"
#include "studio/answers.h"
#include "studio/saving.h"
#include "studio/shoot.h"
#include "studio/studio.h"
#include "thumbs/thumbs.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

std::optional<struct timespec> modifiedAt(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_mtim;
}

bool laterThan(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

bool exists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

// The decoded look as a picture over the same pixels, without copying them; it lives only as
// long as the look.
picture::Picture borrowed(const photo::Image& look) {
  // The empty owner means dropping the last pointer frees nothing: the pixels stay the look's.
  auto store = std::shared_ptr<photo::PixelBuffer>(std::shared_ptr<void>(),
                                                   const_cast<photo::PixelBuffer*>(&look.pix));
  auto fill = [&](auto p) {
    p.store = store;
    p.pix = store->data();
    p.stride = look.width * 4;
    p.bounds = picture::rect(look.width, look.height);
    return picture::Picture(p);
  };
  return look.opaque ? fill(picture::RGBA{}) : fill(picture::NRGBA{});
}

}  // namespace

// Copies lie under root by folder hash, size and photo hash. Asking for a path also makes its
// folders; a failure there is not reported here.
std::string thumbCache::path(const std::string& folder, const std::string& photoPath, int size) const {
  fs::path dir = fs::path(root) / shortHash(folder) / std::to_string(size);
  std::error_code ec;
  // True only when a folder was made just now, so later lookups skip the walk. Modes are set
  // outright because the umask may have narrowed them, from the size folder up to, but not
  // including, root.
  if (fs::create_directories(dir, ec)) {
    for (fs::path d = dir; d != fs::path(root) && d.has_relative_path(); d = d.parent_path()) {
      fs::permissions(d, fs::perms(0755), ec);
    }
  }
  return (dir / (shortHash(photoPath) + ".jpg")).string();
}

// False when either file can't be examined: a copy outlives a photo that is gone, and a missing
// copy is not out of date, so ensure asks exists as well.
bool outOfDate(const std::string& copy, const std::string& photoPath) {
  auto c = modifiedAt(copy);
  auto p = modifiedAt(photoPath);
  return c && p && laterThan(*p, *c);
}

// Matters only for a photo dated ahead of the clock. A copy written at 10:00 from a photo dated
// 11:00 would be remade at each request until 11:00; given the photo's own time it is equal, which
// laterThan does not count as later.
void dateCopy(const std::string& copy, const std::string& photoPath) {
  auto p = modifiedAt(photoPath);
  if (!p) return;
  struct timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if (!laterThan(*p, now)) return;
  struct timespec times[2] = {*p, *p};
  ::utimensat(AT_FDCWD, copy.c_str(), times, 0);
}

core::Result<std::string> thumbCache::ensure(const std::string& folder, int size, const photo::Photo& p) const {
  std::string c = path(folder, p.Path, size);
  if (exists(c) && !outOfDate(c, p.Path)) return c;
  auto made = thumbs::MakeFromFile(p.Path, static_cast<int>(p.TurnClockwise), size, c);
  if (made) {
    dateCopy(c, p.Path);
    return c;
  }
  // When no new copy can be made, an out-of-date one is preferred to an error.
  if (exists(c)) return c;
  if (size >= kSpreadSize) return core::fail(made.error());
  std::string large = path(folder, p.Path, kSpreadSize);
  // The large copy was turned when it was made, so the turn here is 0; passing the photo's 90
  // again would turn the picture twice.
  if (exists(large) && thumbs::MakeFromFile(large, 0, size, c)) return c;
  return core::fail(made.error());
}

void saveTrayThumb(const thumbCache& cache, const std::string& folder, const photo::Image& look,
                   const photo::Photo& p) {
  std::string small = cache.path(folder, p.Path, kTraySize);
  std::string large = cache.path(folder, p.Path, kSpreadSize);
  if (std::max(look.width, look.height) >= kSpreadSize) {
    (void)thumbs::SaveCopies(borrowed(look), {{kSpreadSize, large}, {kTraySize, small}}, p);
    dateCopy(large, p.Path);
  } else {
    // A look of 1200 × 800 is too small for the large copy. An outdated one is removed, or ensure
    // could still fall back on it.
    if (outOfDate(large, p.Path)) ::unlink(large.c_str());
    (void)thumbs::SaveCopies(borrowed(look), {{kTraySize, small}}, p);
  }
  dateCopy(small, p.Path);
}

// The threads start in the body, once the members they use are built. A count of 0 or less still
// gives one writer.
trayWriters::trayWriters(thumbCache cache, std::string folder, int threads)
    : cache_(std::move(cache)), folder_(std::move(folder)), jobs_(static_cast<size_t>(std::max(threads, 1))) {
  for (int i = 0; i < std::max(threads, 1); ++i) threads_.emplace_back([this] { write(); });
}

trayWriters::~trayWriters() { finish(); }

// Takes over the look's pixels. Only the path and turn of the photo go along, so saveTrayThumb
// sees its other fields at their defaults.
void trayWriters::put(const photo::Photo& p, photo::Image&& look) {
  job j;
  j.photo.Path = p.Path;
  j.photo.TurnClockwise = p.TurnClockwise;
  j.look = std::move(look);
  jobs_.put(std::move(j));
}

// Closing comes first, since the writers loop until take gives nothing more. The joinable check
// lets the destructor call this again after an explicit finish.
void trayWriters::finish() {
  jobs_.close();
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
}

void trayWriters::write() {
  auto lowered = gentle::Thread();
  while (auto j = jobs_.take()) {
    safego::Run("writing tray copies", [&] { saveTrayThumb(cache_, folder_, j->look, j->photo); });
  }
}

// With 8 processors, 6 readers leave 2 writers; 8 readers still leave 1.
int trayWriterCount(int readers) { return std::max(1, photo::processorCount() - readers); }

// On false the response is untouched, so the caller can still give another answer.
bool serveCopy(Response& w, const std::string& path, std::string_view cacheControl) {
  // Only a regular file is served: a copy's path never names anything else, and a folder or a
  // device in its place must not be read.
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buf;
  buf << in.rdbuf();
  w.status = 200;
  w.headers.set("Content-Type", "image/jpeg");
  w.headers.set("Cache-Control", std::string(cacheControl));
  w.body = std::move(buf).str();
  return true;
}

core::json::Value photoViews(const std::vector<photo::Photo>& photos, const std::vector<trayFacts>& facts) {
  core::json::Value list = core::json::Value::array();
  for (const photo::Photo& p : photos) {
    core::json::Value v = core::json::Value::object();
    v["id"] = p.ID;
    v["name"] = fs::path(p.Path).filename().string();
    v["rating"] = p.Rating;
    v["label"] = p.Label;
    v["width"] = p.Width;
    v["height"] = p.Height;
    v["shape"] = p.Shape;
    v["aspect"] = p.Aspect;
    v["sharpness"] = p.Sharpness;
    v["takenAt"] = core::format_rfc3339(p.TakenAt);
    v["hasTime"] = p.HasTime;
    int64_t faces = 0;
    for (const photo::Face& f : p.Faces) faces += f.NotFace ? 0 : 1;
    v["faces"] = faces;
    if (p.Mono) v["mono"] = true;
    // Facts match photos by position: before the push, the list's size is this photo's index.
    // Photos beyond the end of facts go without.
    if (size_t i = list.size(); i < facts.size()) facts[i].addTo(v);
    list.push_back(std::move(v));
  }
  return list;
}

}  // namespace studio

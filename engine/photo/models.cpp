/*
 * Locates, checks and downloads the files listed in the table rows. A row's path() prefers the
 * copy in the bundle folder and otherwise names a place in the models folder; fetch() downloads to
 * that place when present() finds no usable copy. Incoming bytes go through a partFile, which
 * writes and hashes them together, and finishPart renames the result into place once the digest
 * matches. Settings are shared under settingsMu and remembered digests under digestMu. The first
 * path() call also moves old cached copies, before any caller gets a path back.
 */
#include "photo/models.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "core/ids.h"
#include "folders/folders.h"
#include "online/online.h"

namespace photo {

// Digests of the served files. The macOS rows and the models that no host here serves carry no
// digest yet: such a file is never taken as native code and never accepted from a download.
const aiModel ortLibraryModel{"onnxruntime-1.22.0-linux-x86_64.so", 30948272,
                              "08cf3bf4218f0e816c2a534e960d85221274cb319569bdf1136b29da7065b015"};
const aiModel yunetModel{"yunet-2026may.onnx", 229738,
                         "ebafce4e3c118d6554634be5c27ab333b4c047a9a8c3faf1d7cf93101c22f0f0"};
const aiModel ortLibraryMacX64Model{"onnxruntime-1.22.0-osx-x86_64.dylib", 37411816, ""};
const aiModel ortLibraryMacArm64Model{"onnxruntime-1.24.4-osx-arm64.dylib", 35418600, ""};
const aiModel yunet2023Model{"yunet-2023mar.onnx", 232589, ""};
const aiModel sfaceModel{"sface-2021dec.onnx", 38696353, ""};
const aiModel landmarksModel{"face-landmarks.onnx", 4920990, ""};
const aiModel blendshapesModel{"face-blendshapes.onnx", 1880927, ""};
const aiModel pictureModel{"siglip2-b32-256-w8.onnx", 118514579, ""};
const aiModel genderModel{"fairface-gender-vit-int8-u8.onnx", 87333629, ""};
// Has the same size as the row above, so hasSize cannot tell the two apart; only the file name
// does.
const aiModel genderPlainModel{"fairface-gender-vit-int8.onnx", 87333629, ""};
const aiModel subjectModel{"subject-u2netp.onnx", 4574861, ""};
const aiModel glintModel{"insightface-glintr100.onnx", 260665334, ""};
const aiModel beautyModel{"aesthetic-siglip2-so400m-w8.onnx", 511882327, ""};

namespace {

// Adds a slash only when one is needed: an empty first part gives the second part unchanged, and
// "a/" with "b" gives "a/b".
std::string join(std::string a, std::string_view b) {
  if (!a.empty() && a.back() != '/') a += '/';
  a += b;
  return a;
}

// Makes the parents first by calling itself on the part before the last slash, and stops at an
// existing folder or at the root. An existing path that is no folder fails with ENOTDIR. EEXIST
// from mkdir is accepted because another process may make the folder between the stat and the
// mkdir.
core::Status mkdirAll(const std::string& p, mode_t mode) {
  struct stat st;
  if (stat(p.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return core::fail(core::os_error("mkdir", p, ENOTDIR));
  }
  auto slash = p.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    if (auto s = mkdirAll(p.substr(0, slash), mode); !s) return s;
  }
  if (mkdir(p.c_str(), mode) != 0 && errno != EEXIST) return core::fail(core::os_error("mkdir", p, errno));
  return {};
}

// Guards the four settings below. Readers copy what they need and let go of the lock before doing
// any file or network work.
std::mutex settingsMu;
std::string hostSetting = TV_MODEL_HOST;
certpin::HTTPTransport modelTransport;
std::chrono::milliseconds stallTime{60000};
// nullopt means the folder beside the executable; a set but empty string means that there is no
// bundle folder, since callers skip an empty path.
std::optional<std::string> bundleOverride;

// Used by path() alone; calling tidyCaches directly neither checks nor sets it.
std::once_flag tidyOnce;

// Digests of files already read, by the file's identity and version, so that checking native
// code before each load does not read tens of megabytes every time.
struct fileVersion {
  dev_t dev;
  ino_t ino;
  off_t size;
  int64_t mtime;
  // The map of digests needs an ordering for its key; the default compares the fields in turn.
  auto operator<=>(const fileVersion&) const = default;
};
std::mutex digestMu;
std::map<std::pair<std::string, fileVersion>, std::string> digests;

// Owns its OpenSSL context, so copying is ruled out: two owners would free it twice. hexDigest
// finishes the hash, after which reset() must come before any further add().
class sha256Stream {
 public:
  sha256Stream() : ctx_(EVP_MD_CTX_new()) { reset(); }
  ~sha256Stream() { EVP_MD_CTX_free(ctx_); }
  sha256Stream(const sha256Stream&) = delete;
  sha256Stream& operator=(const sha256Stream&) = delete;
  void reset() { EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr); }
  void add(std::string_view b) { EVP_DigestUpdate(ctx_, b.data(), b.size()); }
  std::string hexDigest() {
    unsigned char out[32];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx_, out, &n);
    return core::hex(out, n);
  }

 private:
  EVP_MD_CTX* ctx_;
};

// Gives the SHA-256 of a file, from memory when this version was read before. The version comes
// from fstat on the open descriptor, so it describes the file being read even if another one is
// renamed to the same path meanwhile. The lock is not held while reading: two threads may hash the
// same file at once, and both then store the result under the same key.
core::Result<std::string> fileDigest(const std::string& p) {
  int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return core::fail(core::os_error("open", p, errno));
  struct stat st;
  if (fstat(fd, &st) != 0) {
    // errno is saved first because close may overwrite it.
    int e = errno;
    close(fd);
    return core::fail(core::os_error("stat", p, e));
  }
  // The time is kept in nanoseconds: 5 s and 7 ns become 5000000007.
  fileVersion v{st.st_dev, st.st_ino, st.st_size, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  {
    std::lock_guard lock(digestMu);
    if (auto it = digests.find({p, v}); it != digests.end()) {
      close(fd);
      return it->second;
    }
  }
  sha256Stream h;
  std::string buf(1 << 20, '\0');
  for (;;) {
    ssize_t n = read(fd, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      close(fd);
      return core::fail(core::os_error("read", p, e));
    }
    if (n == 0) break;
    h.add(std::string_view(buf.data(), size_t(n)));
  }
  close(fd);
  std::string d = h.hexDigest();
  std::lock_guard lock(digestMu);
  digests[{p, v}] = d;
  return d;
}

// stat follows symbolic links, so a link to a regular file counts too. The fields of st are
// meaningful only when the result is true.
bool regularFile(const std::string& p, struct stat& st) {
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The temporary ".part" file of one download: its name is removed whenever it is dropped,
// unless it was moved into place.
class partFile {
 public:
  // Opens a new file in the folder of dest, so that the later rename stays within one folder.
  // O_EXCL makes the open fail if the name is taken, and only that failure leads to another random
  // name. The four bytes form a little-endian number: 1, 1, 0, 0 gives 257 and a name ending in
  // "-257.part".
  static core::Result<std::unique_ptr<partFile>> create(const std::string& dest, const std::string& file) {
    auto slash = dest.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : dest.substr(0, slash + 1);
    for (int tries = 0; tries < 10000; ++tries) {
      auto r = core::random_bytes(4);
      uint32_t n = uint32_t(r[0]) | uint32_t(r[1]) << 8 | uint32_t(r[2]) << 16 | uint32_t(r[3]) << 24;
      std::string name = join(dir, file + "-" + std::to_string(n) + ".part");
      // Mode 0600 stays with the file after the rename, so the kept copy is for its owner alone.
      int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) return std::unique_ptr<partFile>(new partFile(name, fd));
      if (errno != EEXIST) return core::fail(core::os_error("open", name, errno));
    }
    return core::fail(core::os_error("open", join(dir, file + "-*.part"), EEXIST));
  }
  // The descriptor is still open here only if close() was not called.
  ~partFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!moved_) unlink(name_.c_str());
  }
  partFile(const partFile&) = delete;
  partFile& operator=(const partFile&) = delete;

  // Writes a piece to the file and the digest.
  core::Status write(std::string_view b) {
    // write may take fewer bytes than offered, so the loop goes on from the offset reached. Digest
    // and count are updated only after the whole piece is written.
    size_t off = 0;
    while (off < b.size()) {
      ssize_t n = ::write(fd_, b.data() + off, b.size() - off);
      if (n < 0) {
        if (errno == EINTR) continue;
        return core::fail(core::os_error("write", name_, errno));
      }
      off += size_t(n);
    }
    digest_.add(b);
    written_ += int64_t(b.size());
    return {};
  }
  // Starts over when a server answers a resumed request with the whole file.
  core::Status restart() {
    // Emptying the file does not move the write position. Without the seek, a restart after 1000
    // bytes would leave 1000 zero bytes in front of the new content, while the digest would not
    // include them.
    if (ftruncate(fd_, 0) != 0 || lseek(fd_, 0, SEEK_SET) != 0) {
      return core::fail(core::os_error("truncate", name_, errno));
    }
    digest_.reset();
    written_ = 0;
    return {};
  }
  int64_t written() const { return written_; }
  core::Status close() {
    // The member is cleared before anything can fail, so the destructor does not close the same
    // descriptor again. The content is flushed before moveTo gives the file its final name.
    int fd = fd_;
    fd_ = -1;
    if (fsync(fd) != 0) {
      int e = errno;
      ::close(fd);
      return core::fail(core::os_error("sync", name_, e));
    }
    if (::close(fd) != 0) return core::fail(core::os_error("close", name_, errno));
    return {};
  }
  std::string hexDigest() { return digest_.hexDigest(); }
  core::Status moveTo(const std::string& dest) {
    // rename replaces an existing file at dest in one step, so readers see either the old file or
    // the complete new one.
    if (rename(name_.c_str(), dest.c_str()) != 0) return core::fail(core::os_error("rename", name_, errno));
    moved_ = true;
    // The folder entry itself is flushed so that the kept file survives a power cut.
    auto slash = dest.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : dest.substr(0, slash));
    // Failing to open or flush the folder is not reported, since the file is already in place by
    // then.
    if (int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
      fsync(d);
      ::close(d);
    }
    return {};
  }

 private:
  partFile(std::string name, int fd) : name_(std::move(name)), fd_(fd) {}
  std::string name_;
  int fd_;
  bool moved_ = false;
  sha256Stream digest_;
  int64_t written_ = 0;
};

// Checks the finished file against the row and moves it into place.
core::Status finishPart(const aiModel& row, partFile& part, const std::string& dest) {
  // Closing comes first so that a late write error is reported as such and not as a digest
  // mismatch. A row with an empty digest matches nothing and fails here too. After any failure the
  // part file still has its temporary name, which its destructor removes.
  if (auto st = part.close(); !st) return core::fail(core::wrapf(st.error(), "fetching {}", row.file));
  std::string got = part.hexDigest();
  if (got != row.sha256) {
    return core::fail(core::errorf("{} arrived damaged (its fingerprint is {})", row.file, got.substr(0, 12)));
  }
  return part.moveTo(dest);
}

}  // namespace

bool hasSize(const std::string& p, int64_t size) {
  struct stat st;
  return regularFile(p, st) && int64_t(st.st_size) == size;
}

// The last test catches library names with a version behind the ending, such as "libx.so.1".
bool aiModel::native() const {
  auto ends = [&](std::string_view s) { return file.size() >= s.size() && file.ends_with(s); };
  return ends(".dylib") || ends(".so") || file.find(".so.") != std::string::npos;
}

// The size is compared first because it costs one stat, while the digest may mean reading the
// whole file. A row without a digest is refused whatever the file holds.
core::Status aiModel::verified(const std::string& p) const {
  if (!hasSize(p, size)) return core::fail(core::errorf("{} isn't the size it should be", p));
  auto d = fileDigest(p);
  if (!d) return core::fail(d.error());
  if (sha256.empty() || *d != sha256) {
    return core::fail(core::errorf("{} isn't the file it should be (its fingerprint is {})", p, d->substr(0, 12)));
  }
  return {};
}

// Falls back to the temporary folder when there is no user data folder.
core::Result<std::string> aiModelsFolder() {
  std::string base = folders::userDataFolder().value_or(folders::temporaryFolder());
  std::string p = join(join(join(base, "Tessavine"), "ai"), "models");
  if (auto st = mkdirAll(p, 0755); !st) return core::fail(st.error());
  return p;
}

std::string besideTheApp() {
  {
    std::lock_guard lock(settingsMu);
    if (bundleOverride) return *bundleOverride;
  }
  char buf[4096];
  // readlink adds no terminating zero, so the text is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string exe(buf, size_t(n));
  auto slash = exe.find_last_of('/');
  if (slash == std::string::npos) return {};
  // An executable in /usr/bin gives /usr/bin/../share/tessavine/ai; the ".." is left for the
  // system to resolve.
  return join(exe.substr(0, slash), "../share/tessavine/ai");
}

// Native code must match its digest, whereas a model file needs only the right size, which keeps
// this check cheap enough to repeat on each path() call.
bool aiModel::carriedIn(const std::string& folder) const {
  std::string p = join(folder, file);
  if (native()) return verified(p).has_value();
  return hasSize(p, size);
}

// Runs inside the call_once of path(), so it must not call path() or present(): entering call_once
// again on the same flag would deadlock. That is why the target is built from aiModelsFolder
// directly.
void tidyCaches() {
  std::string cache = folders::userCacheFolder().value_or(folders::temporaryFolder());
  std::string old = join(join(join(cache, "Tessavine"), "ai"), "models");
  std::string bundle = besideTheApp();
  for (const aiModel* row : {&ortLibraryMacArm64Model, &ortLibraryModel, &yunetModel, &sfaceModel, &landmarksModel,
                             &blendshapesModel, &pictureModel, &genderModel}) {
    std::string from = join(old, row->file);
    if (!hasSize(from, row->size)) continue;
    // Native code is moved only when it is exactly the table's file; anything else stays put.
    if (row->native() && !row->verified(from)) continue;
    if (!bundle.empty() && row->carriedIn(bundle)) {
      // The bundle already has a usable copy and path() would choose that one, so the old copy is
      // dropped.
      unlink(from.c_str());
      continue;
    }
    auto models = aiModelsFolder();
    if (!models) continue;
    // The result is ignored: if the rename fails, for example because the two folders are on
    // different file systems, the old copy stays where it is.
    rename(from.c_str(), join(*models, row->file).c_str());
  }
}

// Says where the file belongs, not that it exists; present() answers that. Threads arriving during
// the first call wait until the old copies are moved.
core::Result<std::string> aiModel::path() const {
  std::call_once(tidyOnce, tidyCaches);
  std::string bundle = besideTheApp();
  if (!bundle.empty() && carriedIn(bundle)) return join(bundle, file);
  auto models = aiModelsFolder();
  if (!models) return core::fail(models.error());
  return join(*models, file);
}

bool aiModel::present() const {
  std::string bundle = besideTheApp();
  if (!bundle.empty() && carriedIn(bundle)) return true;
  // path() may move an old cached copy into the models folder, so the checks below can succeed on
  // a file that was not there before the call.
  auto p = path();
  if (!p) return false;
  if (native()) return verified(*p).has_value();
  return hasSize(*p, size);
}

core::Status aiModel::fetch(std::stop_token stop, const progressFn& progress) const {
  if (present()) {
    // Reports the full size at once, so a caller adding up bytes reaches the same total as after a
    // download.
    if (progress) progress(size);
    return {};
  }
  auto p = path();
  if (!p) return core::fail(p.error());
  return download(stop, *p, progress);
}

// Each early return drops the part file, which removes it from the disk. Progress is reported
// after a piece is written, so it does not count bytes that failed to reach the file.
core::Status aiModel::keep(const reader& body, const std::string& dest, const progressFn& progress) const {
  auto part = partFile::create(dest, file);
  if (!part) return core::fail(part.error());
  countingWriter counter{progress};
  std::string buf(64 * 1024, '\0');
  for (;;) {
    auto n = body(buf.data(), buf.size());
    if (!n) return core::fail(core::wrapf(n.error(), "fetching {}", file));
    if (*n == 0) break;
    std::string_view piece(buf.data(), *n);
    if (auto st = (*part)->write(piece); !st) return core::fail(core::wrapf(st.error(), "fetching {}", file));
    counter.Write(piece);
  }
  return finishPart(*this, **part, dest);
}

void setModelHost(std::string base) {
  std::lock_guard lock(settingsMu);
  hostSetting = std::move(base);
}

std::string modelHost() {
  std::lock_guard lock(settingsMu);
  return hostSetting;
}

void setModelTransport(certpin::HTTPTransport transport) {
  std::lock_guard lock(settingsMu);
  modelTransport = std::move(transport);
}

void setDownloadStall(std::chrono::milliseconds stall) {
  std::lock_guard lock(settingsMu);
  stallTime = stall;
}

void setBundleFolder(std::optional<std::string> folder) {
  std::lock_guard lock(settingsMu);
  bundleOverride = std::move(folder);
}

namespace {

// A broken-off body is picked up where it stopped, as long as each try brings something new.
constexpr int kMaxTries = 8;

}  // namespace

// Fetches the file in up to kMaxTries requests that all add to one part file. If the first breaks
// off after 1000 bytes, the second asks for the rest from 1000 on, and the running digest simply
// continues.
core::Status aiModel::download(std::stop_token stop, const std::string& dest, const progressFn& progress) const {
  std::string host;
  // No overall time limit, only the stall time: a large file on a slow line takes long.
  online::Client client{.limit = std::chrono::milliseconds(0), .connectLimit = std::chrono::seconds(30), .http1 = true};
  {
    // The three settings are copied under one lock, so they belong together, and a later change
    // affects only the next download.
    std::lock_guard lock(settingsMu);
    host = hostSetting;
    client.transport = modelTransport;
    client.stall = stallTime;
  }
  if (host.empty()) return core::fail(core::errorf("fetching {}: no model host is set", file));
  while (host.ends_with('/')) host.pop_back();
  std::string url = host + "/ai/" + file;

  auto part = partFile::create(dest, file);
  if (!part) return core::fail(part.error());
  partFile& into = **part;

  for (int tries = 1;; ++tries) {
    const int64_t from = into.written();
    bool answered = false;
    int64_t gotThisAttempt = 0;
    std::optional<core::Error> ours;  // why this side refused the answer
    // Keeps a copy of the refusal, so that after send fails it can be told apart from a network
    // error. A refusal ends the download without another try.
    auto refuse = [&](core::Error e) -> core::Status {
      ours = e;
      return core::fail(std::move(e));
    };
    online::Request request{
        .url = url,
        .from = from,
        .stop = stop,
        .head = [&](const online::Answer& a) -> core::Status {
          answered = true;
          // A 206 to a request from byte 0 skips this branch and is refused below, as its status
          // is not 200.
          if (a.status == 206 && from > 0) {
            // Only a continuation exactly where the file ends is accepted.
            if (!a.header("Content-Range").value_or("").starts_with("bytes " + std::to_string(from) + "-")) {
              return refuse(core::errorf("fetching {}: the answer does not continue the file", file));
            }
            return {};
          }
          if (a.status != 200) return refuse(core::errorf("fetching {}: {} {}", file, a.status, a.reason));
          // A server that answers a resumed request with the whole file: start over.
          if (from > 0) {
            if (auto st = into.restart(); !st) return refuse(core::wrapf(st.error(), "fetching {}", file));
          }
          return {};
        },
        .take = [&](std::string_view piece) -> core::Status {
          if (auto st = into.write(piece); !st) return refuse(core::wrapf(st.error(), "fetching {}", file));
          gotThisAttempt += int64_t(piece.size());
          return {};
        },
        .progress = progress,
    };
    auto answer = online::send(client, request);
    if (answer) break;
    const core::Error& err = answer.error();
    // Checked before the network cases, so the caller gets the precise reason and no retry
    // happens.
    if (ours) return core::fail(*ours);
    // Counts this try alone; bytes from earlier tries do not earn another one.
    const bool started = gotThisAttempt > 0;
    // A stop or a stall is final even if bytes arrived.
    if (err.is(online::ErrStopped) || err.is(online::ErrStalled)) {
      return core::fail(started ? core::wrapf(err, "fetching {}", file) : err);
    }
    // Without any answer there is no retry either, even when earlier tries brought bytes.
    if (!answered) return core::fail(core::wrapf(err, "GET {}", url));
    // tries starts at 1, so a failure of the eighth try falls through to the error below.
    if (started && tries < kMaxTries) continue;
    return core::fail(core::wrapf(err, "fetching {}", file));
  }
  // A transfer that ended without an error may still have brought the wrong bytes; the digest
  // check decides.
  return finishPart(*this, into, dest);
}

}  // namespace photo

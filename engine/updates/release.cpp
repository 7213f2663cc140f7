// Versions, digests and the publisher's signature.
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include "core/ids.h"
#include "core/text.h"
#include "updates/archive_files.h"
#include "updates/updates.h"

namespace updates {

// Decides whether a release is newer and whether a fetched archive is the one the publisher
// signed. CheckFile compares the size, then the SHA-256 digest, then has VerifyRelease test an
// Ed25519 signature over a text containing that digest, which is how the signature comes to cover
// the file's bytes. The key lives in one holder behind a lock, and each verification works on its
// own copy.
const core::Error ErrCantReach{"Tessavine can't reach the internet right now"};
const core::Error ErrNotSigned{"This update isn't signed by Tessavine, so it was not installed."};
const core::Error ErrChangedFile{kChangedFile};

// install() deletes the archive on these errors alone. A failed read isn't among them, so it
// leaves the file for another try.
bool refusedForWhatItHolds(const core::Error& e) {
  return e.is(ErrRefusedArchive) || e.is(ErrChangedFile) || e.is(ErrNotSigned);
}

namespace {

std::optional<std::string> fromHex(std::string_view s) {
  // An empty text passes and gives an empty string, so callers must check the length themselves.
  if (s.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(s.size() / 2);
  for (size_t i = 0; i < s.size(); i += 2) {
    unsigned v = 0;
    auto [end, ec] = std::from_chars(s.data() + i, s.data() + i + 2, v, 16);
    // The end must be reached too: for "1g" the parser stops happily after the 1.
    if (ec != std::errc() || end != s.data() + i + 2) return std::nullopt;
    out.push_back(static_cast<char>(v));
  }
  return out;
}

// The key the checks use: decoded once from the build's text. A build whose key is not
// hexadecimal must not run at all, so it stops at start.
struct keyHolder {
  std::mutex mu;
  std::string key;
  keyHolder() {
    auto k = fromHex(TV_RELEASE_KEY);
    // Only the digits are tested here. A key of the wrong length lets the program run, but
    // VerifyRelease then refuses every release.
    if (!k) {
      std::fputs("the release key is not hex\n", stderr);
      std::_Exit(2);
    }
    key = std::move(*k);
  }
};

keyHolder& holder() {
  // Built on first use, so it is ready even for code that runs during static initialisation.
  static keyHolder h;
  return h;
}
// Decoded while the program starts, before anything runs on threads of its own.
[[maybe_unused]] const bool kKeyDecoded = (holder(), true);

std::string currentKey() {
  std::lock_guard lock(holder().mu);
  return holder().key;
}

// Two or three dotted whole numbers; none when unreadable.
std::optional<std::array<int64_t, 3>> parts(std::string_view text) {
  std::string t = core::trim_space(text);
  std::string_view v = t;
  if (!v.empty() && v.front() == 'v') v.remove_prefix(1);
  // A missing third number stays 0, which makes "0.6" equal to "0.6.0".
  std::array<int64_t, 3> out{0, 0, 0};
  size_t n = 0;
  while (true) {
    size_t dot = v.find('.');
    std::string_view piece = v.substr(0, dot);
    // Turns away a fourth number as well as gaps such as "1..2" or a trailing dot.
    if (n == 3 || piece.empty()) return std::nullopt;
    int64_t x = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), x);
    // Leftover characters fail the piece, so "0.6.0-beta" is unreadable as a whole.
    if (ec != std::errc() || end != piece.data() + piece.size() || x < 0) return std::nullopt;
    out[n++] = x;
    if (dot == std::string_view::npos) break;
    v.remove_prefix(dot + 1);
  }
  if (n < 2) return std::nullopt;
  return out;
}

}  // namespace

std::string_view releaseKeyText() { return TV_RELEASE_KEY; }
std::string_view releaseMarker() { return TV_RELEASE_MARKER; }

void testing::useReleaseKey(std::string_view hexKey) {
  // Text that isn't hexadecimal leaves an empty key, with which no release verifies.
  auto k = fromHex(hexKey);
  std::lock_guard lock(holder().mu);
  holder().key = k ? *k : std::string();
}

bool Newer(std::string_view a, std::string_view b) {
  auto x = parts(a);
  auto y = parts(b);
  if (!x || !y) return false;
  // Compared number by number from the left, so 0.10.0 is newer than 0.9.5, where comparing text
  // would say otherwise. If either side is unreadable the answer is false and no update is
  // offered.
  return *x > *y;
}

int64_t sizeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

core::Result<std::string> fingerprint(const std::string& path) {
  const auto calls = fileCalls();
  int fd = openForReading(*calls, path.c_str());
  if (fd < 0) return core::fail(core::os_error("open", path, errno));
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
  // Read in pieces of 256 KiB, so memory use doesn't grow with the archive.
  std::vector<char> buf(256 * 1024);
  for (;;) {
    ssize_t n = readSome(*calls, fd, buf.data(), buf.size());
    if (n < 0) {
      // Saved first, since close() may overwrite errno.
      int e = errno;
      ::close(fd);
      return core::fail(core::os_error("read", path, e));
    }
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<size_t>(n));
  }
  ::close(fd);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx.get(), md, &len);
  return core::hex(md, len);
}

core::Status VerifyRelease(std::string_view platform, const Release& r) {
  auto sig = fromHex(core::trim_space(r.signature));
  std::string key = currentKey();
  // Ed25519 signatures are 64 bytes and its public keys 32; other lengths are refused before
  // OpenSSL sees them.
  if (!sig || sig->size() != 64 || key.size() != 32) return core::fail(ErrNotSigned);
  // Platform and version are part of the signed text, so a signature made for one can't be moved
  // to another. The order and the bars must match what was signed exactly.
  std::string message = fmt::format("{}{}|{}|{}", releaseMarker(), platform, r.version, r.sha256);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                                  key.size()),
      EVP_PKEY_free);
  if (!pkey) return core::fail(ErrNotSigned);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // No digest is named because Ed25519 does its own hashing; OpenSSL wants the whole message in
  // one call.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return core::fail(ErrNotSigned);
  int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig->data()), sig->size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size());
  // Errors can come back as negative numbers, so only 1 counts as verified.
  if (ok != 1) return core::fail(ErrNotSigned);
  return {};
}

core::Status CheckFile(const std::string& path, std::string_view platform, const Release& r) {
  // The cheap test comes first. A missing file measures -1 and so is reported as changed.
  if (sizeOf(path) != r.size) return core::fail(ErrChangedFile);
  auto digest = fingerprint(path);
  // A file that can't be read now says nothing about what it holds.
  if (!digest) return core::fail(digest.error());
  // Compared as text, so the release must write its digest just as core::hex does.
  if (*digest != r.sha256) return core::fail(ErrChangedFile);
  return VerifyRelease(platform, r);
}

}  // namespace updates

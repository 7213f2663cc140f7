#pragma once
// The application's releases: the record of a published version, the comparison of dotted
// versions, the resumable and verified download of a release tarball, its re-check just before
// it is installed, the publisher's signature and the unpacking of the install tree with its path
// rules. Nothing here keeps state beyond the release key, and nothing takes a lock.
//
// A Linux release is "Tessavine-linux-<version>.tar.gz": a gzip tar whose one top folder is a
// whole install tree (<top>/bin/tessavine, <top>/share/tessavine/...).
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json.h"
#include "core/json_fields.h"
#include "online/online.h"

namespace updates {

// The platform key of this program's releases.
inline constexpr std::string_view kPlatform = "linux";

#define UPDATES_RELEASE_FIELDS(F)            \
  F(std::string, version, kept)              \
  F(int64_t, size, kept)                     \
  F(std::string, sha256, kept)               \
  F(std::string, signature, omit)            \
  F(std::vector<std::string>, notes, omit)
// One published version for one platform, as the online service sends it.
struct Release {
  TV_DECLARE_FIELDS(UPDATES_RELEASE_FIELDS)
};
TV_WALK_FIELDS(Release, UPDATES_RELEASE_FIELDS)

// The one error of a transfer that could not reach the service (or stalled); callers compare
// against it to tell being offline from a failure.
extern const core::Error ErrCantReach;
// The one error of every signature that does not hold.
extern const core::Error ErrNotSigned;
// Wrapped by every error of an archive refused for what it holds (not a tarball, damaged, an
// entry outside its folder or of a refused kind, two entries that can't both be at one path, no
// program): fetching it again is its only cure. A failure of the machine while it is read or
// unpacked (the file can't be opened or read, memory or space runs out) is not one of these.
extern const core::Error ErrRefusedArchive;

// Messages of the package.
inline constexpr const char* kChangedFile = "the new version's file has changed since it came down";
// The one error of CheckFile finding another size or digest.
extern const core::Error ErrChangedFile;

// Whether an error of checking or unpacking a downloaded archive is about what the file holds
// (changed, unsigned, refused), so that only fetching it anew can cure it; otherwise the machine
// failed and the same file may well go in at the next try.
bool refusedForWhatItHolds(const core::Error& e);
inline constexpr const char* kDamaged = "the new version arrived damaged, so it was thrown away; it will be fetched again";

// Whether version a is strictly newer than version b: two or three dotted whole numbers, a
// leading "v" and surrounding white space allowed; an unreadable side is never newer.
bool Newer(std::string_view a, std::string_view b);

// One download of a release archive, handed over whole to Run.
struct Download {
  std::string source;       // the archive's full address
  std::string token;        // sent as a Bearer token to the service's own origin
  std::string destination;  // the finished archive; "<destination>.part" while it comes down
  Release release;
  std::string platform;  // the key the release was published under
  // (bytes so far, release size), after every piece that arrived.
  std::function<void(int64_t, int64_t)> progress;
  // How long the answer's head may take.
  std::chrono::milliseconds headWait{30000};

  // Makes sure the destination holds the complete, verified archive: a finished one is kept as
  // it is, a ".part" file is resumed with a range request, and only a checked file is renamed
  // into place.
  core::Status Run(std::stop_token stop, const online::Client& client) const;
};

// The SHA-256 of a file as lower-case hexadecimal, read in pieces.
core::Result<std::string> fingerprint(const std::string& path);
// The size of a file, -1 when it cannot be examined.
int64_t sizeOf(const std::string& path);

// The signature check alone: the release's Ed25519 signature over the marker, the platform, the
// version and the digest text.
core::Status VerifyRelease(std::string_view platform, const Release& r);
// The re-check of a downloaded archive before it is installed: size, digest and signature. It
// deletes nothing.
core::Status CheckFile(const std::string& path, std::string_view platform, const Release& r);

// Unpacks the archive into the destination folder (emptied first) and gives the path of the
// install tree inside it: the top folder that holds bin/tessavine. Entries under __MACOSX or
// named "._…" are skipped; an entry that would land outside the folder, a link whose target is
// absolute, leaves the folder or passes through another link (made before or after it), anything
// written through a link, and hard links, devices and FIFOs stop the unpacking.
core::Result<std::string> UnpackApp(const std::string& archive, const std::string& destination);

// The release key as hexadecimal digits and the signed message's marker, as the build set them.
std::string_view releaseKeyText();
std::string_view releaseMarker();

namespace testing {
// Checks signatures against another public key (64 hexadecimal digits) from now on.
void useReleaseKey(std::string_view hex);
// Stand-ins for the calls that open and read a release archive (to check or unpack it) and write
// the files unpacked from it, as the system's: -1 with errno set on failure. An empty one is the
// system's own; useFileCalls({}) puts all of them back.
struct FileCalls {
  std::function<int(const char* path)> open;
  std::function<ssize_t(int fd, void* buf, size_t size)> read;
  std::function<ssize_t(int fd, const void* buf, size_t size)> write;
};
void useFileCalls(FileCalls calls);
}  // namespace testing

}  // namespace updates

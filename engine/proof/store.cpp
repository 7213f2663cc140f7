// The proof store: paths inside the data folder, the open album's proof in memory, and putting
// an earlier proof aside when the album gets a new client link.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>

#include "core/ids.h"
#include "core/log.h"
#include "proof/proofs.h"

namespace proof {

namespace fs = std::filesystem;

// Ids become folder names, and hexadecimal digits hold no dot or slash, so an accepted id is one
// plain name under "proofs"; "../../etc" is refused.
bool validAlbumID(std::string_view id) { return core::is_hex(id, 16); }

std::string smallCopyPath(const std::string& path) {
  const fs::path p(path);
  return (p.parent_path() / "small" / p.filename()).string();
}

void Proofs::tie(Ties ties) { ties_ = std::move(ties); }

core::Time Proofs::now() const { return ties_.now ? ties_.now() : core::Time::now(); }

// The other paths are built on this one, so its empty result for a refused id, or before the data
// folder is known, passes through to them.
std::string Proofs::proofFolder(const std::string& id) const {
  if (!validAlbumID(id) || ties_.data.empty()) return {};
  return (fs::path(ties_.data) / "proofs" / id).string();
}

std::string Proofs::proofPath(const std::string& id) const {
  const std::string folder = proofFolder(id);
  return folder.empty() ? folder : (fs::path(folder) / "proof.json").string();
}

std::string Proofs::roundFolder(const std::string& id, int64_t n) const {
  const std::string folder = proofFolder(id);
  if (folder.empty() || n < 0) return {};
  return (fs::path(folder) / fmt::format("round-{}", n)).string();
}

std::string Proofs::spreadPicture(const std::string& id, int64_t round, int64_t spread) const {
  const std::string folder = roundFolder(id, round);
  // The name holds spread + 1, which would overflow at INT64_MAX. Two digits are the least, not
  // the most: 0 gives spread-01, 11 gives spread-12 and 99 gives spread-100.
  if (folder.empty() || spread < 0 || spread == INT64_MAX) return {};
  return (fs::path(folder) / fmt::format("spread-{:02d}.jpg", spread + 1)).string();
}

std::string Proofs::sendingFolder(const std::string& id) const {
  const std::string folder = proofFolder(id);
  return folder.empty() ? folder : (fs::path(folder) / "sending").string();
}

std::string Proofs::openID() { return ties_.openAlbum ? ties_.openAlbum() : std::string(); }

// The id is noted before the file is read and stays noted when reading fails, so openProof finds a
// match and doesn't read and log again on each call. The version doesn't move, as opening is no
// change.
void Proofs::open(const std::string& id) {
  heldFor_ = id;
  proof_ = Proof{};
  const std::string path = proofPath(id);
  if (path.empty()) return;
  auto loaded = Load(path);
  if (!loaded) {
    core::logf("proof {}: {}", id, loaded.error().message());
    return;
  }
  proof_ = std::move(*loaded);
}

const Proof& Proofs::openProof() {
  // Whatever way the open album changed (a shoot opened, the album closed), the proof in memory
  // is its album's.
  if (const std::string id = openID(); id != heldFor_) open(id);
  // This refers to the proof in memory, which the next change or another open album replaces, so
  // use it only while the lock is held.
  return proof_;
}

core::Result<Proof> Proofs::proofOfAlbum(const std::string& id) {
  // With no album open both ids could be empty and match; the first test sends an empty id on to
  // the error below.
  if (!id.empty() && id == openID()) return openProof();
  const std::string path = proofPath(id);
  if (path.empty()) return core::fail(core::errorf("the album id {} can't name a proof", core::quote(id)));
  return Load(path);
}

core::Status Proofs::changeProof(const Change& change) {
  // openProof comes first because it also brings heldFor_ up to date, from which the path below is
  // made.
  Proof copy = openProof();
  if (auto s = change(copy); !s) return s;
  const std::string path = proofPath(heldFor_);
  // With nothing open, the change has only touched an empty copy that is dropped here.
  if (path.empty()) return core::fail("no album is open");
  if (auto s = Save(copy, path); !s) return core::fail(core::wrapf(s.error(), "the proof could not be saved"));
  proof_ = std::move(copy);
  ++proofVersion_;
  // Called last, so a hook that looks at the proof finds the new one and its new version.
  if (ties_.noteProgress) ties_.noteProgress();
  return {};
}

// A change to an album that isn't open goes to its file alone: the version and the library record
// stay as they are.
core::Status Proofs::changeProofOf(const std::string& id, const Change& change) {
  if (!id.empty() && id == openID()) return changeProof(change);
  const std::string path = proofPath(id);
  if (path.empty()) return core::fail(core::errorf("the album id {} can't name a proof", core::quote(id)));
  auto p = Load(path);
  if (!p) return core::fail(p.error());
  if (auto s = change(*p); !s) return s;
  return Save(*p, path);
}

// Copies the proof but moves the round folders. The album's own proof.json stays for the caller to
// write over.
core::Status Proofs::putAsideProof(const std::string& id, const Proof& p) {
  const std::string folder = proofFolder(id);
  if (folder.empty()) return core::fail(core::errorf("the album id {} can't name a proof", core::quote(id)));
  const core::Time::Civil c = now().civil();
  const std::string stamp = fmt::format("{:04d}-{:02d}-{:02d}-{:02d}{:02d}{:02d}", c.year, c.month, c.day, c.hour, c.min, c.sec);
  // Two hand-overs within one second keep both earlier proofs.
  fs::path aside = fs::path(folder) / ("before-link-" + stamp);
  std::error_code ec;
  // Takes the first free name: the plain stamp, then the stamp with (2), then (3).
  for (int n = 2; fs::exists(aside, ec) || ec; ++n) {
    aside = fs::path(folder) / fmt::format("before-link-{} ({})", stamp, n);
  }
  auto failed = [](const core::Error& e) {
    return core::fail(core::wrapf(e, "the album's earlier versions couldn't be put aside"));
  };
  // Saved before a round is moved, so a failure here leaves the round folders where they were. It
  // also makes the folder that the renames below move into.
  if (auto s = Save(p, (aside / "proof.json").string()); !s) return failed(s.error());
  // The round folders are listed first and moved after, so the listing never sees a folder
  // leave under it.
  std::vector<std::string> rounds;
  fs::directory_iterator entries(folder, ec);
  if (ec) return {};
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    std::error_code kind;
    // The sending folder and earlier before-link folders don't match and stay behind.
    if (name.starts_with("round-") && entry.is_directory(kind)) rounds.push_back(name);
  }
  for (const std::string& name : rounds) {
    const fs::path from = fs::path(folder) / name;
    if (std::rename(from.c_str(), (aside / name).c_str()) != 0) return failed(core::os_error("rename", from.string(), errno));
  }
  return {};
}

core::Status Proofs::linkAlbum(const std::string& id, const std::string& link) {
  std::lock_guard lock(mu_);
  return changeProofOf(id, [&](Proof& p) -> core::Status {
    if (!p.Rounds.empty() || !p.Notes.empty()) {
      // Must run while p still holds the earlier proof. If it fails, the change fails and the
      // album keeps its old proof and link.
      if (auto s = putAsideProof(id, p); !s) return s;
    }
    p = Proof{};
    p.Link = link;
    return {};
  });
}

}  // namespace proof

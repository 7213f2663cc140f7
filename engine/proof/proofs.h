#pragma once
// The client proofs of the service: every album's proof folder (proofs/<album id> in the data
// folder), the open album's proof in memory, and sending a round to the client, here or through
// the album's client link online. The service owns one; it reaches nothing of the service but
// what it is handed: the data folder, the album lock, the open album's id, the online calls and
// the hook that brings the open album's library record up to date.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "album/album.h"
#include "core/error.h"
#include "core/timeval.h"
#include "online/caller.h"
#include "picture/picture.h"
#include "printfile/photo_cuts.h"
#include "proof/links.h"
#include "proof/proof.h"

namespace proof {

// What the service hands its proofs once, before the first request.
struct Ties {
  std::string data;  // the data folder
  // The open album's id (the library id, else the photo folder's short hash); empty while no
  // shoot is open. Called with the album lock held.
  std::function<std::string()> openAlbum;
  // Brings the open album's library record up to date. Called with the album lock held.
  std::function<void()> noteProgress;
  // The online calls as the service makes them now.
  std::function<online::Caller()> online;
  // The clock of the names of put-aside proofs; the system's when empty.
  std::function<core::Time()> now;
  // The sign-in token as the service holds it now; empty while signed out.
  std::function<std::string()> token;
};

// One round to send, taken from the open album under the album lock.
struct Sending {
  std::string albumID;
  std::shared_ptr<const album::Album> album;  // a copy: edits made meanwhile do not reach it
  std::string name;                            // the album's name for a new client link
  std::vector<std::string> labels;             // one per spread
  std::vector<std::string> keys;               // each spread's key, in order
  std::string fingerprint;
  // The sign-in token; empty: the round stays on this computer.
  std::string token;
  printfile::Loader load;  // each photo's spread-size copy
};

// A job's progress: units done, units in all.
using Report = std::function<void(int64_t done, int64_t total)>;

// Whether the id may name a proof folder: 16 lower-case hexadecimal digits, as a library id and a
// folder's short hash are.
bool validAlbumID(std::string_view id);

// The small copy of a round picture: the file of the same name in "small" beside it.
std::string smallCopyPath(const std::string& path);

// The longer side of a round picture's small copy, in pixels.
inline constexpr int kSmallCopySize = 480;

// Writes the small copy of a round picture from its pixels.
core::Status makeSmallCopy(const picture::RGBA& canvas, const std::string& path);

class Proofs {
 public:
  explicit Proofs(std::mutex& albumLock) : mu_(albumLock) {}
  Proofs(const Proofs&) = delete;
  Proofs& operator=(const Proofs&) = delete;

  void tie(Ties ties);

  // ---- paths; empty for an id that may not name a proof folder ----
  std::string proofFolder(const std::string& id) const;
  std::string proofPath(const std::string& id) const;
  // round-<n>; empty for a number below 0 as well.
  std::string roundFolder(const std::string& id, int64_t n) const;
  // round-<n>/spread-<spread + 1, two digits>.jpg; empty for a number below 0 as well.
  std::string spreadPicture(const std::string& id, int64_t round, int64_t spread) const;
  // Where the pictures of the round being made wait.
  std::string sendingFolder(const std::string& id) const;

  // ---- the store; the caller holds the album lock (linkAlbum takes it itself) ----
  // The open album's id; empty while none is open.
  std::string openID();
  // A shoot was opened: its album's proof is read into memory.
  void open(const std::string& id);
  // The open album's proof (an empty one while none is open).
  const Proof& openProof();
  // Grows by one with every change of the open album's proof.
  int64_t proofVersion() const { return proofVersion_; }
  // The open album's proof from memory, another album's from its file.
  core::Result<Proof> proofOfAlbum(const std::string& id);
  using Change = std::function<core::Status(Proof&)>;
  // Changes the open album's proof: a copy is changed and saved, then it becomes the proof in
  // memory. A change that fails, or a save that fails, leaves memory and file as they were.
  core::Status changeProof(const Change& change);
  // changeProof for the open album; any other album's file is read, changed and written.
  core::Status changeProofOf(const std::string& id, const Change& change);
  // Keeps an earlier proof and its round folders in before-link-<stamp>/.
  core::Status putAsideProof(const std::string& id, const Proof& p);
  // The album's proof becomes an empty one on the new client link; an earlier one with a round
  // or a note is put aside first. Takes the album lock.
  core::Status linkAlbum(const std::string& id, const std::string& link);

  // ---- sending a round (the proofs job, without the album lock) ----
  // Makes the pictures, then records the round here (the result is empty) or puts it on the
  // album's client link (the result is the client page's address).
  core::Result<std::string> send(const Sending& order, const Report& report);
  // Every spread at 100 dpi into the sending folder, each with its small copy; the files in
  // spread order.
  core::Result<std::vector<std::string>> renderProof(const Sending& order, const Report& report);
  // Records a round kept on this computer. Takes the album lock.
  core::Status markSent(const Sending& order);
  // Records the link's proof, which holds the round just sent, as the album's. Takes the album
  // lock.
  core::Status markSentOnline(const std::string& id, const onlineLink& link);
  // The sending folder becomes round-<n>; a round kept before under that number is replaced
  // only once the new one is in place.
  core::Status keepRoundPictures(const std::string& id, int64_t n);
  // Finds or makes the client link, uploads every picture and its small copy and posts the
  // round; gives the link as the round's reply left it.
  LinkResult putRoundOnline(const online::Caller& caller, const Sending& order, const std::vector<std::string>& files,
                            const Report& report);

  // ---- the client's answers (a task of its own, without the album lock) ----
  // Brings the open album's proof from its client link when a look is due: at most one at a
  // time and one start in 5 s. An answer that comes after the proof changed here, another album
  // was opened or the link changed is dropped; a failed look is silent.
  void refreshFromOnline();

 private:
  core::Time now() const;

  std::mutex& mu_;
  Ties ties_;
  // Guarded by the album lock: the open album's proof and the id it belongs to.
  std::string heldFor_;
  Proof proof_;
  int64_t proofVersion_ = 0;
  // The look at the online proof: when the last one began (on the monotonic clock, so a clock set
  // back cannot hold looks off), and whether one is under way.
  std::optional<std::chrono::steady_clock::time_point> lastProofCheck_;
  bool checkingProof_ = false;
};

}  // namespace proof

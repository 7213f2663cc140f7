// Carrying on with an album saved for a shoot, and the progress that the open album leaves on its
// library record.
#include <algorithm>
#include <array>
#include <set>
#include <unordered_map>

#include "atomicfile/atomicfile.h"
#include "studio/edit/album_facts.h"
#include "studio/edit/build.h"
#include "studio/edit/cover_words.h"
#include "studio/library.h"
#include "studio/edit/saved_album.h"
#include "studio/saving.h"
#include "studio/shelf_cover.h"
#include "studio/shoot.h"
#include "studio/studio.h"

namespace studio {

std::string libraryStatus(std::string_view roundStatus) {
  if (roundStatus == "approved") return projects::StatusApproved;
  if (roundStatus == "changes asked") return projects::StatusChangesAsked;
  if (roundStatus == "waiting for the client") return projects::StatusWithClient;
  return projects::StatusDesigning;
}

std::string keptStatus(const std::string& recorded, const std::string& next) {
  if (recorded == projects::StatusPrinted && (next == projects::StatusDesigning || next == projects::StatusApproved)) {
    return projects::StatusPrinted;
  }
  return next;
}

void libraryProgress::carryOnSavedAlbum() {
  session& sess = s_.sess;
  const std::string path = s_.savedAlbumFile();
  if (path.empty()) return;
  auto a = loadSavedAlbum(path, sess.shoot);
  // A saved album that cannot be read leaves the shoot to its first build.
  if (!a) return;
  rememberMadeLooks(*a);
  const editContext ctx = editContextOf(s_);
  mendCoverWords(*a, occasionNow(sess, ctx), coupleNames(sess, ctx));
  sess.startAlbum(*a);
  sess.history.clear();
  sess.savedEdits = sess.edits;
  // The album counts as saved, so no save would note its progress: a library album made over a
  // folder that already had one would stay empty on the shelf.
  noteProgress();
}

void libraryProgress::noteProgress() {
  const session& sess = s_.sess;
  if (!s_.library || sess.projectID.empty() || !sess.design) return;
  const album::Album& a = *sess.design;
  const std::string status = libraryStatus(s_.proofs.openProof().Status());
  const progressCounts counts = countProgress(a);
  // The last box of the first spread with photos stands for the album.
  const album::PhotoBox* coverBox = nullptr;
  for (const auto& sp : a.spreads) {
    if (!sp.boxes.empty()) {
      coverBox = &sp.boxes.back();
      break;
    }
  }
  std::optional<std::pair<std::string, int>> cover;
  if (coverBox) {
    for (const auto& p : a.photos) {
      if (p.ID == coverBox->photoId) {
        cover = {p.Path, static_cast<int>(p.ID)};
        break;
      }
    }
  }
  const std::string sizeName = a.spec.SizeName();
  const std::string fingerprint = albumFingerprint(a);
  (void)s_.library->Update(sess.projectID, [&](projects::Project& p) {
    p.spreads = counts.spreads;
    p.photos = counts.photos;
    p.sizeName = sizeName;
    std::string next = keptStatus(p.status, status);
    if (next == projects::StatusPrinted && !p.printedMark.empty() && p.printedMark != fingerprint) next = status;
    p.status = next;
    if (cover) {
      p.coverPath = cover->first;
      p.coverId = cover->second;
    }
    p.coverLook = coverLookOf(p.folder, a);
  });
}

int64_t noteClientAnswers(Studio& s, const std::vector<clientNews>& news, const proofShelf& proofs) {
  if (!s.library || news.empty()) return 0;
  std::string openID;
  {
    std::lock_guard lock(s.mu);
    openID = s.sess.projectID;
  }
  const auto byLink = proofs.albumsByLink ? proofs.albumsByLink() : std::map<std::string, std::string>{};
  int64_t changed = 0;
  for (const auto& answer : news) {
    auto found = byLink.find(answer.id);
    // The open album's status follows at its next save.
    if (found == byLink.end() || found->second == openID) continue;
    const std::string& albumID = found->second;
    auto last = proofs.lastRound ? proofs.lastRound(albumID) : std::nullopt;
    if (!last) continue;
    // An answer to an older round is old news.
    if (*last > 0 && answer.round < *last) continue;
    auto record = s.library->Get(albumID);
    if (!record) continue;
    const std::string status = keptStatus(record->status, libraryStatus(answer.status));
    if (status == record->status) continue;
    if (s.library->Update(albumID, [&](projects::Project& p) { p.status = status; })) ++changed;
  }
  return changed;
}

void libraryProgress::adoptOldAutosave(const projects::Project& p) { (void)copyAlbumFile(s_, shortHash(p.folder), p.id); }

}  // namespace studio

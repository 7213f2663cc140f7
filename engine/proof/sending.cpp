// Sending a round: the pictures of every spread and their small copies, then the round recorded
// on this computer or put on the album's client link online.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>

#include "atomicfile/atomicfile.h"
#include "core/log.h"
#include "printfile/render.h"
#include "proof/proofs.h"
#include "thumbs/thumbs.h"

namespace proof {

namespace fs = std::filesystem;

namespace {

// The pictures' resolution and JPEG quality.
constexpr int kDotsPerInch = 100;
constexpr int kQuality = 85;

// A spread is two pages side by side, so the width counts twice: pages 30 wide and 20 high give 60
// / 20 = 3. A page height of zero or less gives 0 instead of a division by it.
double aspectOf(const album::Album& a) {
  return a.spec.pageHeight > 0 ? 2 * a.spec.pageWidth / a.spec.pageHeight : 0;
}

// The round counts from 1 but the spread from 0, unlike the file names: the first spread of round
// 3 goes to rounds/3/spreads/0, while its file is spread-01.jpg.
std::string uploadPath(const std::string& link, int64_t round, size_t spread) {
  return fmt::format("/v1/links/{}/rounds/{}/spreads/{}", online::escapeSegment(link), round, spread);
}

// PUTs the file's bytes, read as they go.
online::OnlineStatus upload(const online::Caller& caller, std::string_view token, const std::string& path,
                            const std::string& file) {
  // The stream must outlive the call below, which reads the body from it. A file that can't be
  // opened fails here, before a request is made.
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::unexpected(online::onlineError{0, core::os_error("open", file, errno)});
  return caller.callOnline("PUT", path, token, &in, nullptr);
}

}  // namespace

// The path is that of the full-size picture; the place of the small one is worked out from it.
// renderProof hands this to the renderer and makes the "small" folder beforehand.
core::Status makeSmallCopy(const picture::RGBA& canvas, const std::string& path) {
  if (auto s = thumbs::Save(thumbs::Shrink(canvas, 0, kSmallCopySize), smallCopyPath(path)); !s) {
    return core::fail(core::wrapf(s.error(), "the small copy of {}", fs::path(path).filename().string()));
  }
  return {};
}

// Works from the order's own copy of the album, so it needs no lock. An album has one sending
// folder, so two rounds of the same album must not be made at the same time.
core::Result<std::vector<std::string>> Proofs::renderProof(const Sending& order, const Report& report) {
  const std::string sending = sendingFolder(order.albumID);
  if (sending.empty()) return core::fail(core::errorf("the album id {} can't name a proof", core::quote(order.albumID)));
  std::error_code ec;
  // What a failed try left behind must go, because keepRoundPictures later renames the whole
  // folder: after a try with 12 spreads, a round of 10 would otherwise keep a stray spread-12.jpg.
  fs::remove_all(sending, ec);
  // The round's folders sit in the data folder, which stays private to the user whichever writer makes it.
  if (auto s = atomicfile::MakeFolders((fs::path(sending) / "small").string(), 0700); !s) return core::fail(s.error());
  printfile::Options o;
  o.DotsPerInch = kDotsPerInch;
  o.Quality = kQuality;
  o = printfile::withBudget(o);
  o.TrimBleed = true;
  o.LabNames = false;
  o.Load = order.load;
  o.OnProgress = [&report](int done, int total) {
    if (report) report(done, total);
  };
  // Each small copy is made from its spread's pixels while the worker still holds them, rather
  // than read back from the file written a moment before.
  o.Saved = makeSmallCopy;
  // The order of the files matters later: putRoundOnline uses each file's index as its spread
  // number.
  auto [files, rendered] = printfile::Render(sending, *order.album, o);
  if (!rendered) return core::fail(rendered.error());
  return files;
}

// Works by renames inside the album's proof folder. With a round 2 already kept, round-2 becomes
// replaced-round-2, sending becomes round-2, and then replaced-round-2 is deleted. markSent and
// markSentOnline call it with the album lock held.
core::Status Proofs::keepRoundPictures(const std::string& id, int64_t n) {
  const std::string sending = sendingFolder(id);
  const std::string round = roundFolder(id, n);
  auto failed = [](const core::Error& e) { return core::fail(core::wrapf(e, "the proof's pictures couldn't be kept")); };
  if (sending.empty() || round.empty()) return failed(core::errorf("no folder for round {} of {}", n, core::quote(id)));
  // The round kept before steps aside until the new one is in place: a rename that fails then
  // loses neither.
  const std::string aside = (fs::path(proofFolder(id)) / fmt::format("replaced-round-{}", n)).string();
  std::error_code ec;
  // A folder left here by an earlier run would make the rename onto it fail, since a directory
  // can't replace one with files in it.
  fs::remove_all(aside, ec);
  const bool hadRound = fs::exists(round, ec);
  if (hadRound && std::rename(round.c_str(), aside.c_str()) != 0) return failed(core::os_error("rename", round, errno));
  if (std::rename(sending.c_str(), round.c_str()) != 0) {
    // Kept before the rename back, which may set errno to something else.
    const int err = errno;
    if (hadRound) (void)std::rename(aside.c_str(), round.c_str());  // best effort: the old round back in place
    return failed(core::os_error("rename", sending, err));
  }
  // A failure to delete is ignored because the new round is already in place; the next call for
  // this number clears the leftover first.
  if (hadRound) fs::remove_all(aside, ec);
  return {};
}

// The lock is held from counting the rounds to saving the new one, so the number can't be taken in
// between. The mutex isn't recursive, so only store methods that don't lock it may be called here.
core::Status Proofs::markSent(const Sending& order) {
  std::lock_guard lock(mu_);
  auto p = proofOfAlbum(order.albumID);
  if (!p) return core::fail(p.error());
  // The album went online while its pictures were made.
  if (!p->Link.empty()) return core::fail("Log in to update your client's page.");
  // With two rounds recorded the new pictures become round-3. They move before the proof is saved,
  // so a recorded round has its folder; if the save fails, the next try gets the same number and
  // replaces them.
  if (auto s = keepRoundPictures(order.albumID, static_cast<int64_t>(p->Rounds.size()) + 1); !s) return s;
  const album::Album& a = *order.album;
  return changeProofOf(order.albumID, [&](Proof& proof) -> core::Status {
    proof.Start(static_cast<int64_t>(a.spreads.size()), aspectOf(a), order.labels, order.keys, order.fingerprint, now());
    return {};
  });
}

// Runs after the service accepted the round, so the proof is noted first and the pictures follow,
// the reverse of markSent.
core::Status Proofs::markSentOnline(const std::string& id, const onlineLink& link) {
  std::lock_guard lock(mu_);
  auto changed = changeProofOf(id, [&](Proof& p) -> core::Status {
    // The whole proof is replaced, so the link's id has to be set after this, not before.
    p = link.Proof;
    p.Link = link.ID;
    return {};
  });
  if (!changed) {
    return core::fail(core::wrapf(changed.error(), "the version is online for your client, but this computer couldn't note it"));
  }
  // No 1 is added here, as the link's proof already counts the round just sent: three rounds mean
  // round-3. A failure is only logged, because the client has the round and it is noted here.
  if (auto kept = keepRoundPictures(id, static_cast<int64_t>(link.Proof.Rounds.size())); !kept) {
    core::logf("proof {}: {}", id, kept.error().message());
  }
  return {};
}

LinkResult Proofs::putRoundOnline(const online::Caller& caller, const Sending& order,
                                  const std::vector<std::string>& files, const Report& report) {
  std::string current;
  {
    // The lock covers only this read. It must be released before the slow online calls, and before
    // linkAlbum, which locks the same mutex.
    std::lock_guard lock(mu_);
    auto p = proofOfAlbum(order.albumID);
    if (!p) return std::unexpected(online::onlineError{0, p.error()});
    current = p->Link;
  }
  auto found = findOrMakeLink(caller, order.token, current, order.name);
  if (!found) return std::unexpected(found.error());
  onlineLink link = std::move(found->first);
  // A new link is recorded before anything is uploaded, so a try that fails further on leaves its
  // id for the next one to start from.
  if (found->second) {
    if (auto s = linkAlbum(order.albumID, link.ID); !s) return std::unexpected(online::onlineError{0, s.error()});
  }
  // Counted from the link's proof as the service gave it, not from the one on this computer.
  const int64_t n = static_cast<int64_t>(link.Proof.Rounds.size()) + 1;
  const int64_t total = static_cast<int64_t>(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    // Reported before each upload, so four spreads give 0 to 3 of 4.
    if (report) report(static_cast<int64_t>(i), total);
    const std::string path = uploadPath(link.ID, n, i);
    // The first upload that fails ends the send, and the round is not posted: the POST below comes
    // only after both sizes of each spread are up.
    if (auto s = upload(caller, order.token, path, files[i]); !s) return std::unexpected(s.error());
    if (auto s = upload(caller, order.token, path + "?size=small", smallCopyPath(files[i])); !s) {
      return std::unexpected(s.error());
    }
  }
  const album::Album& a = *order.album;
  // The same five values that markSent gives to Start for a round kept here.
  core::json::Value body = core::json::Value::object();
  body["spreads"] = static_cast<int64_t>(a.spreads.size());
  body["aspect"] = aspectOf(a);
  body["labels"] = order.labels;
  body["keys"] = order.keys;
  body["fingerprint"] = order.fingerprint;
  core::json::Value reply;
  const std::string rounds = "/v1/links/" + online::escapeSegment(link.ID) + "/rounds";
  if (auto s = caller.callOnlineJSON("POST", rounds, order.token, &body, &reply); !s) return std::unexpected(s.error());
  // Read over the link found above, so the caller gets the proof with the new round in it, which
  // markSentOnline counts to name the folder.
  if (auto s = core::json::read_record(reply, link); !s) {
    return std::unexpected(online::onlineError{0, core::wrapf(s.error(), "the online service sent a link of the wrong kind")});
  }
  return link;
}

// The pictures are made first in both cases, so a failed render records nothing and sends nothing.
core::Result<std::string> Proofs::send(const Sending& order, const Report& report) {
  auto files = renderProof(order, report);
  if (!files) return core::fail(core::wrapf(files.error(), "the proof could not be made"));
  if (order.token.empty()) {
    if (auto s = markSent(order); !s) return core::fail(s.error());
    return std::string();
  }
  const online::Caller caller = ties_.online ? ties_.online() : online::Caller{};
  auto link = putRoundOnline(caller, order, *files, report);
  if (!link) return core::fail(core::wrapf(link.error().err, "the album couldn't be put online for your client"));
  // An error here doesn't undo the round, which is online by now; the message from markSentOnline
  // says so.
  if (auto s = markSentOnline(order.albumID, *link); !s) return core::fail(s.error());
  return clientPage(caller.base, link->ID);
}

}  // namespace proof

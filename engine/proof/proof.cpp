/*
 * Holds the rules by which an album's proof changes, and its way to and from disk. Start opens a
 * round and moves the open notes into it; the client's and photographer's calls then act on the
 * latest round or on a note found by id. Those calls make their checks before they write to the
 * proof, so a refusal leaves it as it was. Text gives the one written form, which Save stores,
 * Load reads back and sameProof compares.
 */
#include "proof/proof.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fmt/format.h>

#include "atomicfile/atomicfile.h"
#include "core/json.h"

namespace proof {

namespace {

constexpr std::string_view kNotSentYet = "This album hasn't been sent to the client yet.";
constexpr std::string_view kAlreadyApproved = "This album has already been approved.";
constexpr std::string_view kNoNote = "That note no longer exists.";

// The number comes from kNoteLimit, so the message and the check in AddNote cannot drift apart.
const std::string& tooLong() {
  static const std::string text = fmt::format("Keep the note under {} characters.", kNoteLimit);
  return text;
}

core::Error userError(std::string_view text) { return core::Error(std::string(text)); }

// The code point starting at s[i] and its length in bytes; a byte that starts no valid sequence
// counts as one character of its own.
std::pair<char32_t, size_t> codePoint(std::string_view s, size_t i) {
  // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so two bytes. With 0xA9 after it,
  // (3 << 6) | 0x29 makes 0xE9. The caller must pass i < s.size().
  const auto b = static_cast<unsigned char>(s[i]);
  size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  // Every path gives a length of at least 1, which is what keeps the loops over text moving
  // forward.
  if (n == 0 || n > s.size() - i) return {0xFFFD, 1};
  char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t k = 1; k < n; ++k) {
    const auto next = static_cast<unsigned char>(s[i + k]);
    if ((next >> 6) != 2) return {0xFFFD, 1};
    c = (c << 6) | (next & 0x3F);
  }
  return {c, n};
}

bool isSpace(char32_t c) {
  switch (c) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ': case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// The latest round, which the callers have checked exists.
Round& latest(Proof& p) { return p.Rounds.back(); }

}  // namespace

std::string trimSpace(std::string_view s) {
  size_t start = 0;
  while (start < s.size()) {
    auto [c, n] = codePoint(s, start);
    if (!isSpace(c)) break;
    start += n;
  }
  size_t end = start;
  // The end moves only past characters that are not white space, so inner spaces stay: \" a b \"
  // ends at 4 and gives \"a b\". Text of white space alone leaves end at start and gives an empty
  // string.
  for (size_t i = start; i < s.size();) {
    auto [c, n] = codePoint(s, i);
    i += n;
    if (!isSpace(c)) end = i;
  }
  return std::string(s.substr(start, end - start));
}

int64_t characters(std::string_view s) {
  int64_t count = 0;
  for (size_t i = 0; i < s.size(); ++count) i += codePoint(s, i).second;
  return count;
}

std::string firstCharacters(std::string_view s, int64_t n) {
  size_t at = 0;
  // Whole characters are stepped over, so the cut never falls inside a valid sequence; n of 0 or
  // less gives an empty string.
  for (int64_t count = 0; at < s.size() && count < n; ++count) at += codePoint(s, at).second;
  return std::string(s.substr(0, at));
}

const Round* Proof::Latest() const { return Rounds.empty() ? nullptr : &Rounds.back(); }

std::string Proof::Status() const {
  const Round* r = Latest();
  return r ? r->Status : std::string(kNotSent);
}

Round Proof::Start(int64_t spreads, double aspect, std::vector<std::string> labels, std::vector<std::string> keys,
                   std::string fingerprint, const core::Time& now) {
  Round r;
  r.Number = static_cast<int64_t>(Rounds.size()) + 1;
  r.SentAt = now;
  r.Spreads = spreads;
  r.Labels = std::move(labels);
  r.Aspect = aspect;
  r.Status = kWaiting;
  if (static_cast<int64_t>(keys.size()) == spreads) r.Keys = std::move(keys);
  r.Fingerprint = std::move(fingerprint);

  // What is needed from the round before is read now, since the push below may move the rounds and
  // leave this pointer dangling.
  const Round* before = Latest();
  const bool carry = before != nullptr && before->Status != kApproved;
  const int64_t from = before ? before->Number : 0;
  Rounds.push_back(r);
  Rounds.MarkArray();
  if (carry) carryNotes(*this, from, r);
  return r;
}

Round Proof::Send(int64_t spreads, double aspect, const core::Time& now) {
  return Start(spreads, aspect, {}, {}, {}, now);
}

void carryNotes(Proof& p, int64_t from, const Round& to) {
  for (Note& n : p.Notes) {
    if (n.Round != from) continue;
    n.Round = to.Number;
    // Notes on the whole album, gone ones included, change only their round. A gone note therefore
    // stays gone even if its spread's key comes back in a later round.
    if (n.Spread < 0) continue;
    bool kept = false;
    if (!n.SpreadKey.empty()) {
      // A key decides alone: when it is missing from the new round the note is gone, even if its
      // old position still exists.
      auto at = std::find(to.Keys.begin(), to.Keys.end(), n.SpreadKey);
      if (at != to.Keys.end()) {
        n.Spread = at - to.Keys.begin();
        kept = true;
      }
    } else {
      kept = n.Spread < to.Spreads;
    }
    if (!kept) {
      n.Spread = -1;
      n.X = 0;
      n.Y = 0;
      n.Gone = true;
    }
  }
}

core::Result<Note> Proof::AddNote(const Note& note, const core::Time& now) {
  if (Rounds.empty()) return core::fail(userError(kNotSentYet));
  const Round& round = latest(*this);
  // Approval closes the album to the client only. The sender is matched exactly, so any other
  // spelling is treated as the client.
  if (round.Status == kApproved && note.From != "photographer") return core::fail(userError(kAlreadyApproved));
  Note n;
  // Trimming comes before counting, so white space around the note does not use up the limit.
  n.Text = trimSpace(note.Text);
  if (n.Text.empty()) return core::fail("Write something first.");
  if (characters(n.Text) > kNoteLimit) return core::fail(tooLong());
  if (note.Spread < -1 || note.Spread >= round.Spreads) return core::fail("That spread isn't in this version of the album.");
  n.Spread = note.Spread;
  n.From = note.From == "photographer" ? "photographer" : "client";
  n.X = std::clamp(note.X, 0.0, 1.0);
  n.Y = std::clamp(note.Y, 0.0, 1.0);
  // One above the highest id present, not the number of notes, so gaps left by removed notes cause
  // no duplicates.
  int64_t highest = 0;
  for (const Note& other : Notes) highest = std::max(highest, other.ID);
  n.ID = highest + 1;
  n.Round = round.Number;
  n.At = now;
  // The key is fixed when the note is added, so carryNotes can find the spread after a reorder. It
  // stays empty for the whole album and for rounds without keys.
  if (n.Spread >= 0 && n.Spread < static_cast<int64_t>(round.Keys.size())) n.SpreadKey = round.Keys[n.Spread];
  Notes.push_back(n);
  Notes.MarkArray();
  return n;
}

core::Status Proof::RemoveClientNote(int64_t id) {
  if (Rounds.empty()) return core::fail(userError(kNotSentYet));
  const Round& round = latest(*this);
  if (round.Status != kWaiting) {
    return core::fail("Your notes have gone to your photographer, so they can't be changed now.");
  }
  // The author and the round are part of the search, so a photographer's note or an older one gets
  // the same answer as an unknown id.
  auto at = std::find_if(Notes.begin(), Notes.end(), [&](const Note& n) {
    return n.ID == id && n.From == "client" && n.Round == round.Number;
  });
  if (at == Notes.end()) return core::fail(userError(kNoNote));
  Notes.erase(at);
  return {};
}

// Neither the round nor its status matters here: notes of earlier or approved rounds can still be
// ticked off.
core::Status Proof::MarkDone(int64_t id, bool done) {
  auto at = std::find_if(Notes.begin(), Notes.end(), [&](const Note& n) { return n.ID == id; });
  if (at == Notes.end()) return core::fail(userError(kNoNote));
  at->Done = done;
  return {};
}

// Asking again is allowed and moves the answered time; only approval is final for a round.
core::Status Proof::AskForChanges(const core::Time& now) {
  if (Rounds.empty()) return core::fail(userError(kNotSentYet));
  Round& round = latest(*this);
  if (round.Status == kApproved) return core::fail(userError(kAlreadyApproved));
  round.Status = kChangesAsked;
  round.AnsweredAt = now;
  return {};
}

core::Status Proof::Approve(std::string_view name, const core::Time& now) {
  if (Rounds.empty()) return core::fail(userError(kNotSentYet));
  Round& round = latest(*this);
  if (round.Status == kApproved) return core::fail(userError(kAlreadyApproved));
  std::string trimmed = trimSpace(name);
  if (trimmed.empty()) return core::fail("Type your name to approve the album.");
  round.Status = kApproved;
  round.ApprovedBy = std::move(trimmed);
  round.AnsweredAt = now;
  return {};
}

std::string Text(const Proof& p) { return core::json::to_text(p, 2); }

bool sameProof(const Proof& a, const Proof& b) {
  // Only the copy takes the other's link, so every other written field still counts as a
  // difference.
  Proof left = a;
  left.Link = b.Link;
  return Text(left) == Text(b);
}

core::Result<Proof> Load(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Only a missing file or folder means an empty proof; other failures are reported, so that an
    // unreadable proof is not mistaken for a new one.
    if (errno == ENOENT) return Proof{};
    return core::fail(core::wrapf(core::os_error("open", path, errno), "reading the proof"));
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kept before close, which may set errno itself.
      const int err = errno;
      ::close(fd);
      return core::fail(core::wrapf(core::os_error("read", path, err), "reading the proof"));
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  auto v = core::json::parse(text);
  if (!v) return core::fail(core::wrapf(v.error(), "the proof file is damaged"));
  auto p = core::json::from_value<Proof>(*v);
  if (!p) return core::fail(core::wrapf(p.error(), "the proof file is damaged"));
  return std::move(*p);
}

// The proofs live in the data folder, which stays private to the user whichever writer makes it.
core::Status Save(const Proof& p, const std::string& path) {
  // The file's own mode lets others read it; the 0700 on a folder made here is what keeps them
  // out.
  return atomicfile::Write(path, Text(p), 0644, 0700);
}

}  // namespace proof

#pragma once
// One album's client proof: the rounds in which the album went to the client, the notes that the
// photographer and the client pin on its spreads, and the album's client link online. A plain
// record with the rules of the review; it does no network work and knows no lock (its keeper
// holds the album lock around every change).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "album/album.h"
#include "core/error.h"
#include "core/json_fields.h"
#include "core/timeval.h"

namespace proof {

// A round's status, as text.
using Status = std::string;
// Only what a proof without rounds answers; never stored in a round.
inline constexpr std::string_view kNotSent = "not sent";
inline constexpr std::string_view kWaiting = "waiting for the client";
inline constexpr std::string_view kChangesAsked = "changes asked";
inline constexpr std::string_view kApproved = "approved";

// The longest note, in characters (code points).
inline constexpr int64_t kNoteLimit = 2000;

// One sending of the album. Labels and keys have one entry per spread picture; the answered
// time is always written, the zero time for an unanswered round.
#define PROOF_ROUND_FIELDS(F)                                 \
  F(int64_t, Number, kept, "number")                          \
  F(core::Time, SentAt, kept, "sentAt")                       \
  F(int64_t, Spreads, kept, "spreads")                        \
  F(std::vector<std::string>, Labels, omit, "labels")         \
  F(double, Aspect, kept, "aspect")                           \
  F(std::string, Status, kept, "status")                      \
  F(std::string, ApprovedBy, omit, "approvedBy")              \
  F(core::Time, AnsweredAt, kept, "answeredAt")               \
  F(std::vector<std::string>, Keys, omit, "keys")             \
  F(std::string, Fingerprint, omit, "fingerprint")
struct Round {
  TV_DECLARE_FIELDS(PROOF_ROUND_FIELDS)
};
TV_WALK_FIELDS(Round, PROOF_ROUND_FIELDS)

// One note, placed by fractions of its spread picture; spread -1 (at 0, 0) is the album as a
// whole.
#define PROOF_NOTE_FIELDS(F)                    \
  F(int64_t, ID, kept, "id")                    \
  F(int64_t, Round, kept, "round")              \
  F(int64_t, Spread, kept, "spread")            \
  F(double, X, kept, "x")                       \
  F(double, Y, kept, "y")                       \
  F(std::string, Text, kept, "text")            \
  F(std::string, From, kept, "from")            \
  F(core::Time, At, kept, "at")                 \
  F(bool, Done, kept, "done")                   \
  F(std::string, SpreadKey, omit, "spreadKey")  \
  F(bool, Gone, omit, "gone")
struct Note {
  TV_DECLARE_FIELDS(PROOF_NOTE_FIELDS)
};
TV_WALK_FIELDS(Note, PROOF_NOTE_FIELDS)

// Lists made empty in code (a fresh proof, one cleared for a new link) are written null; lists
// read as [] stay [].
#define PROOF_FIELDS(F)                  \
  F(album::List<Round>, Rounds, kept, "rounds")  \
  F(album::List<Note>, Notes, kept, "notes")     \
  F(std::string, Link, omit, "link")
struct Proof {
  TV_DECLARE_FIELDS(PROOF_FIELDS)

  // The last round; nullptr when there is none.
  const Round* Latest() const;
  // The last round's status, "not sent" without rounds.
  std::string Status() const;
  // Appends a new round waiting for the client and gives it. Keys are kept only when there is
  // one per spread. The notes of the round before it follow into it unless it was approved.
  Round Start(int64_t spreads, double aspect, std::vector<std::string> labels, std::vector<std::string> keys,
              std::string fingerprint, const core::Time& now);
  // Start without labels, keys or fingerprint.
  Round Send(int64_t spreads, double aspect, const core::Time& now);
  // Only the note's spread, x, y, text and from are read; gives the note as stored.
  core::Result<Note> AddNote(const Note& note, const core::Time& now);
  core::Status RemoveClientNote(int64_t id);
  core::Status MarkDone(int64_t id, bool done);
  core::Status AskForChanges(const core::Time& now);
  core::Status Approve(std::string_view name, const core::Time& now);
};
TV_WALK_FIELDS(Proof, PROOF_FIELDS)

// The notes of round `from` move into the round `to` (the proof's latest), following their spread
// keys; a note whose spread is not in the new round is kept as gone, on the album as a whole.
void carryNotes(Proof& p, int64_t from, const Round& to);

// The proof in the file; a missing file is an empty proof. On an error the proof is empty.
core::Result<Proof> Load(const std::string& path);
// Writes the proof through path + ".new", making its folder.
core::Status Save(const Proof& p, const std::string& path);

// The proof's JSON text (two-space indentation), as Save writes it.
std::string Text(const Proof& p);

// Whether the two proofs' texts are equal once their link ids are.
bool sameProof(const Proof& a, const Proof& b);

// The text without white space (Unicode's) around it.
std::string trimSpace(std::string_view s);
// The number of characters (code points) of UTF-8 text; a byte that starts no whole sequence
// counts as one.
int64_t characters(std::string_view s);
// The text's first n characters.
std::string firstCharacters(std::string_view s, int64_t n);

}  // namespace proof

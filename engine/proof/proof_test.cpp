/*
 * Runs the proof's rules, its JSON form and its file handling against real values and a temporary
 * folder. The review rules sit in one table: a case prepares a proof, makes one change, and names
 * either the refusal it expects or a check of the result, while a shared loop also makes sure that
 * refused changes alter nothing. The later tests cover numbering and spread keys, the exact
 * written text with file modes, the reasons of failed loads, and comparison without link ids.
 */
#include "proof/proof.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace proof {
namespace {

namespace fs = std::filesystem;

// The parse result is used unchecked, so the text must be a valid RFC 3339 time.
core::Time at(const char* text) { return *core::parse_rfc3339(text); }
// The offset of one hour is deliberate input: the written proof must show it again rather than a
// time turned into UTC.
const core::Time kSent = at("2025-03-07T09:15:02+01:00");
const core::Time kLater = at("2025-03-08T10:00:00.5Z");

// The defaults describe an acceptable client note in the middle of a spread, so a case spells out
// only what it is about.
Note note(int64_t spread, std::string text = "Brighter, please", std::string from = "client", double x = 0.5,
          double y = 0.5) {
  Note n;
  n.Spread = spread;
  n.Text = std::move(text);
  n.From = std::move(from);
  n.X = x;
  n.Y = y;
  return n;
}

std::vector<std::string> keys(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

// A change that adds the note.
std::function<core::Status(Proof&)> adding(Note n) {
  // The note is captured by value because the function runs later, from the table's loop. The
  // stored note is dropped, leaving the plain status that a case's change returns.
  return [n](Proof& p) -> core::Status {
    if (auto added = p.AddNote(n, kSent); !added) return core::fail(added.error());
    return {};
  };
}

// Adds the note, which the case relies on being taken.
void add(Proof& p, const Note& n) { ASSERT_TRUE(p.AddNote(n, kSent)) << n.Text; }

std::string repeated(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A folder of its own for one test, removed with everything in it when the object goes out of
// scope. Paths from it must not be used after that.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the X characters in place, so it needs a writable string that ends in six
    // of them.
    std::string tmpl = (fs::temp_directory_path() / "proof-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string file(const std::string& name, const std::string& text) const {
    std::string path = path_ + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the text is in the
    // file before its path is returned.
    std::ofstream(path) << text;
    return path;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// One row of the rules table. The loop calls before, then change, then check; check may be null
// when the error text, or the success alone, says enough.
struct recordCase {
  const char* name;
  std::function<void(Proof&)> before;
  std::function<core::Status(Proof&)> change;
  std::string wantError;  // empty: the change goes through
  std::function<void(const Proof&)> check;
};

TEST(ProofRecord, TheReviewRules) {
  TempDir dir;
  // The inner function copies the count and the keys, since it is called after this one has
  // returned. Its rounds carry no labels or fingerprint.
  auto sent = [](int64_t spreads, std::vector<std::string> k = {}) {
    return [=](Proof& p) { p.Start(spreads, 2, {}, k, "", kSent); };
  };
  auto none = [](Proof&) {};
  // The messages are written out again here, so a change of wording in the code fails a case
  // instead of passing unnoticed.
  const std::string notSent = "This album hasn't been sent to the client yet.";
  const std::string approved = "This album has already been approved.";
  const std::string gone = "That note no longer exists.";
  const std::string answered = "Your notes have gone to your photographer, so they can't be changed now.";
  const std::string offSpread = "That spread isn't in this version of the album.";

  // Some rows hold references to dir and to the helpers above, so the table must not outlive this
  // test's scope.
  const std::vector<recordCase> cases = {
      {"a proof without rounds is not sent", none, [](Proof&) { return core::Status{}; }, "",
       [](const Proof& p) {
         EXPECT_EQ(p.Status(), "not sent");
         EXPECT_EQ(p.Latest(), nullptr);
       }},
      {"no rounds: a note", none, adding(note(0)),
       notSent, nullptr},
      {"no rounds: a take-back", none, [](Proof& p) { return p.RemoveClientNote(1); }, notSent, nullptr},
      {"no rounds: changes", none, [](Proof& p) { return p.AskForChanges(kSent); }, notSent, nullptr},
      {"no rounds: approval", none, [](Proof& p) { return p.Approve("Ana", kSent); }, notSent, nullptr},
      {"keys of the wrong count are dropped and keyed notes become gone",
       [&](Proof& p) {
         sent(2, keys({"k0", "k1"}))(p);
         add(p, note(1));
       },
       [](Proof& p) {
         // Two keys for three spreads are dropped as a whole. The note was pinned to k1, which the
         // new round then lacks, so it is gone although position 1 still exists.
         p.Start(3, 2, {}, keys({"k0", "k1"}), "", kLater);
         return core::Status{};
       },
       "",
       [](const Proof& p) {
         EXPECT_TRUE(p.Rounds[1].Keys.empty());
         EXPECT_EQ(p.Notes[0].Round, 2);
         EXPECT_TRUE(p.Notes[0].Gone);
         EXPECT_EQ(p.Notes[0].Spread, -1);
       }},
      {"from five spreads to three without keys: 0 to 2 stay, 3 and 4 are gone",
       [&](Proof& p) {
         sent(5)(p);
         // The pins are away from zero so that the reset of x and y on gone notes can be seen.
         for (int i = 0; i < 5; ++i) add(p, note(i, "note " + std::to_string(i), "client", 0.25, 0.75));
       },
       [](Proof& p) {
         p.Send(3, 2, kLater);
         return core::Status{};
       },
       "",
       [](const Proof& p) {
         for (int i = 0; i < 5; ++i) {
           const Note& n = p.Notes[i];
           EXPECT_EQ(n.Round, 2) << i;
           EXPECT_EQ(n.Gone, i >= 3) << i;
           EXPECT_EQ(n.Spread, i >= 3 ? -1 : i) << i;
           EXPECT_EQ(n.X, i >= 3 ? 0 : 0.25) << i;
           EXPECT_EQ(n.Y, i >= 3 ? 0 : 0.75) << i;
         }
       }},
      {"a note follows its spread's key from position 4 to 1",
       [&](Proof& p) {
         sent(5, keys({"a", "b", "c", "d", "e"}))(p);
         add(p, note(4, "here", "client", 0.3, 0.6));
       },
       [](Proof& p) {
         // Key e moves from position 4 to position 1, and the note must go with it, keeping its
         // place on the picture.
         p.Start(5, 2, {}, keys({"a", "e", "b", "c", "d"}), "", kLater);
         return core::Status{};
       },
       "",
       [](const Proof& p) {
         EXPECT_EQ(p.Notes[0].Spread, 1);
         EXPECT_EQ(p.Notes[0].SpreadKey, "e");
         EXPECT_EQ(p.Notes[0].X, 0.3);
         EXPECT_EQ(p.Notes[0].Y, 0.6);
         EXPECT_FALSE(p.Notes[0].Gone);
       }},
      {"after an approved round nothing is carried",
       [&](Proof& p) {
         sent(2)(p);
         add(p, note(0));
         // The approval is what stops the carrying: without it, the next round would take the note
         // along and its round would be 2.
         ASSERT_TRUE(p.Approve("Ana", kSent));
       },
       [](Proof& p) {
         p.Send(2, 2, kLater);
         return core::Status{};
       },
       "", [](const Proof& p) { EXPECT_EQ(p.Notes[0].Round, 1); }},
      {"a note on the whole album is taken", sent(10), adding(note(-1)),
       "", [](const Proof& p) { EXPECT_EQ(p.Notes[0].Spread, -1); }},
      {"spread -2 is refused", sent(10), adding(note(-2)),
       offSpread, nullptr},
      {"spread 10 of 10 is refused", sent(10), adding(note(10)),
       offSpread, nullptr},
      {"spread 9 of 10 is taken", sent(10), adding(note(9)),
       "", [](const Proof& p) { EXPECT_EQ(p.Notes[0].Spread, 9); }},
      {"the pin is kept on the picture", sent(2),
       adding(note(0, "x", "client", 1.7, -0.2)), "",
       [](const Proof& p) {
         EXPECT_EQ(p.Notes[0].X, 1);
         EXPECT_EQ(p.Notes[0].Y, 0);
       }},
      {"2000 characters of two bytes each are taken", sent(2),
       adding(note(0, repeated("\xC3\xA9", 2000))), "",
       [](const Proof& p) { EXPECT_EQ(p.Notes.size(), 1u); }},
      {"2001 characters are refused", sent(2),
       adding(note(0, repeated("a", 2001))),
       "Keep the note under 2000 characters.", nullptr},
      {"a note of spaces only is refused", sent(2),
       adding(note(0, " \t\n\xC2\xA0 ")),
       "Write something first.", nullptr},
      {"\"Photographer\" is the client", sent(2),
       adding(note(0, "x", "Photographer")), "",
       [](const Proof& p) { EXPECT_EQ(p.Notes[0].From, "client"); }},
      {"after approval \"Photographer\" is refused",
       [&](Proof& p) {
         sent(2)(p);
         ASSERT_TRUE(p.Approve("Ana", kSent));
       },
       adding(note(0, "x", "Photographer")), approved,
       nullptr},
      {"after approval the photographer may still add notes",
       [&](Proof& p) {
         sent(2)(p);
         ASSERT_TRUE(p.Approve("Ana", kSent));
       },
       adding(note(0, "x", "photographer")), "",
       nullptr},
      {"a note of an earlier round can't be taken back",
       [&](Proof& p) {
         sent(2)(p);
         add(p, note(0));
         // Approving first keeps the note in round 1 while round 2 is waiting. Without the
         // approval the note would be carried over, and the client could take it back.
         ASSERT_TRUE(p.Approve("Ana", kSent));
         p.Send(2, 2, kLater);
       },
       [](Proof& p) { return p.RemoveClientNote(1); }, gone, nullptr},
      {"the photographer's note can't be taken back",
       [&](Proof& p) {
         sent(2)(p);
         add(p, note(0, "mine", "photographer"));
       },
       [](Proof& p) { return p.RemoveClientNote(1); }, gone, nullptr},
      {"a client note of the latest round is taken back, the others keep their order",
       [&](Proof& p) {
         sent(2)(p);
         add(p, note(0, "one"));
         add(p, note(0, "two"));
         add(p, note(1, "three"));
       },
       [](Proof& p) { return p.RemoveClientNote(2); }, "",
       [](const Proof& p) {
         ASSERT_EQ(p.Notes.size(), 2u);
         EXPECT_EQ(p.Notes[0].Text, "one");
         EXPECT_EQ(p.Notes[1].Text, "three");
       }},
      {"once changes are asked nothing is taken back",
       [&](Proof& p) {
         sent(2)(p);
         add(p, note(0));
         ASSERT_TRUE(p.AskForChanges(kSent));
       },
       [](Proof& p) { return p.RemoveClientNote(1); }, answered, nullptr},
      {"a note of an earlier round is marked done after approval",
       [&](Proof& p) {
         sent(2)(p);
         add(p, note(0));
         ASSERT_TRUE(p.Approve("Ana", kSent));
         p.Send(2, 2, kLater);
         // The second approval makes the latest round closed as well, so neither an old round nor
         // an approved one may stop the tick.
         ASSERT_TRUE(p.Approve("Ana", kLater));
       },
       [](Proof& p) { return p.MarkDone(1, true); }, "", [](const Proof& p) { EXPECT_TRUE(p.Notes[0].Done); }},
      {"marking a note that is not there", sent(2), [](Proof& p) { return p.MarkDone(7, true); }, gone, nullptr},
      {"the approving name is trimmed", sent(2), [](Proof& p) { return p.Approve("  Ana Lima \t", kLater); }, "",
       [](const Proof& p) {
         EXPECT_EQ(p.Status(), "approved");
         EXPECT_EQ(p.Rounds[0].ApprovedBy, "Ana Lima");
         EXPECT_EQ(p.Rounds[0].AnsweredAt, kLater);
       }},
      {"an empty name does not approve", sent(2), [](Proof& p) { return p.Approve("   ", kLater); },
       "Type your name to approve the album.", nullptr},
      {"changes asked twice stay asked, with the later time",
       [&](Proof& p) {
         sent(2)(p);
         ASSERT_TRUE(p.AskForChanges(kSent));
       },
       [](Proof& p) { return p.AskForChanges(kLater); }, "",
       [](const Proof& p) {
         EXPECT_EQ(p.Status(), "changes asked");
         EXPECT_EQ(p.Rounds[0].AnsweredAt, kLater);
       }},
      {"no changes after approval",
       [&](Proof& p) {
         sent(2)(p);
         ASSERT_TRUE(p.Approve("Ana", kSent));
       },
       [](Proof& p) { return p.AskForChanges(kLater); }, approved, nullptr},
      {"a missing file is an empty proof", none,
       [&](Proof& p) -> core::Status {
         // The folder is missing too, which gives the same ENOENT as a missing file.
         auto loaded = Load(dir.path() + "/nothing/proof.json");
         if (!loaded) return core::fail(loaded.error());
         p = *loaded;
         return {};
       },
       "", [](const Proof& p) { EXPECT_TRUE(p.Rounds.empty() && p.Notes.empty() && p.Link.empty()); }},
      {"a damaged file", none,
       [&](Proof& p) -> core::Status {
         auto loaded = Load(dir.file("damaged.json", "{"));
         if (!loaded) return core::fail(loaded.error());
         p = *loaded;
         return {};
       },
       "the proof file is damaged: unexpected end of JSON input", nullptr},
      {"null lists read as none", none,
       [&](Proof& p) -> core::Status {
         auto loaded = Load(dir.file("nulls.json", R"({"rounds": null, "notes": null, "link": "abc"})"));
         if (!loaded) return core::fail(loaded.error());
         p = *loaded;
         return {};
       },
       "",
       [](const Proof& p) {
         EXPECT_TRUE(p.Rounds.empty() && p.Notes.empty());
         EXPECT_EQ(p.Link, "abc");
         EXPECT_EQ(p.Status(), "not sent");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Proof p;
    // An assertion that fails inside before or add leaves only that function, not the test, so the
    // loop would go on with a half-prepared proof and the trace above names the case.
    c.before(p);
    // Copied after the preparation and before the change, so it is the state that a refusal must
    // leave behind.
    const Proof kept = p;
    auto result = c.change(p);
    if (c.wantError.empty()) {
      ASSERT_TRUE(result) << result.error().message();
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().message(), c.wantError);
      // Comparing the texts covers each field that is written, without listing them here.
      EXPECT_EQ(Text(p), Text(kept)) << "a refused change leaves the proof as it was";
    }
    if (c.check) c.check(p);
  }
}

TEST(ProofRecord, AddedNotesAreNumberedAndPinnedToTheirSpreadKeys) {
  Proof p;
  p.Start(3, 2, {"Cover", "Spread 1", "Closing page"}, keys({"c0", "s1", "z2"}), "abcd", kSent);
  ASSERT_TRUE(p.AddNote(note(1, "  first  "), kSent));
  // One note with id 41 must lead to 42; counting the notes would give 2.
  p.Notes[0].ID = 41;  // ids keep rising from the highest, whatever came before
  auto second = p.AddNote(note(-1, "album"), kLater);
  ASSERT_TRUE(second);
  EXPECT_EQ(p.Notes[0].Text, "first");
  EXPECT_EQ(p.Notes[0].SpreadKey, "s1");
  EXPECT_EQ(second->ID, 42);
  EXPECT_EQ(second->Round, 1);
  // The round has keys, but a note on the whole album has no spread to take one from.
  EXPECT_EQ(second->SpreadKey, "");
  EXPECT_EQ(second->At, kLater);
  EXPECT_FALSE(second->Done);
}

TEST(ProofRecord, IsWrittenInTheRecordsOrderAndReadBack) {
  TempDir dir;
  Proof fresh;
  // Both lists were never filled, so they are written as null, and the empty link is left out.
  EXPECT_EQ(core::json::to_text(fresh), R"({"rounds":null,"notes":null})");

  Proof p;
  p.Start(2, 2.5, {"Cover", "Spread 1"}, keys({"k0", "k1"}), "0123456789abcdef", kSent);
  ASSERT_TRUE(p.AddNote(note(1, "Warmer"), kSent));
  p.Link = "summer2025abcdefgh23";
  // The whole text is compared to fix the order of fields and what is left out: no approvedBy and
  // no gone, while the unanswered round still shows its zero time.
  EXPECT_EQ(core::json::to_text(p),
            R"({"rounds":[{"number":1,"sentAt":"2025-03-07T09:15:02+01:00","spreads":2,"labels":["Cover","Spread 1"],)"
            R"("aspect":2.5,"status":"waiting for the client","answeredAt":"0001-01-01T00:00:00Z","keys":["k0","k1"],)"
            R"("fingerprint":"0123456789abcdef"}],"notes":[{"id":1,"round":1,"spread":1,"x":0.5,"y":0.5,"text":"Warmer",)"
            R"("from":"client","at":"2025-03-07T09:15:02+01:00","done":false,"spreadKey":"k1"}],)"
            R"("link":"summer2025abcdefgh23"})");

  // Neither folder of this path exists yet, so Save has to make both of them.
  const std::string path = dir.path() + "/proofs/0123456789abcdef/proof.json";
  ASSERT_TRUE(Save(p, path));
  auto back = Load(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(Text(*back), Text(p));
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  // Every folder made on the way must be closed to others, not just the innermost one.
  for (const std::string folder : {dir.path() + "/proofs", dir.path() + "/proofs/0123456789abcdef"}) {
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
  }
  // Emptied by taking the last note back, the list stays a list.
  ASSERT_TRUE(back->RemoveClientNote(1));
  // Text indents its output, hence the space after the colon that the compact form above does not
  // have.
  EXPECT_NE(Text(*back).find("\"notes\": []"), std::string::npos) << Text(*back);
}

TEST(ProofRecord, ALoadThatFailsGivesItsReason) {
  TempDir dir;
  fs::create_directories(dir.path() + "/a-folder");
  // Opening a folder for reading succeeds on Linux and the first read fails, so this goes through
  // the read error and not the open error.
  auto folder = Load(dir.path() + "/a-folder");
  ASSERT_FALSE(folder);
  EXPECT_TRUE(folder.error().message().starts_with("reading the proof: ")) << folder.error().message();
  // This is well-formed JSON with an object where the list belongs, so parsing succeeds and the
  // conversion to a proof fails.
  auto wrongKind = Load(dir.file("list.json", R"({"rounds": {"number": 1}})"));
  ASSERT_FALSE(wrongKind);
  EXPECT_TRUE(wrongKind.error().message().starts_with("the proof file is damaged: ")) << wrongKind.error().message();
}

TEST(ProofRecord, ProofsAreTheSameWhenOnlyTheirLinkIDsDiffer) {
  // The local name hides the helper function of the same name within this test.
  const core::Time at = core::Time::now();
  Proof base;
  base.Send(3, 2, at);
  // Designated initializers must follow the order in which the record declares its fields, so Text
  // comes after Y here.
  ASSERT_TRUE(base.AddNote(Note{.Spread = 1, .X = 0.5, .Y = 0.5, .Text = "Warmer", .From = "client"}, at));
  struct sameCase {
    const char* name;
    // A plain function pointer is enough because the changes capture nothing; they take the times
    // they need from the proof itself.
    void (*change)(Proof&);
    bool same;
  };
  const sameCase cases[] = {
      {"nothing", [](Proof&) {}, true},
      {"another link", [](Proof& p) { p.Link = "summer2025abcdefgh23"; }, true},
      {"a note done", [](Proof& p) { p.Notes[0].Done = true; }, false},
      {"a note moved", [](Proof& p) { p.Notes[0].X = 0.25; }, false},
      {"approved", [](Proof& p) { (void)p.Approve("Ann", p.Rounds[0].SentAt); }, false},
      {"a round more", [](Proof& p) { p.Send(3, 2, p.Rounds[0].SentAt); }, false},
  };
  for (const auto& c : cases) {
    Proof here = base;
    // This side has a link that the other never gets, so even the case that changes nothing
    // compares two different links.
    here.Link = "0123456789abcdef0123456789abcdef";
    Proof online = base;
    c.change(online);
    EXPECT_EQ(sameProof(online, here), c.same) << c.name;
    // Asked both ways round, since sameProof alters a copy of its first argument only and the
    // answer must not depend on the order.
    EXPECT_EQ(sameProof(here, online), c.same) << c.name;
  }
}

}  // namespace
}  // namespace proof

/*
 * Exercises invite links, the waitlist and problem reports, from the small text helpers up to
 * whole calls on the account service. The fixtures run ServiceTest's own set-up, then switch on
 * one feature of svc and point its storage at paths under the test's directory. The tests call the
 * service and compare exact error messages, the files left on disk and the letters held by a
 * RecordingMailer. Expiry and the hourly limit are reached by moving the fixture's clock, so a
 * test that jumps ahead and goes on must put the clock back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include <fmt/format.h>

#include "accounts/invites.h"
#include "accounts/reports.h"
#include "accounts/service_testing.h"
#include "atomicfile/atomicfile.h"

namespace accounts::testing {
namespace {

namespace fs = std::filesystem;

// The error_code overload gives an empty list for a folder that doesn't exist instead of throwing,
// which the tests for "nothing was written" rely on. Directory order is unspecified, hence the
// sort.
std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Marks are dropped, letters lowered, and a run of other characters becomes one hyphen, with none
// left at either end: " & " gives one hyphen and the final "!" gives none. A name that leaves no
// usable letters becomes "you".
TEST(Invites, TheReadablePartOfALink) {
  struct Case {
    std::string name, part;
  };
  const Case cases[] = {
      {"Ọkọ Café Studio", "oko-cafe-studio"},
      // The same name with its marks written apart from their letters.
      {"O\xcc\xa3ko\xcc\xa3 Cafe\xcc\x81 Studio", "oko-cafe-studio"},
      {"Αννα Παππά", "you"},
      {"--Anna--", "anna"},
      {"", "you"},
      {"Ann & Lee's 2nd  Studio!", "ann-lee-s-2nd-studio"},
      {"ŃÀÇḾ", "nacm"},
  };
  for (const Case& c : cases) EXPECT_EQ(inAddress(c.name), c.part) << c.name;
}

// Outer spaces go first, then the last tilde decides, so "ann~abc~SECRET" gives "SECRET". Text
// without a tilde is taken whole as the secret, and a tilde at the end gives an empty one.
TEST(Invites, TheSecretIsTheTextAfterTheLastTilde) {
  struct Case {
    std::string link, secret;
  };
  const Case cases[] = {{"  ann~abc~SECRETSECRETSECRET  ", "SECRETSECRETSECRET"}, {"plain", "plain"}, {"ann~", ""}};
  for (const Case& c : cases) EXPECT_EQ(secretOf(c.link), c.secret);
  // This is the well-known SHA-256 test value for "abc" in lower-case hex. Invite files are named
  // by this key, so another hash or letter case would leave stored invites unfindable.
  EXPECT_EQ(keyOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

class InvitesTest : public ServiceTest {
 protected:
  // The base goes first because the lines after it use svc and dir. Sign-up is closed so that
  // SignUp demands an invite.
  void SetUp() override {
    ServiceTest::SetUp();
    svc->invites.emplace();
    svc->invites->Folder = dir / "invites";
    svc->signupsClosed = true;
  }
  // A failed Make is recorded with EXPECT, since ASSERT can't be used in a function that returns a
  // value; the caller then carries on with an empty link.
  std::string make(const std::string& name = "Ann Lee") {
    auto link = svc->invites->Make(name, clock);
    EXPECT_TRUE(link) << link.error().message();
    return link ? *link : "";
  }
};

TEST_F(InvitesTest, AnInviteIsKeptByTheHashOfItsSecretOnly) {
  std::string link = make("  Ọkọ Café Studio ");
  ASSERT_TRUE(link.starts_with("oko-cafe-studio~"));
  std::string secret = secretOf(link);
  EXPECT_EQ(secret.size(), 24u);
  // The folder listing shows the hash and not the secret, so a link can't be rebuilt from the file
  // names.
  EXPECT_EQ(filesIn(dir / "invites"), std::vector<std::string>{keyOf(secret) + ".json"});
  // A whole web address works as well as the bare link, because what counts is the text after the
  // last tilde.
  auto inv = svc->invites->Read("https://tessavine.com/join/" + link);
  ASSERT_TRUE(inv);
  EXPECT_EQ(inv->name, "Ọkọ Café Studio");
  // An invite lasts 30 days, compared in nanoseconds. The LL on the first factor makes the whole
  // product 64-bit; 30 days is 2,592,000 seconds, far beyond an int once multiplied by a billion.
  EXPECT_EQ(inv->ends.sub_ns(inv->made), 30LL * 24 * 3600 * 1'000'000'000);
  EXPECT_EQ(fs::status(dir / "invites").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_FALSE(svc->invites->Make("  ", clock));
}

// Every refusal here carries the same message, so the answer doesn't tell which check failed.
TEST_F(InvitesTest, LinksAndKeysThatNameNoInvite) {
  std::string link = make();
  std::string secret = secretOf(link);
  const std::string bad = "This sign-up link isn't valid. Ask the sender for a new one.";
  struct Case {
    std::string name;
    core::Result<Invite> got;
  };
  // A short secret whose file exists all the same: refused before any file is read.
  std::string shortSecret = "abcdefghijklmno";
  // An ofstream doesn't create folders; this works because make() has already saved an invite
  // there.
  std::ofstream(svc->invites->path(shortSecret)) << R"({"name": "x"})";
  // The first two altered keys swap three characters for three others, so they keep the full 64
  // and must be refused for their characters, not their length. The last has 63.
  const Case cases[] = {
      {"a secret of 15 characters", svc->invites->Read("ann~" + shortSecret)},
      {"an unknown secret", svc->invites->Read("ann~" + std::string(24, 'z'))},
      {"a key that climbs out", svc->invites->byKey("../" + keyOf(secret).substr(3))},
      {"an upper-case key", svc->invites->byKey("ABC" + keyOf(secret).substr(3))},
      {"a short key", svc->invites->byKey(keyOf(secret).substr(1))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.got);
    EXPECT_EQ(c.got.error().message(), bad);
  }
  // The unaltered key is accepted, which shows that the alterations caused the refusals above.
  EXPECT_TRUE(svc->invites->byKey(keyOf(secret)));
}

TEST_F(InvitesTest, AnInviteNotesFiveAddressesAtMost) {
  std::string link = make();
  for (const char* e : {"a@example.com", "a@example.com", "b@example.com", "c@example.com", "d@example.com",
                        "e@example.com"}) {
    EXPECT_TRUE(svc->invites->noteEmail(link, e)) << e;
  }
  EXPECT_EQ(svc->invites->Read(link)->emails.size(), 5u);
  auto sixth = svc->invites->noteEmail(link, "f@example.com");
  ASSERT_FALSE(sixth);
  EXPECT_EQ(sixth.error().message(), "This sign-up link has already been used. Log in, or ask the sender for a new one.");
}

TEST_F(InvitesTest, SignUpNeedsALiveUnusedInvite) {
  std::string link = make();
  struct Case {
    std::string name;
    std::string invite;
    int64_t later;  // seconds after the invite was made
    std::string error;
  };
  const Case cases[] = {
      {"no invite", "", 0, "Registration is not open yet."},
      {"a made-up invite", "ann~" + std::string(24, 'q'), 0,
       "This sign-up link isn't valid. Ask the sender for a new one."},
      {"an expired invite", link, 31LL * 24 * 3600, "This sign-up link has expired. Ask the sender for a new one."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The clock is put back after each case; otherwise the 31-day jump would leave the invite
    // expired for the successful sign-up below.
    core::Time was = clock;
    advance(c.later);
    Signup f = form();
    f.invite = c.invite;
    auto r = svc->SignUp(f);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), c.error);
    clock = was;
  }
  // An expired invite is still found.
  EXPECT_TRUE(svc->invites->Read(link));

  // The same link still works here, so the refused attempt above didn't use it up.
  Signup f = form();
  f.invite = link;
  auto made = svc->SignUp(f);
  ASSERT_TRUE(made) << made.error().message();
  auto stored = store->ByEmail("ann@example.com");
  ASSERT_TRUE(stored);
  // The account keeps the invite's key, the hash, rather than the secret itself.
  EXPECT_EQ(stored->invite, keyOf(secretOf(link)));
  EXPECT_EQ(svc->invites->Read(link)->emails, std::vector<std::string>{"ann@example.com"});
  // Confirmed without a mailer: the invite is used up.
  Signup other = form("bob@example.com");
  other.invite = link;
  auto again = svc->SignUp(other);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "This sign-up link has already been used. Log in, or ask the sender for a new one.");
  // InviteFor refuses a used link just as SignUp does, although Read still returned the invite
  // after its use.
  EXPECT_EQ(svc->InviteFor(link).error().message(),
            "This sign-up link has already been used. Log in, or ask the sender for a new one.");
}

// With a mailer, signing up leaves the address unconfirmed, so two people can sign up with one
// invite. Confirming is what uses it up: Bob confirms first and wins, though Ann signed up before
// him.
TEST_F(InvitesTest, TheFirstConfirmedAddressClosesTheInviteForTheOthers) {
  auto mailer = std::make_shared<RecordingMailer>();
  svc->mail = mailer;
  std::string link = make();
  EXPECT_EQ(*svc->InviteFor(link), "Ann Lee");
  for (const char* e : {"ann@example.com", "bob@example.com"}) {
    Signup f = form(e);
    f.invite = link;
    ASSERT_TRUE(svc->SignUp(f)) << e;
  }
  // Takes the code from the last six characters of the subject. The loop doesn't stop at a match,
  // so the latest letter to that address counts; with no letter the code is empty.
  auto codeFor = [&](const std::string& to) {
    std::string code;
    for (const auto& l : mailer->sent()) {
      if (l.to == to) code = l.subject.substr(l.subject.size() - 6);
    }
    return code;
  };
  ASSERT_TRUE(svc->VerifyEmail("bob@example.com", codeFor("bob@example.com")));
  auto late = svc->VerifyEmail("ann@example.com", codeFor("ann@example.com"));
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().message(), "This sign-up link has already been used. Log in, or ask the sender for a new one.");
  // The late account stays in the store, still unconfirmed.
  EXPECT_FALSE(store->ByEmail("ann@example.com")->verified);
}

class WaitlistTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    // Built directly on a path, the list starts empty and needs no file. Sign-up must be closed as
    // well, because JoinWaitlist refuses while it is open.
    svc->waitlist = std::make_shared<Waitlist>(dir / "waitlist.json");
    svc->signupsClosed = true;
    svc->mail = mailer;
    svc->teamEmail = "team@example.com";
  }
  std::shared_ptr<RecordingMailer> mailer = std::make_shared<RecordingMailer>();
};

TEST_F(WaitlistTest, RefusalsAndWhatIsStored) {
  struct Case {
    std::string name, email, button;
    std::string error;
  };
  const Case cases[] = {
      {" ", "x@example.com", "", "Enter your name."},
      {"Ann", "not an address", "", "Enter a valid email address."},
      {"Ann", "ann@mailinator.com", "", "Use a permanent email address."},
  };
  for (const Case& c : cases) {
    auto r = svc->JoinWaitlist(c.name, c.email, c.button, Place{});
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().message(), c.error);
  }
  // None of the refused calls left an entry behind.
  EXPECT_EQ(svc->waitlist->Len(), 0u);

  // Overlong fields are cut, not refused: the name to 80 characters and the button to 40. The
  // address is trimmed and lowered, which is also what lets the second join below match it.
  ASSERT_TRUE(svc->JoinWaitlist(std::string(100, 'n'), " Ann@Example.com ", std::string(50, 'b') + " ",
                                Place{.country = "GB", .region = "", .city = "Leeds"}));
  auto all = svc->waitlist->All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].name, std::string(80, 'n'));
  EXPECT_EQ(all[0].button, std::string(40, 'b'));
  EXPECT_EQ(all[0].email, "ann@example.com");
  // Opening the file afresh proves that the entry reached the disk and not just the list in
  // memory.
  auto reread = Waitlist::Open(dir / "waitlist.json");
  ASSERT_TRUE(reread);
  EXPECT_EQ((*reread)->All()[0].from->city, "Leeds");

  // The joiner's letter comes first and the team's note second. The empty region is skipped in the
  // place, giving "Leeds, GB" without a stray comma.
  auto sent = mailer->sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].subject, "You're on the Tessavine waitlist");
  EXPECT_NE(sent[0].body.find("you joined the waitlist on tessavine.com."), std::string::npos);
  EXPECT_EQ(sent[1].to, "team@example.com");
  EXPECT_NE(sent[1].body.find("joined the waitlist from Leeds, GB. 1 person is on it now."), std::string::npos);

  // The same address again: success, nothing sent.
  ASSERT_TRUE(svc->JoinWaitlist("Ann", "ann@example.com", "", Place{}));
  EXPECT_EQ(mailer->sent().size(), 2u);
  EXPECT_EQ(svc->waitlist->Len(), 1u);
}

TEST_F(WaitlistTest, AClosedOrOpenServiceTakesNobody) {
  svc->signupsClosed = false;
  EXPECT_EQ(svc->JoinWaitlist("Ann", "ann@example.com", "", Place{}).error().message(), "Registration is now open.");
  // Sign-up is still open here, so the missing list is checked before the open flag.
  svc->waitlist = nullptr;
  EXPECT_EQ(svc->JoinWaitlist("Ann", "ann@example.com", "", Place{}).error().message(), "The waitlist is closed.");
}

TEST_F(WaitlistTest, AFullListRefusesTheNextOne) {
  // The list is filled through the constructor rather than by joining. None of its addresses is
  // Ann's, so the size limit answers and not the rule for repeated addresses.
  std::vector<Waiting> full(Waitlist::kMost);
  for (size_t i = 0; i < full.size(); ++i) full[i].email = std::to_string(i) + "@example.com";
  svc->waitlist = std::make_shared<Waitlist>(dir / "waitlist.json", std::move(full));
  auto r = svc->JoinWaitlist("Ann", "ann@example.com", "", Place{});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "The waitlist is full. Try again later.");
  EXPECT_FALSE(fs::exists(dir / "waitlist.json"));
}

// All 21 joins succeed at the same clock time; the limit holds back the team's note, not the
// joining. An hour later notes go out again, and the count of 22 includes the person whose note
// was held back.
TEST_F(WaitlistTest, TwentyTeamNotesAnHour) {
  for (int i = 0; i < 21; ++i) ASSERT_TRUE(svc->JoinWaitlist("P", fmt::format("p{}@example.com", i), "", Place{}));
  auto notes = [&] {
    int n = 0;
    for (const auto& l : mailer->sent()) n += l.to == "team@example.com";
    return n;
  };
  EXPECT_EQ(notes(), 20);
  advance(3600);
  ASSERT_TRUE(svc->JoinWaitlist("P", "late@example.com", "", Place{}));
  EXPECT_EQ(notes(), 21);
  EXPECT_NE(mailer->sent().back().body.find("22 people are on it now."), std::string::npos);
}

class ReportsTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    svc->problemsFolder = dir / "problems";
    svc->mail = mailer;
    svc->teamEmail = "team@example.com";
  }
  std::vector<std::string> files() { return filesIn(dir / "problems"); }
  std::shared_ptr<RecordingMailer> mailer = std::make_shared<RecordingMailer>();
};

TEST_F(ReportsTest, RefusedReportsLeaveNoFile) {
  struct Case {
    std::string name;
    core::Status got;
    // Empty means that a refusal is enough and its wording isn't checked.
    std::string error;
  };
  const Case cases[] = {
      {"a blank trace", svc->ReportCrash("", CrashReport{.trace = " \n\t "}), "The report is empty."},
      {"no sign-in", svc->ReportProblem("", ProblemReport{.text = "It froze"}), ""},
      {"a bad token", svc->ReportProblem("not-a-token", ProblemReport{.text = "It froze"}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.got);
    if (!c.error.empty()) {
      EXPECT_EQ(c.got.error().message(), c.error);
    }
  }
  EXPECT_TRUE(files().empty());
  EXPECT_TRUE(mailer->sent().empty());
  // An empty folder path turns reports off. That is checked before the sign-in, so ReportProblem
  // gives this message even without a token.
  svc->problemsFolder.clear();
  EXPECT_EQ(svc->ReportCrash("", CrashReport{.trace = "x"}).error().message(), "Problem reports can't be sent here.");
  EXPECT_EQ(svc->ReportProblem("", ProblemReport{.text = "x"}).error().message(), "Problem reports can't be sent here.");
}

TEST_F(ReportsTest, ACrashFromNobodyIsKeptAndNoted) {
  ASSERT_TRUE(svc->ReportCrash("", CrashReport{.version = "0.5.21", .system = "linux/amd64", .at = "yesterday",
                                              .trace = "  panic: boom\nframe 1\n"}));
  ASSERT_TRUE(svc->ReportCrash("", CrashReport{.trace = "panic: again"}));
  std::vector<std::string> names = files();
  ASSERT_EQ(names.size(), 2u);
  // Both reports are written at the same clock time and are of the same kind, so the
  // random-looking hex ending must keep the second from replacing the first.
  EXPECT_NE(names[0], names[1]);
  for (const auto& n : names) {
    EXPECT_TRUE(std::regex_match(n, std::regex(R"(\d{4}-\d\d-\d\d-\d{6}-crash-[0-9a-f]{6}\.json)"))) << n;
  }
  auto kept = svc->Problems();
  ASSERT_EQ(kept.size(), 2u);
  // With equal times the order of the two isn't relied on, so the report is picked by its trimmed
  // trace.
  const Problem& p = kept[0].steps == "panic: boom\nframe 1" ? kept[0] : kept[1];
  EXPECT_EQ(p.text, "Crash: panic: boom");
  EXPECT_EQ(p.name, "Not signed in");
  EXPECT_EQ(p.accountId, "");
  // "yesterday" is no readable time, so the service's own clock is used.
  EXPECT_TRUE(p.at.same_instant(clock));
  std::string raw = *atomicfile::ReadWhole(dir / "problems" + "/" + names[0]);
  // Empty members are written out rather than left out of the file.
  for (const char* member : {"\"text\"", "\"screens\": \"\"", "\"accountId\": \"\"", "\"email\": \"\""}) {
    EXPECT_NE(raw.find(member), std::string::npos) << raw;
  }
  auto sent = mailer->sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].to, "team@example.com");
  EXPECT_NE(sent[0].body.find("Not signed in () reported a problem from Tessavine"), std::string::npos);
}

TEST_F(ReportsTest, AProblemIsCutToItsBoundsAndNewestComesFirst) {
  // Signed up while the service had no mailer, so the account is confirmed at once.
  svc->mail = nullptr;
  auto signedUp = svc->SignUp(form());
  svc->mail = mailer;
  ASSERT_TRUE(signedUp);
  std::string token = signedUp->token;
  std::string steps;
  // Builds more than 65,536 bytes of numbered lines, so a cut is forced and the kept part can be
  // recognised as the end of the text.
  for (int i = 0; steps.size() < 100000; ++i) steps += fmt::format("step {} {}\n", i, std::string(40, 's'));
  auto blank = svc->ReportProblem(token, ProblemReport{.text = "   ", .version = "v"});
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().message(), "Describe the problem.");
  ASSERT_TRUE(svc->ReportProblem(token, ProblemReport{.text = "first"}));
  // One second apart, the two reports have a definite order for the newest-first check.
  advance(1);
  ASSERT_TRUE(svc->ReportProblem(token, ProblemReport{.text = std::string(5000, 't'), .version = std::string(300, 'v'),
                                                      .steps = steps}));
  auto kept = svc->Problems();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1].text, "first");
  const Problem& p = kept[0];
  EXPECT_EQ(p.text, std::string(4000, 't'));
  EXPECT_EQ(p.version, std::string(200, 'v'));
  // Steps lose their oldest part, unlike the other fields, which lose their end. The kept text
  // starts on a whole line, so it may be shorter than the limit.
  EXPECT_LE(p.steps.size(), 65536u);
  EXPECT_TRUE(p.steps.starts_with("step "));
  EXPECT_TRUE(steps.ends_with(p.steps));
  EXPECT_EQ(p.name, "Ann Lee");
  EXPECT_EQ(p.email, "ann@example.com");
  auto sent = mailer->sent();
  ASSERT_EQ(sent.size(), 2u);
  // Without steps or screens the note has two lines; with them, a third naming the file.
  EXPECT_EQ(sent[0].body.find("kept on the server"), std::string::npos);
  EXPECT_NE(sent[1].body.find("What the app was doing is kept on the server in problems/"), std::string::npos);
  EXPECT_EQ(sent[0].subject, "Problem: first");
}

TEST(ReportText, CutsAndFirstLines) {
  struct Case {
    std::string text;
    size_t n;
    std::string last;
  };
  // When the text is too long, the tail starts after its first line break: the last 12 bytes of
  // the second case are "ne two\nthree", giving "three". Without a line break, half a character at
  // the front is dropped, so the last 4 bytes of the third case shrink to 3.
  const Case cases[] = {
      {"abc", 3, "abc"},
      {"line one\nline two\nthree", 12, "three"},
      {"xx\n\xc3\xa9t\xc3\xa9", 4, "t\xc3\xa9"},
      {"ab\xc3\xa9", 1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(lastBytes(c.text, c.n), c.last) << c.text;
  EXPECT_EQ(firstLine("  " + std::string(80, 'a') + "\nrest"), std::string(70, 'a'));
  // The limit of 70 counts characters, not bytes: the two-byte é and 69 letters make 71 bytes.
  EXPECT_EQ(firstLine("\xc3\xa9" + std::string(80, 'a')), "\xc3\xa9" + std::string(69, 'a'));
  EXPECT_EQ(cutChars("Ọkọ", 2), "Ọk");
}

}  // namespace
}  // namespace accounts::testing

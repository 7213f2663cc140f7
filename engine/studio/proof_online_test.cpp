/*
 * Checks how an album's proof is kept in step with its client link, using a fake HTTP service that
 * records the calls it gets and a desk that plays the links held there. The fixture saves an album
 * in the library and opens it under its ID, so its proof lives both in memory and in a file in a
 * folder of that name. Tests set up the proof here and the one online, make a request, wait for
 * the background work, then compare the recorded calls, the view and the files. The parameterised
 * suite covers reading the client's answers back, and the last tests change the album while a call
 * is under way.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "studio/library.h"
#include "studio/proof_testing.h"

namespace studio {
namespace {

namespace fs = std::filesystem;
using namespace albumtest;
using prooftest::proofNow;
using prooftest::sent;

// The desk is never given this ID. Tests that use it either script the answer to its GET with
// service.fail or expect no call at all.
constexpr const char* kOldLink = "0123456789abcdef0123456789abcdef";

// A library album of three spreads over real photos, open in a service signed in to the test
// service, which plays the client links.
struct OnlineProof : ::testing::Test {
  // The order of these members matters: links and svc both refer to service, and members are
  // destroyed in reverse order, so service outlives them.
  accounts::testing::FakeService service;
  prooftest::linkDesk links{service};
  prooftest::Sending svc{{1, 1, 1}, &service};
  std::string id;
  // Addresses the program asked to open, caught here so that a test never starts a browser or mail
  // program.
  std::vector<std::string> opened;

  void SetUp() override {
    auto [record, made] = svc.s->library->Create("Summer & Co", "", svc.folder, "12x12");
    ASSERT_TRUE(made);
    id = record.id;
    // The same album is opened again under the library's ID, because proofs() and the library's
    // status are both looked up by that ID.
    album::Album a = svc.albumNow();
    svc.open(a, id);
    {
      std::lock_guard lock(svc.s->mu);
      svc.s->sess.folder = svc.folder;
    }
    setOpener([this](const std::string& address) { opened.push_back(address); });
  }
  // The opener holds a pointer to this fixture, so it has to go before the fixture does.
  void TearDown() override { setOpener(nullptr); }

  std::string proofs() { return svc.dir.path() + "/data/proofs/" + id; }
  // The open album's proof, as written to its file and taken into memory.
  void proofHolds(const proof::Proof& p) {
    // The file comes first because open takes the proof from it; saved afterwards, the memory
    // would still hold the earlier proof.
    ASSERT_TRUE(proof::Save(p, proofs() + "/proof.json"));
    std::lock_guard lock(svc.s->mu);
    svc.s->proofs.open(id);
  }
  // A link of the service holding `rounds` rounds.
  void serviceHolds(const std::string& link, int rounds) {
    proof::onlineLink l;
    l.ID = link;
    l.Album = "Summer & Co";
    // Each Send adds a round of three spreads with an aspect of 2, as the fixture's album has.
    // With rounds at 5, the next one sent is round 6.
    for (int i = 0; i < rounds; ++i) l.Proof.Send(3, 2, core::Time::now());
    links.add(l);
  }
  std::vector<std::string> targets(std::string_view prefix = "") {
    std::vector<std::string> out;
    for (const auto& c : service.calls()) {
      // The prefix is matched against the target alone, not the method. "/v1/links/" therefore
      // leaves out the call that creates a link, whose target has no closing slash.
      if (c.target.starts_with(prefix)) out.push_back(c.method + " " + c.target);
    }
    return out;
  }
  // The calls that change something online: the reads of the link that every proof view may
  // start left out.
  std::vector<accounts::testing::Seen> changes() {
    std::vector<accounts::testing::Seen> out;
    for (const auto& c : service.calls()) {
      if (c.method != "GET") out.push_back(c);
    }
    return out;
  }
};

TEST_F(OnlineProof, ARoundGoesUpPictureBySmallCopyThenTheRound) {
  // 202 says only that the job has started. The uploads run after the answer, so the test waits in
  // sent before it looks at anything.
  ASSERT_EQ(svc.post("/api/proof/send").status, 202);
  core::json::Value view = sent(svc);
  // The page address splits the link ID before its last ten characters: abcdef0123456789 becomes
  // abcdef/0123456789.
  const std::string page = service.base() + "/p/abcdef/0123456789";
  EXPECT_EQ(view["sending"]["error"], "");
  EXPECT_EQ(view["sending"]["result"], page);
  EXPECT_EQ(view["clientLink"], page);
  EXPECT_TRUE(view["online"].get<bool>());
  EXPECT_EQ(view["round"]["number"], 1);
  const auto calls = changes();
  std::vector<std::string> changed;
  for (const auto& c : calls) changed.push_back(c.method + " " + c.target);
  // The link has to exist before pictures can go to it, and the round is posted last, so the
  // service hears of it only after its pictures have been sent.
  EXPECT_EQ(changed, (std::vector<std::string>{
                           "POST /v1/links",
                           "PUT /v1/links/abcdef0123456789/rounds/1/spreads/0",
                           "PUT /v1/links/abcdef0123456789/rounds/1/spreads/0?size=small",
                           "PUT /v1/links/abcdef0123456789/rounds/1/spreads/1",
                           "PUT /v1/links/abcdef0123456789/rounds/1/spreads/1?size=small",
                           "PUT /v1/links/abcdef0123456789/rounds/1/spreads/2",
                           "PUT /v1/links/abcdef0123456789/rounds/1/spreads/2?size=small",
                           "POST /v1/links/abcdef0123456789/rounds",
                       }));
  // An assertion and not an expectation, since the lines below index into calls.
  ASSERT_EQ(calls.size(), 8u);
  EXPECT_EQ(core::json::parse(calls[0].body)->at("album"), "Summer & Co");
  for (const auto& c : calls) EXPECT_EQ(c.header("Authorization"), "Bearer t-1") << c.target;
  std::ifstream kept(proofs() + "/round-1/small/spread-02.jpg", std::ios::binary);
  // Call 4 is the small copy of spread 1: the link is call 0 and each spread takes two calls. The
  // service counts spreads from 0 and the files from 1, hence spread-02.
  EXPECT_EQ(calls[4].body, std::string(std::istreambuf_iterator<char>(kept), {}));
  auto round = *core::json::parse(calls.back().body);
  EXPECT_EQ(round["spreads"], 3);
  EXPECT_EQ(round["aspect"], 2);
  EXPECT_EQ(round["labels"], core::json::Value({"Spread 1", "Spread 2", "Spread 3"}));
  EXPECT_EQ(round["keys"], view["round"]["keys"]);
  EXPECT_EQ(round["fingerprint"].get<std::string>().size(), 16u);
  // The new link's ID must reach the file, or the next send would not know that the album already
  // has a page.
  EXPECT_EQ(proof::Load(proofs() + "/proof.json")->Link, "abcdef0123456789");

  // The page opens and is shared from the library and from the open album alike.
  EXPECT_EQ(svc.post("/api/proof/open-link").status, 204);
  EXPECT_EQ(svc.post("/api/proof/share", R"({"channel": "sms"})").status, 400);
  EXPECT_EQ(errorOf(svc.post("/api/proof/share", R"({"channel": "sms"})")), "This sharing option isn't available.");
  // Naming the album in the body shares it from the library; without it the open album is meant.
  EXPECT_EQ(svc.post("/api/proof/share", R"({"channel": "email", "album": ")" + id + R"("})").status, 204);
  // One address from open-link and one from the email. The two refused sms requests opened
  // nothing.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], page);
  // The ampersand in the album's name must arrive as %26, or the mail program would take it for
  // the start of another field.
  EXPECT_TRUE(opened[1].starts_with("mailto:?subject=Your%20album%3A%20Summer%20%26%20Co&body=Your%20album%20%E2%80%9CSummer"))
      << opened[1];
  const std::string port = service.base().substr(service.base().rfind(':') + 1);
  EXPECT_TRUE(opened[1].ends_with("%0A%0Ahttps%3A%2F%2F127.0.0.1%3A" + port + "%2Fp%2Fabcdef%2F0123456789")) << opened[1];
  Response link = svc.get("/api/projects/" + id + "/client-link");
  EXPECT_EQ(bodyOf(link)["clientLink"], page);
  EXPECT_EQ(bodyOf(link)["version"], 1);
}

TEST_F(OnlineProof, AGoneLinkIsReplacedAndTheEarlierProofPutAside) {
  proof::Proof before;
  before.Send(3, 2, core::Time::now());
  before.Link = kOldLink;
  proofHolds(before);
  // Stands for the pictures of the earlier round. The new link starts at round 1 again, so this
  // folder has to be moved out of the way first.
  fs::create_directories(proofs() + "/round-1");
  // 410 means the link is gone for good, and it is this status that leads to a new link. The 500
  // in AServiceFailureEndsTheJobAndPutsNothingAside must not.
  service.fail("GET", std::string("/v1/links/") + kOldLink, 410, "This link was closed.");

  ASSERT_EQ(svc.post("/api/proof/send").status, 202);
  core::json::Value view = sent(svc);
  EXPECT_EQ(view["sending"]["error"], "");
  EXPECT_EQ(view["round"]["number"], 1) << "the new link's proof starts empty";
  EXPECT_EQ(view["rounds"].size(), 1u);
  // The old link is asked for before anything is changed, since its answer decides whether a new
  // link is made.
  EXPECT_EQ(targets("/v1/links").at(0), std::string("GET /v1/links/") + kOldLink);
  ASSERT_FALSE(changes().empty());
  EXPECT_EQ(changes().front().method + " " + changes().front().target, "POST /v1/links");
  std::vector<fs::path> aside;
  for (const auto& e : fs::directory_iterator(proofs())) {
    if (e.path().filename().string().starts_with("before-link-")) aside.push_back(e.path());
  }
  ASSERT_EQ(aside.size(), 1u);
  // The folder put aside is complete in itself: the proof file, still naming the old link, and the
  // pictures of its rounds.
  EXPECT_EQ(proof::Load((aside[0] / "proof.json").string())->Link, kOldLink);
  EXPECT_TRUE(fs::is_directory(aside[0] / "round-1"));
  // The old round-1 folder was empty, so a picture in it can only come from this send.
  EXPECT_TRUE(fs::exists(proofs() + "/round-1/spread-03.jpg")) << "the new round 1";
  EXPECT_EQ(proof::Load(proofs() + "/proof.json")->Link, "abcdef0123456789");
}

TEST_F(OnlineProof, TheRoundNumberFollowsTheLinksProof) {
  proof::Proof here;
  // The proof here has a link but no rounds, so a number counted from it would be 1. The link's
  // five rounds must decide.
  here.Link = "summer2025abcdefgh23";
  proofHolds(here);
  serviceHolds("summer2025abcdefgh23", 5);
  ASSERT_EQ(svc.post("/api/proof/send").status, 202);
  core::json::Value view = sent(svc);
  EXPECT_EQ(view["sending"]["result"], service.base() + "/p/summer2025/abcdefgh23");
  EXPECT_EQ(view["round"]["number"], 6);
  EXPECT_EQ(view["rounds"].size(), 6u);
  // The closing slash in the prefix picks out the picture uploads and leaves out the final POST to
  // /rounds.
  EXPECT_EQ(targets("/v1/links/summer2025abcdefgh23/rounds/").front(),
            "PUT /v1/links/summer2025abcdefgh23/rounds/6/spreads/0");
  EXPECT_TRUE(fs::exists(proofs() + "/round-6/spread-01.jpg"));
}

TEST_F(OnlineProof, AServiceFailureEndsTheJobAndPutsNothingAside) {
  proof::Proof here;
  here.Send(3, 2, core::Time::now());
  here.Link = kOldLink;
  proofHolds(here);
  service.fail("GET", std::string("/v1/links/") + kOldLink, 500, "The link service is down.");
  ASSERT_EQ(svc.post("/api/proof/send").status, 202);
  core::json::Value view = sent(svc);
  EXPECT_EQ(view["sending"]["error"], "the album couldn't be put online for your client: The link service is down.");
  // The round sent before is still the only one: the failed job neither added a round nor cleared
  // the earlier proof.
  EXPECT_EQ(view["rounds"].size(), 1u);
  for (const auto& e : fs::directory_iterator(proofs())) {
    EXPECT_FALSE(e.path().filename().string().starts_with("before-link-")) << e.path();
  }
  EXPECT_TRUE(changes().empty()) << "nothing went online";
  EXPECT_EQ(targets().at(0), std::string("GET /v1/links/") + kOldLink);
}

TEST_F(OnlineProof, ALinkedAlbumNeedsTheSignInToBeSentAgain) {
  proof::Proof here;
  here.Link = kOldLink;
  proofHolds(here);
  // The album keeps its link while the sign-in is taken away, so the page exists but can't be
  // updated.
  ASSERT_TRUE(svc.s->changeAppState([](appState& st) { st.token.clear(); }));
  svc.s->hasAccount = true;
  Response w = svc.post("/api/proof/send");
  EXPECT_EQ(w.status, 409);
  EXPECT_EQ(errorOf(w), "Log in to update your client's page.");
  EXPECT_FALSE(proofNow(svc)["online"].get<bool>());
  // The refusal comes before any call, and the proof view just above didn't read the link either.
  EXPECT_TRUE(service.calls().empty());
}

TEST_F(OnlineProof, ANoteMarkedDoneAndTheClientsAddressGoToTheLinkFirst) {
  const std::string link = "summer2025abcdefgh23";
  proof::onlineLink online;
  online.ID = link;
  online.Proof.Send(3, 2, core::Time::now());
  ASSERT_TRUE(online.Proof.AddNote(proof::Note{.Spread = 1, .Text = "Warmer", .From = "client"}, core::Time::now()));
  links.add(online);
  proof::Proof here = online.Proof;
  // The link ID is the only difference between the two proofs, so the note being marked is the
  // same one on both sides.
  here.Link = link;
  proofHolds(here);

  Response done = svc.post("/api/proof/notes/1/done", R"({"done": true})");
  ASSERT_EQ(done.status, 200) << done.body;
  EXPECT_EQ(bodyOf(done)["notes"][0]["done"], true);
  // The first note is number 1 in the address but index 0 in Notes.
  EXPECT_TRUE(links.get(link).Proof.Notes[0].Done) << "the link's proof was marked";
  EXPECT_EQ(proof::Load(proofs() + "/proof.json")->Link, link);
  // The service's own message is passed on, but its 503 is answered as 502, because the failure
  // lies behind this program and not in it.
  service.fail("POST", "/v1/links/" + link + "/notes/1/done", 503, "Try again later.");
  Response failed = svc.post("/api/proof/notes/1/done", R"({"done": false})");
  EXPECT_EQ(failed.status, 502);
  EXPECT_EQ(errorOf(failed), "Try again later.");

  // The capital in "Email" and the spaces around the address are deliberate: the key is matched
  // without regard to case and the address is trimmed before it is sent.
  EXPECT_EQ(svc.post("/api/proof/client-email", R"({"Email": "  ana@example.com "})").status, 204);
  EXPECT_EQ(links.clientEmail, "ana@example.com");
  struct refusal {
    int serviceStatus, wantStatus;
  };
  // A 422 is about the address itself and passes through unchanged, so the photographer can
  // correct it; a 503 becomes 502.
  for (const refusal c : {refusal{422, 422}, refusal{503, 502}}) {
    service.fail("POST", "/v1/links/" + link + "/client-email", c.serviceStatus, "No mail goes there.");
    Response w = svc.post("/api/proof/client-email", R"({"email": "ana@example"})");
    EXPECT_EQ(w.status, c.wantStatus) << c.serviceStatus;
    EXPECT_EQ(errorOf(w), "No mail goes there.");
  }
}

TEST_F(OnlineProof, DeletingALinkedAlbumClosesItsLink) {
  auto [other, made] = svc.s->library->Create("Winter", "", svc.folder, "12x12");
  ASSERT_TRUE(made);
  proof::Proof linked;
  linked.Link = "winter2025abcdefgh23";
  // Written straight to the file, since proofHolds would set the open album's proof and this album
  // is not the open one.
  ASSERT_TRUE(proof::Save(linked, svc.dir.path() + "/data/proofs/" + other.id + "/proof.json"));
  serviceHolds("winter2025abcdefgh23", 1);

  Response w = svc.post("/api/projects/" + other.id + "/delete");
  ASSERT_EQ(w.status, 200) << w.body;
  // The link is closed in the background after the delete has been answered. The loop gives it up
  // to 2000 waits of 5 ms, 10 s in all, and stops as soon as the link is archived.
  for (int i = 0; i < 2000 && !links.get("winter2025abcdefgh23").Archived; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(targets(), std::vector<std::string>{"POST /v1/links/winter2025abcdefgh23/close"});
  EXPECT_TRUE(service.calls()[0].body.empty());
  // An album without a link closes nothing.
  auto [plain, madePlain] = svc.s->library->Create("Autumn", "", svc.folder, "12x12");
  ASSERT_TRUE(madePlain);
  ASSERT_EQ(svc.post("/api/projects/" + plain.id + "/delete").status, 200);
  // Without this wait a close sent late would be missed, and the count below would pass too early.
  svc.s->accountWork.wait();
  EXPECT_EQ(service.calls().size(), 1u);
}

}  // namespace
}  // namespace studio

namespace studio {
namespace {

using namespace albumtest;

constexpr const char* kLink = "summer2025abcdefgh23";

// How the link's proof online stands beside the album's proof here when the page asks.
struct lookCase {
  const char* name;
  bool linked;        // the album's proof is on the client link
  bool clientAnswer;  // online, the client added a note and asked for changes
  size_t wantLooks;   // GETs of the link the service saw
  // Whether the link's proof takes the place of the one here, in memory, on file and in the
  // library's status.
  bool wantReplaced;
};

struct OnlineLook : OnlineProof, ::testing::WithParamInterface<lookCase> {
  // The album's proof here and the link's online, alike but for the client's answer.
  proof::Proof here, there;
  void SetUp() override {
    // The base goes first: proofHolds needs the album ID that it creates.
    OnlineProof::SetUp();
    here.Send(3, 2, core::Time::now());
    ASSERT_TRUE(here.AddNote(proof::Note{.Spread = 0, .Text = "Hello", .From = "photographer"}, core::Time::now()));
    // Copied before the link ID is set on here, so the proof online never carries one. That is the
    // difference the EqualButForTheLinkID case must not take for a change.
    there = here;
    if (GetParam().clientAnswer) {
      ASSERT_TRUE(there.AddNote(proof::Note{.Spread = 1, .X = 0.25, .Y = 0.75, .Text = "Warmer", .From = "client"},
                                core::Time::now()));
      ASSERT_TRUE(there.AskForChanges(core::Time::now()));
    }
    proof::onlineLink l;
    l.ID = kLink;
    l.Proof = there;
    links.add(l);
    if (GetParam().linked) here.Link = kLink;
    proofHolds(here);
  }
  int64_t version() {
    std::lock_guard lock(svc.s->mu);
    return svc.s->proofs.proofVersion();
  }
};

TEST_P(OnlineLook, TheClientsAnswersComeBackAtTheNextLook) {
  const lookCase c = GetParam();
  // Read after SetUp, because loading the proof there may move the version too.
  const int64_t before = version();
  // Each look ends before the next read: only the 5 s between starts holds the others off.
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(svc.get("/api/proof").status, 200);
    svc.s->accountWork.wait();
  }

  // Ten views, but at most one read of the link. The calls are counted before proofNow below,
  // which is one more view and could start another look.
  EXPECT_EQ(targets("/v1/links/").size(), c.wantLooks);
  EXPECT_EQ(targets().size(), c.wantLooks) << "nothing but the link is asked";
  // The version moves by one when the proof is replaced and stays put when the link's proof says
  // nothing new.
  EXPECT_EQ(version(), before + (c.wantReplaced ? 1 : 0));
  core::json::Value view = proofNow(svc);
  auto onFile = proof::Load(proofs() + "/proof.json");
  ASSERT_TRUE(onFile);
  auto record = svc.s->library->Get(id);
  ASSERT_TRUE(record);
  if (c.wantReplaced) {
    EXPECT_EQ(view["status"], "changes asked");
    ASSERT_EQ(view["notes"].size(), 2u);
    EXPECT_EQ(view["notes"][1]["text"], "Warmer");
    // The proof from the service has no link ID, so replacing the one here must carry the ID over;
    // otherwise the album would lose its page.
    EXPECT_EQ(onFile->Link, kLink) << "the link stays the album's";
    ASSERT_EQ(onFile->Notes.size(), 2u);
    EXPECT_EQ(onFile->Notes[1].Text, "Warmer");
    EXPECT_EQ(record->status, projects::StatusChangesAsked);
  } else {
    EXPECT_EQ(view["status"], "waiting for the client");
    EXPECT_EQ(view["notes"].size(), 1u);
    // Compared as whole text, so any rewrite that altered the proof would show.
    EXPECT_EQ(proof::Text(*onFile), proof::Text(here));
  }
}

// NoLink has an answer waiting online that must not be fetched, because the album doesn't name the
// link. The other two are both read once and differ only in whether the client answered.
INSTANTIATE_TEST_SUITE_P(Looks, OnlineLook,
                         ::testing::Values(lookCase{"NoLink", false, true, 0, false},
                                           lookCase{"ClientAnswered", true, true, 1, true},
                                           lookCase{"EqualButForTheLinkID", true, false, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnlineProof, AnAnswerThatComesAfterAChangeHereIsDropped) {
  proof::onlineLink online;
  online.ID = kLink;
  online.Proof.Send(3, 2, core::Time::now());
  proof::Proof here = online.Proof;
  here.Link = kLink;
  proofHolds(here);
  // Online, the client asks for changes; here, meanwhile, the photographer adds a note.
  ASSERT_TRUE(online.Proof.AskForChanges(core::Time::now()));
  links.add(online);
  std::atomic<bool> noted = false;
  links.meanwhile = [&](const httplib::Request& r) {
    // The hook runs while the service is handling a request, so the note lands after the look
    // began and before its answer is back. The exchange lets only the first GET add it, or a later
    // read would add a second note.
    if (r.method == "GET" && !noted.exchange(true)) {
      EXPECT_EQ(svc.post("/api/proof/notes", R"({"spread": 0, "text": "Brighter", "from": "photographer"})").status, 200);
    }
  };
  ASSERT_EQ(svc.get("/api/proof").status, 200);
  svc.s->accountWork.wait();
  // Cleared before the next view, which may read the link again.
  links.meanwhile = nullptr;

  ASSERT_EQ(targets(), std::vector<std::string>{"GET /v1/links/" + std::string(kLink)});
  core::json::Value view = proofNow(svc);
  // The link's proof says that changes were asked for, but it was read against a proof that has
  // since changed here. Taking it would lose the new note, so the answer is dropped.
  EXPECT_EQ(view["status"], "waiting for the client");
  ASSERT_EQ(view["notes"].size(), 1u);
  EXPECT_EQ(view["notes"][0]["text"], "Brighter");
  EXPECT_EQ(proof::Load(proofs() + "/proof.json")->Notes.size(), 1u);
}

TEST_F(OnlineProof, ANoteMarkedDoneWhileAnotherAlbumOpensIsRecordedOnlineOnly) {
  proof::onlineLink online;
  online.ID = kLink;
  online.Proof.Send(3, 2, core::Time::now());
  ASSERT_TRUE(online.Proof.AddNote(proof::Note{.Spread = 1, .Text = "Warmer", .From = "client"}, core::Time::now()));
  links.add(online);
  proof::Proof here = online.Proof;
  here.Link = kLink;
  proofHolds(here);
  auto [other, made] = svc.s->library->Create("Winter", "", svc.folder, "12x12");
  ASSERT_TRUE(made);
  const album::Album a = svc.albumNow();
  links.meanwhile = [&](const httplib::Request& r) {
    // The other album is opened while the service handles the POST, so by the time the answer
    // returns the open album is no longer the one the note belongs to.
    if (r.method == "POST") svc.open(a, other.id);
  };

  Response w = svc.post("/api/proof/notes/1/done", R"({"done": true})");
  links.meanwhile = nullptr;
  EXPECT_EQ(w.status, 400);
  EXPECT_EQ(errorOf(w), "Another album is now open. Try again.");
  EXPECT_TRUE(links.get(kLink).Proof.Notes[0].Done) << "the service recorded it first";
  // The mark stays online only for now: the first album's file is left as it was, and the other
  // album's proof must not receive the note.
  EXPECT_FALSE(proof::Load(proofs() + "/proof.json")->Notes[0].Done);
  EXPECT_TRUE(proof::Load(svc.dir.path() + "/data/proofs/" + other.id + "/proof.json")->Notes.empty());
}

}  // namespace
}  // namespace studio

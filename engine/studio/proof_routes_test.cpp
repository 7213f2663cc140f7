/*
 * Drives the proof routes through a test service and checks the answers, the files on disk and the
 * project's status in the library. The fixture opens a four-spread album with no online service,
 * so a send writes its round to the data folder, where the tests can decode the pictures. Most
 * checks need a round first: a test posts the send, lets the helper return the view of the
 * finished sending, then adds notes or edits the album. The last test uses a bare service to reach
 * the answers given without an album, without spreads and without a sign-in.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "studio/answers.h"
#include "studio/proof_testing.h"
#include "studio/routes.h"
#include "thumbs/thumbs.h"

namespace studio {
namespace {

namespace fs = std::filesystem;
using namespace albumtest;
using prooftest::proofNow;
using prooftest::sent;

// Cover, two spreads and a closing page over real photos, open in a signed-in service with no
// online service: every round stays on this computer.
struct LocalProof : ::testing::Test {
  // The four numbers give four spreads, which SetUp relies on when it makes index 0 the cover and
  // index 3 the closing page.
  prooftest::Sending svc{{1, 2, 2, 1}};
  std::string id;

  void SetUp() override {
    // The record comes first because its id is needed to open the album as a project; the same id
    // names the album's proof folder.
    auto [record, made] = svc.s->library->Create("Summer & Co", "", svc.folder, "12x12");
    ASSERT_TRUE(made);
    id = record.id;
    album::Album a = svc.albumNow();
    a.spreads[0].kind = "cover";
    a.spreads[3].kind = "closing";
    svc.open(a, id);
    // The handlers read the session under this lock, so the test writes to it under the same one.
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.folder = svc.folder;
  }
  std::string proofs() { return svc.dir.path() + "/data/proofs/" + id; }
  // Reads the library's record, not the proof, so it shows whether the review's progress reached
  // the project list. The record must exist, as the result is used unchecked.
  std::string status() { return svc.s->library->Get(id)->status; }
  Response note(const std::string& body) { return svc.post("/api/proof/notes", body); }
};

TEST_F(LocalProof, ARoundIsSentLabelledWithItsPicturesAndSmallCopies) {
  Response started = svc.post("/api/proof/send");
  ASSERT_EQ(started.status, 202) << started.body;
  EXPECT_EQ(started.body, "");
  // Looks at the view straight after the 202, while the round is still being made.
  EXPECT_TRUE(proofNow(svc)["sending"]["running"].get<bool>());
  Response again = svc.post("/api/proof/send");
  EXPECT_EQ(again.status, 409);
  // This wording is not the handler's own "already being prepared" message: the busy check near
  // its top answers first.
  EXPECT_EQ(errorOf(again), "Your client's page is still being updated. Try again once it's done.");

  core::json::Value view = sent(svc);
  EXPECT_EQ(view["sending"]["error"], "");
  EXPECT_EQ(view["sending"]["result"], "");
  EXPECT_EQ(view["status"], "waiting for the client");
  EXPECT_EQ(view["albumName"], "Summer & Co");
  EXPECT_FALSE(view["online"].get<bool>());
  // The key is absent, not empty, when the album has no client page.
  EXPECT_FALSE(view.contains("clientLink"));
  EXPECT_FALSE(view["changedSinceSent"].get<bool>());
  // The cover and closing page have names of their own and are not counted, so the second of the
  // four spreads is "Spread 1".
  EXPECT_EQ(view["round"]["labels"], core::json::Value({"Cover", "Spread 1", "Spread 2", "Closing page"}));
  EXPECT_EQ(view["round"]["number"], 1);
  // Two 12 by 12 pages side by side are 24 by 12, which is 2.
  EXPECT_EQ(view["round"]["aspect"], 2);
  EXPECT_EQ(view["round"]["keys"].size(), 4u);
  EXPECT_EQ(view["rounds"].size(), 1u);
  // File names count from 1 while the routes count spreads from 0, so spreads 0 to 3 are spread-01
  // to spread-04.
  for (int i = 1; i <= 4; ++i) {
    const std::string name = "spread-0" + std::to_string(i) + ".jpg";
    auto full = thumbs::Decode(proofs() + "/round-1/" + name);
    auto small = thumbs::Decode(proofs() + "/round-1/small/" + name);
    ASSERT_TRUE(full && small) << name;
    EXPECT_EQ(picture::boundsOf(*full).dx(), 2400) << name << ": two 12-inch pages at 100 dpi";
    // The small copy's longer side is 480, and at an aspect of 2 its height comes to about 240.
    EXPECT_EQ(picture::boundsOf(*small).dx(), 480) << name;
    EXPECT_LE(picture::boundsOf(*small).dy(), 480) << name;
  }
  // No picture beyond the fourth spread, and no "sending" folder left once the round is in place.
  EXPECT_FALSE(fs::exists(proofs() + "/round-1/spread-05.jpg"));
  EXPECT_FALSE(fs::exists(proofs() + "/sending"));
  // The round's folders are in the data folder, and as private as it.
  for (const std::string folder : {proofs(), proofs() + "/round-1", proofs() + "/round-1/small"}) {
    // The mask keeps only the read, write and execute bits, so exactly 0700 passes: everything for
    // the owner, nothing for group or others.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
  }
  EXPECT_EQ(status(), projects::StatusWithClient);

  // The album changes after it was sent.
  svc.edit([](album::Album& a) { a.spreads[1].layoutName = "Changed"; });
  // A changed layout name is enough to alter the fingerprint, and no new round has been sent to
  // record it.
  EXPECT_TRUE(proofNow(svc)["changedSinceSent"].get<bool>());
}

TEST_F(LocalProof, TheRoutesAnswerAsTheReviewGoes) {
  const std::string picture = "/api/proof/rounds/1/spreads/0";
  // Each step holds its request as a function, so it is made when the loop reaches it and not when
  // the table is built.
  struct step {
    const char* name;
    std::function<Response()> call;
    int wantStatus;
    std::string wantError;
  };
  // Requests made before any round exists. Each is refused, so the review below starts from an
  // untouched proof.
  const std::vector<step> before = {
      {"a note before any round", [&] { return note(R"({"spread": 0, "text": "Hi"})"); }, 400,
       "This album hasn't been sent to the client yet."},
      {"a picture of a round never kept", [&] { return svc.get(picture); }, 404, "This spread image doesn't exist."},
      {"a path number that is not whole", [&] { return svc.post("/api/proof/notes/abc/done", R"({"done": true})"); }, 400,
       "id must be a whole number"},
      {"opening a page never sent online", [&] { return svc.post("/api/proof/open-link"); }, 404,
       "This album hasn't been sent online yet."},
      {"the client's address before the album has a link",
       [&] { return svc.post("/api/proof/client-email", R"({"email": "ana@example.com"})"); }, 409,
       "Send the album to your client before adding their email."},
      {"sharing a page never shared", [&] { return svc.post("/api/proof/share", R"({"channel": "email"})"); }, 404,
       "This album hasn't been shared online yet."},
  };
  for (const auto& st : before) {
    SCOPED_TRACE(st.name);
    Response w = st.call();
    EXPECT_EQ(w.status, st.wantStatus);
    EXPECT_EQ(errorOf(w), st.wantError);
  }

  // The review steps need a round, so it is sent and finished between the two tables.
  ASSERT_EQ(svc.post("/api/proof/send").status, 202);
  ASSERT_EQ(sent(svc)["status"], "waiting for the client");

  // The order of these steps matters. The first two notes get ids 1 and 2, which later steps name;
  // the take-back of note 1 is refused only because changes were asked for just before; and
  // approval comes last so that the final checks see it.
  const std::vector<step> review = {
      {"a client note", [&] { return note(R"({"spread": 0, "x": 0.5, "y": 0.5, "text": "Warmer", "from": "client", "id": 99, "done": true})"); },
       200, ""},
      {"a photographer's note on the whole album", [&] { return note(R"({"Spread": -1, "Text": "Mine", "From": "photographer"})"); }, 200, ""},
      {"a note off the round", [&] { return note(R"({"spread": 4, "text": "Where?"})"); }, 400,
       "That spread isn't in this version of the album."},
      {"a body that does not read", [&] { return note(R"({"spread": "one"})"); }, 400, ""},
      {"a note marked done", [&] { return svc.post("/api/proof/notes/2/done", R"({"done": true})"); }, 200, ""},
      {"a note that isn't there", [&] { return svc.post("/api/proof/notes/7/done", R"({"done": true})"); }, 400,
       "That note no longer exists."},
      {"the photographer's note is not the client's to take back",
       [&] { return svc.post("/api/proof/notes/2/delete"); }, 400, "That note no longer exists."},
      {"a negative round", [&] { return svc.get("/api/proof/rounds/-1/spreads/0"); }, 404, "This spread image doesn't exist."},
      {"a negative spread", [&] { return svc.get("/api/proof/rounds/1/spreads/-1"); }, 404, "This spread image doesn't exist."},
      {"round 9", [&] { return svc.get("/api/proof/rounds/9/spreads/0"); }, 404, "This spread image doesn't exist."},
      {"approving without a name", [&] { return svc.post("/api/proof/approve", R"({"name": "  "})"); }, 400,
       "Type your name to approve the album."},
      {"changes asked", [&] { return svc.post("/api/proof/changes"); }, 200, ""},
      {"a take-back once changes are asked", [&] { return svc.post("/api/proof/notes/1/delete"); }, 400,
       "Your notes have gone to your photographer, so they can't be changed now."},
      {"approved", [&] { return svc.post("/api/proof/approve", R"({"name": " Ana "})"); }, 200, ""},
  };
  for (const auto& st : review) {
    SCOPED_TRACE(st.name);
    Response w = st.call();
    EXPECT_EQ(w.status, st.wantStatus) << w.body;
    // An empty wantError means the message is not compared. That covers the successful steps and
    // the unreadable body, where only the status is fixed.
    if (!st.wantError.empty()) {
      EXPECT_EQ(errorOf(w), st.wantError);
    }
  }
  core::json::Value view = proofNow(svc);
  // Two of the four notes posted were refused, and neither left anything behind.
  ASSERT_EQ(view["notes"].size(), 2u);
  // The body asked for id 99; the proof gave the note its own number.
  EXPECT_EQ(view["notes"][0]["id"], 1);
  // The note is tied to its spread by key as well as by position, which lets it follow the spread
  // into a later round.
  EXPECT_EQ(view["notes"][0]["spreadKey"], view["round"]["keys"][0]);
  EXPECT_EQ(view["notes"][0]["done"], false) << "the body's done is not read";
  EXPECT_EQ(view["notes"][1]["from"], "photographer");
  EXPECT_EQ(view["notes"][1]["done"], true);
  // Sent as " Ana " and stored without the spaces.
  EXPECT_EQ(view["round"]["approvedBy"], "Ana");
  EXPECT_EQ(status(), projects::StatusApproved);
  // What the answers said is what the file holds.
  EXPECT_EQ(proof::Load(proofs() + "/proof.json")->Status(), "approved");

  // A query without size=small gets the full picture.
  Response full = svc.get(picture + "?shoot=x");
  Response small = svc.get(picture + "?size=small");
  ASSERT_EQ(full.status, 200);
  ASSERT_EQ(small.status, 200);
  std::ifstream smallFile(proofs() + "/round-1/small/spread-01.jpg", std::ios::binary);
  // Compared byte for byte with the file on disk, so the small copy is served as it was written.
  EXPECT_EQ(small.body, std::string(std::istreambuf_iterator<char>(smallFile), {}));
  EXPECT_GT(full.body.size(), small.body.size());
  for (const Response* w : {&full, &small}) {
    EXPECT_EQ(w->headers.get("Cache-Control"), "private, max-age=86400");
    EXPECT_EQ(w->headers.get("Content-Type"), "image/jpeg");
  }
  // Without its small copy the picture itself is served.
  fs::remove(proofs() + "/round-1/small/spread-01.jpg");
  EXPECT_EQ(svc.get(picture + "?size=small").body, full.body);
}

TEST_F(LocalProof, ASecondRoundCarriesTheOpenNotesByTheirSpreads) {
  ASSERT_EQ(svc.post("/api/proof/send").status, 202);
  (void)sent(svc);
  // Spread 2 counts from 0, so the note is on the third spread, the one labelled "Spread 2".
  ASSERT_EQ(note(R"({"spread": 2, "x": 0.2, "y": 0.3, "text": "Swap these"})").status, 200);
  // The spread with the note moves to the front of the plain spreads... and the album is sent again.
  svc.edit([](album::Album& a) { std::swap(a.spreads[1], a.spreads[2]); });
  ASSERT_EQ(svc.post("/api/proof/send").status, 202);
  core::json::Value view = sent(svc);
  // After the swap the noted spread is at index 1. The note therefore moves from round 1, spread 2
  // to round 2, spread 1, while its place within the picture stays the same.
  EXPECT_EQ(view["round"]["number"], 2);
  EXPECT_EQ(view["notes"][0]["round"], 2);
  EXPECT_EQ(view["notes"][0]["spread"], 1);
  EXPECT_EQ(view["notes"][0]["x"], 0.2);
  EXPECT_TRUE(fs::exists(proofs() + "/round-2/spread-04.jpg"));
  // The first round's pictures are kept when a second one is made.
  EXPECT_TRUE(fs::exists(proofs() + "/round-1/spread-04.jpg"));
}

TEST_F(LocalProof, ANoteFromTheUsersOwnBrowserIsTheClients) {
  ASSERT_EQ(svc.post("/api/proof/send").status, 202);
  (void)sent(svc);
  // The handler for the user's own browser, called directly. Requests that come this way are
  // marked as through the door, which makes handleAddNote replace the "from" in the body.
  HTTPHandler door = svc.s->BrowserHandler();
  Request r = NewRequest("POST", "/api/proof/notes", R"({"spread": 1, "text": "From the door", "from": "photographer"})");
  r.host = "127.0.0.1:7420";
  Response w = door(r);
  ASSERT_EQ(w.status, 200) << w.body;
  // The body said "photographer", and the note is still the client's.
  EXPECT_EQ(proofNow(svc)["notes"][0]["from"], "client");
  // In the window the page says who it is.
  ASSERT_EQ(note(R"({"spread": 1, "text": "From the window", "from": "photographer"})").status, 200);
  EXPECT_EQ(proofNow(svc)["notes"][1]["from"], "photographer");
}

TEST(ProofRoutes, WithoutAnAlbumOrASignIn) {
  albumtest::Service svc;
  // The view is answered even with no album open: null for the round and empty arrays, not missing
  // keys.
  core::json::Value view = proofNow(svc);
  EXPECT_EQ(view["status"], "not sent");
  EXPECT_TRUE(view["round"].is_null());
  EXPECT_EQ(view["rounds"], core::json::Value::array());
  EXPECT_EQ(view["notes"], core::json::Value::array());
  EXPECT_EQ(view["sending"]["running"], false);

  Response none = svc.post("/api/proof/send");
  // The album wrapper answers here, before the send handler runs.
  EXPECT_EQ(none.status, 404);
  EXPECT_EQ(errorOf(none), "Create an album first.");

  Response page = svc.get("/proof");
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(page.headers.get("Location"), "/proof.html");

  // An album without spreads, then one whose photographer is signed out (the routes alone, past
  // the sign-in gate that would answer first).
  svc.open(albumOf({}));
  Response empty = svc.post("/api/proof/send");
  EXPECT_EQ(empty.status, 400);
  EXPECT_EQ(errorOf(empty), "This album has no spreads to show.");
  // This album has spreads, so the missing sign-in is the one reason left to refuse it.
  svc.open(albumOf({"", ""}));
  svc.s->hasAccount = false;
  // A router holding only the proof routes, so the request reaches the send handler and its own
  // account check gives the 401.
  Router routes;
  addProofRoutes(*svc.s, routes);
  Response w;
  Request r = NewRequest("POST", "/api/proof/send");
  routes.serve(w, r);
  EXPECT_EQ(w.status, 401);
  EXPECT_EQ(errorOf(w), "Log in to send to your client.");
}

}  // namespace
}  // namespace studio

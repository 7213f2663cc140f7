/*
 * Runs the design routes and functions against a fake service on this machine, with a temporary
 * studio and library. The fixture's handler records every request target and answers from jobs,
 * designStatus and design, which a test sets before it calls a route. Some tests go through the
 * whole path from the use-design route to a scanned and opened album; others place a file with
 * saveIncoming and open the shoot directly. Results are read from the library record, the session
 * and the incoming folder.
 */
#include "studio/design_service.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "album/rules.h"
#include "accounts/testing.h"
#include "atomicfile/atomicfile.h"
#include "photo/scan_testing.h"
#include "secrets/keychain.h"
#include "studio/edit/design_file.h"
#include "studio/open_album_testing.h"
#include "studio/saving.h"
#include "studio/shoot.h"

namespace studio {
namespace {

namespace fs = std::filesystem;
namespace pt = photo::testing;
using namespace albumtest;

// The parsed result is dereferenced unchecked, so the text must be a valid RFC 3339 time.
core::Time at(const char* text) { return *core::parse_rfc3339(text); }

// A design of two spreads over photos named as the shoot's files are, in other letter cases.
std::string designText(double pageWidth = 12) {
  album::Album a = albumOf({"", ""});
  // Neither the folder nor the letter case agrees with the shoot, where this photo is
  // img_0042.jpg. The design can only find its photos by file name, with case ignored.
  a.photos[0].Path = "/studio/IMG_0042.JPG";
  a.photos[1].Path = "/studio/B.jpg";
  a.spec.pageWidth = pageWidth;
  a.spreads[1].layoutName = "From the service";
  return designFileText(designFileOf("Ana", a));
}

// Members are built in the order written, so svc must stay above folder, which takes its path from
// it. record is the library's album for that folder, copied at creation; now() reads the current
// one.
struct DesignService : ::testing::Test {
  Service svc;
  accounts::testing::FakeService service;
  std::string folder = svc.dir.path() + "/shoot";
  projects::Project record;

  // The fake service answers on another thread, so targets is filled under this lock and seen()
  // copies it under the same one.
  std::mutex mu;
  std::vector<std::string> targets;  // as sent, escapes kept
  std::string jobs = "[]";
  int designStatus = 200;
  std::string design = designText();

  void SetUp() override {
    // The keychain is replaced for the whole process, so the fake one keeps tests away from the
    // real one until TearDown takes it out again.
    secrets::useKeychain(std::make_shared<secrets::FakeKeychain>());
    svc.s->online = service.base();
    certpin::HTTPTransport trust = service.trust();
    // Both clients accept the fake service's certificate through its own trust and pin. Without
    // this the requests would fail before they reached the handler.
    svc.s->ordinaryClient = online::Client{certpin::TransportWithPins("127.0.0.1", &trust, {service.pin()})};
    svc.s->uploadClient =
        online::Client{certpin::TransportWithPins("127.0.0.1", &trust, {service.pin()}), online::kUploadLimit};
    service.answer([this](const httplib::Request& r, httplib::Response& w) {
      std::lock_guard lock(mu);
      targets.push_back(r.target);
      if (r.method == "GET" && r.path == "/v1/designs") {
        w.set_content(jobs, "application/json");
      } else if (r.method == "GET" && r.path.ends_with("/design")) {
        // The path is matched by its ending, so any job id gets the design. A test that cares
        // which job was asked for has to look in targets, where the escapes are kept.
        w.status = designStatus;
        w.set_content(designStatus < 300 ? design : R"({"error":"The design is not ready."})", "application/json");
      } else {
        // Everything else, such as a photo upload, succeeds with an empty answer.
        w.status = 204;
      }
    });
    fs::create_directories(folder);
    auto [p, made] = svc.s->library->Create("Ana", "", folder, "12x12");
    ASSERT_TRUE(made);
    record = p;
  }
  void TearDown() override {
    // Taking a design can start a scan that outlives the test body. The wait lasts up to 3000
    // times 10 ms, or 30 seconds, so that the scan isn't still reading the folder while the
    // fixture is taken down.
    for (int i = 0; i < 3000 && svc.s->scan.running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    secrets::useKeychain(nullptr);
  }

  void signIn() {
    ASSERT_TRUE(svc.s->changeAppState([](appState& st) { st.token = "t-1"; }));
  }
  // No sign-in token for the online service, the app itself still open.
  void signOutOnline() {
    ASSERT_TRUE(svc.s->changeAppState([](appState& st) { st.token.clear(); }));
    svc.s->hasAccount = true;
  }
  void change(const std::function<void(projects::Project&)>& edit) { ASSERT_TRUE(svc.s->library->Update(record.id, edit)); }
  projects::Project now() { return svc.s->library->Get(record.id).value(); }
  std::vector<std::string> seen() {
    std::lock_guard lock(mu);
    return targets;
  }
  std::string incoming() { return incomingDesignPath(*svc.s, record.id); }
  // The shoot of the folder's photos, opened as the library opens it after a scan.
  void openTheShoot() {
    std::vector<photo::Photo> photos;
    int64_t id = 0;
    // The order differs from the design's on purpose: the design's photo 0 is at index 1 here and
    // its photo 1 at index 2, so ids copied over unchanged would point at the wrong files.
    for (const char* name : {"a.jpg", "img_0042.jpg", "b.jpg"}) photos.push_back(photoAt(id++, folder + "/" + name));
    openShoot(*svc.s, folder, record.id, photos);
  }
  std::shared_ptr<album::Album> openAlbum() {
    // The session is shared with the studio's other threads, so the pointer is copied under the
    // studio's lock. The copy keeps the album alive after the lock is released.
    std::lock_guard lock(svc.s->mu);
    return svc.s->sess.design;
  }
};

// Covers an album without a job, an unknown id, an id that isn't valid and a missing online
// sign-in. The last check shows that none of them sent a request to the service.
TEST_F(DesignService, WithoutADesignToTakeItIs409) {
  signIn();
  Response none = svc.post("/api/projects/" + record.id + "/use-design");
  EXPECT_EQ(none.status, 409);
  EXPECT_EQ(errorOf(none), "There's no design for this album.");
  Response unknown = svc.post("/api/projects/0123456789abcdef/use-design");
  EXPECT_EQ(unknown.status, 409);
  // The escaped slash makes the id "../secret", which is turned away with 404 before the library
  // or the job is considered.
  Response notAnID = svc.post("/api/projects/..%2Fsecret/use-design");
  EXPECT_EQ(notAnID.status, 404) << "an id that may not name a file goes nowhere";

  change([](projects::Project& p) { p.designJob = "j1"; });
  signOutOnline();
  EXPECT_EQ(svc.post("/api/projects/" + record.id + "/use-design").status, 409) << "not signed in online";
  EXPECT_TRUE(seen().empty());
}

TEST_F(DesignService, TakingADesignInstallsItWhenItsAlbumOpens) {
  // These are real pictures because use-design opens the album by scanning the folder, unlike the
  // tests that call openTheShoot with photos already listed.
  for (const char* name : {"a.jpg", "img_0042.jpg", "b.jpg"}) {
    pt::write_file(folder + "/" + name, pt::jpeg_bytes(pt::busy(480, 320)));
  }
  signIn();
  change([](projects::Project& p) {
    // The space and the slash would break the request path if the id were not escaped.
    p.designJob = "job 7/a";
    p.designStatus = "review";
  });
  // Another job comes first, so the right one has to be picked by id. The keys vary in case, and
  // the wanted job has reviews on 1 January and 1 February with changes between them, so
  // designSeen must become 1 February at 10:00.
  jobs = R"([{"id":"other","status":"review","history":[{"status":"review","at":"2026-03-01T00:00:00Z"}]},
             {"ID":"job 7/a","STATUS":"review","History":[{"Status":"review","At":"2026-01-01T00:00:00Z"},
                                                         {"status":"changes","at":"2026-01-05T00:00:00Z"},
                                                         {"status":"review","at":"2026-02-01T10:00:00Z"}]}])";
  Response r = svc.post("/api/projects/" + record.id + "/use-design");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(bodyOf(r)["id"], record.id);
  // The route answers before the scan has finished, and the design is installed only when the
  // album opens after it. Checking earlier would find no album.
  for (int i = 0; i < 3000 && svc.s->scan.running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(svc.s->scan.running());

  const auto targets = seen();
  EXPECT_NE(std::find(targets.begin(), targets.end(), "/v1/designs/job%207%2Fa/design"), targets.end())
      << "the job id is one escaped segment";
  EXPECT_EQ(now().designSeen, at("2026-02-01T10:00:00Z")) << "the last review of the job's history";
  EXPECT_EQ(now().designStatus, "opened");
  EXPECT_FALSE(fs::exists(incoming())) << "the design's download is gone once installed";
  auto a = openAlbum();
  ASSERT_TRUE(a) << "the album opened";
  ASSERT_EQ(a->spreads.size(), 2u);
  EXPECT_EQ(a->spreads[1].layoutName, "From the service");
  ASSERT_EQ(a->spreads[0].boxes.size(), 1u);
  // The box is followed through its photoId to a path, which shows that the design's photos were
  // mapped to the shoot's own files.
  EXPECT_EQ(fs::path(a->photos[static_cast<size_t>(a->spreads[0].boxes[0].photoId)].Path).filename(), "img_0042.jpg");
  EXPECT_EQ(fs::path(a->photos[static_cast<size_t>(a->spreads[1].boxes[0].photoId)].Path).filename(), "b.jpg");
  EXPECT_EQ(bodyOf(svc.get("/api/album"))["canUndo"], false);
}

TEST_F(DesignService, AServiceFailureIs502WithItsText) {
  signIn();
  change([](projects::Project& p) { p.designJob = "j1"; });
  // The job list still answers 200; only the design itself fails. The time of the review may be
  // known by then, yet designSeen must stay zero, because it is recorded only after the file is
  // saved.
  designStatus = 500;
  Response r = svc.post("/api/projects/" + record.id + "/use-design");
  EXPECT_EQ(r.status, 502);
  EXPECT_EQ(errorOf(r), "The design is not ready.");
  EXPECT_FALSE(fs::exists(incoming()));
  EXPECT_TRUE(now().designSeen.is_zero());
}

TEST_F(DesignService, AnIncomingDesignReplacesTheSavedAlbumForGood) {
  // The saved album has three spreads and the design two, so the count alone tells which one was
  // opened. Its paths are moved into the shoot's folder so that it belongs to the same photos.
  album::Album saved = albumOf({"", "", ""});
  for (auto& p : saved.photos) p.Path = folder + "/" + fs::path(p.Path).filename().string();
  ASSERT_TRUE(writeAlbum(autosavePath(svc.s->data, record.id), saved));
  ASSERT_TRUE(saveIncoming(incoming(), designText()));
  struct stat st {};
  ASSERT_EQ(::stat(incoming().c_str(), &st), 0);
  // The file may be read by others, but its folder is closed to them. Both modes come from
  // saveIncoming, which made the folder here.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_EQ(::stat(fs::path(incoming()).parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  openTheShoot();
  auto a = openAlbum();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->spreads.size(), 2u) << "the design, not the saved album";
  {
    std::lock_guard lock(svc.s->mu);
    // Undo is checked in the session itself as well as through the routes below, since a leftover
    // step would lead back to the three-spread album.
    EXPECT_TRUE(svc.s->sess.history.earlier.empty());
    EXPECT_TRUE(svc.s->sess.history.earlierSteps.empty());
    EXPECT_FALSE(svc.s->sess.history.dropped);
    EXPECT_FALSE(svc.s->sess.unsaved()) << "the design is in the album's own file before its download goes";
  }
  EXPECT_FALSE(fs::exists(incoming()));
  EXPECT_EQ(now().designStatus, "opened");
  EXPECT_EQ(bodyOf(svc.get("/api/album"))["canUndo"], false) << "nothing to undo into";
  EXPECT_EQ(bodyOf(svc.get("/api/history"))["steps"].size(), 0u);
}

TEST_F(DesignService, ADesignThatDoesNotFitStaysInIncoming) {
  struct Case {
    std::string name, text;
  };
  // Each text stops at a different point: one is cut off JSON, one has a page far too wide, one
  // has no spreads, and one names only zz.jpg, which the shoot doesn't have.
  std::vector<Case> cases = {
      {"not JSON", "{\"kind\":"},
      {"a 10,000-inch page", designText(10000)},
      {"no spreads", R"({"kind":"tessavine-design","version":1,"spreads":[],"photoNames":["a.jpg"]})"},
      {"none of the photos",
       R"({"kind":"tessavine-design","spreads":[{"boxes":[{"photoId":0}]}],"photoNames":["zz.jpg"]})"},
  };
  {
    // A huge text is limited, never installed as it stands.
    auto f = readDesignFile(designText());
    album::TextBox t;
    t.text = "Ana";
    t.size = 1e9;
    f->spreads[0].texts = {t};
    // This case has to stay last. It is the one that installs an album, and the others expect the
    // session to have none and designStatus to be empty.
    cases.push_back({"a 1e9-point text", designFileText(*f)});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A refused design stays in place, so each round writes over the file left by the one before.
    ASSERT_TRUE(saveIncoming(incoming(), c.text));
    openTheShoot();
    auto a = openAlbum();
    if (c.name == "a 1e9-point text") {
      ASSERT_TRUE(a) << "the design with its text limited is installed";
      ASSERT_FALSE(a->spreads[0].texts.empty());
      EXPECT_LT(a->spreads[0].texts[0].size, 1e9);
      continue;
    }
    EXPECT_FALSE(a) << "nothing was installed";
    // The file must still hold exactly the text that was written, not a repaired or emptied one.
    EXPECT_EQ(atomicfile::ReadWhole(incoming()).value_or(""), c.text);
    EXPECT_EQ(now().designStatus, "");
  }
}

TEST_F(DesignService, RefreshNotesNewerReviewsOnly) {
  signIn();
  auto [other, made] = svc.s->library->Create("Other", "", folder, "12x12");
  ASSERT_TRUE(made);
  ASSERT_TRUE(svc.s->library->Update(other.id, [](projects::Project& p) { p.designJob = "j2"; }));
  // j1 starts as a design already taken, with its review seen on 1 February at 10:00. The two
  // refreshes below differ only in the review time the service reports.
  change([](projects::Project& p) {
    p.designJob = "j1";
    p.designStatus = "opened";
    p.designSeen = at("2026-02-01T10:00:00Z");
  });
  auto jobsWithReviewAt = [](const std::string& when) {
    return R"([{"id":"j1","status":"review","history":[{"status":"review","at":")" + when + R"("}]},
               {"id":"j2","status":"making","history":[]}])";
  };
  // The marker for a missing album keeps it apart from an album that is listed with an empty
  // design status.
  auto designOf = [&](const Response& r, const std::string& id) {
    for (const auto& v : bodyOf(r)) {
      if (v["id"] == id) return v.value("design", std::string());
    }
    return std::string("(missing)");
  };

  // The same time as designSeen isn't newer, so opened stays although the service still says
  // review. j2 has no review at all and simply takes the service's status.
  jobs = jobsWithReviewAt("2026-02-01T10:00:00Z");
  Response r = svc.post("/api/designs/refresh");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(designOf(r, record.id), "opened") << "a review already seen keeps the design taken";
  EXPECT_EQ(designOf(r, other.id), "making");

  // This is 14 hours after the review already seen, so the status goes back to review.
  jobs = jobsWithReviewAt("2026-02-02T00:00:00Z");
  r = svc.post("/api/designs/refresh");
  EXPECT_EQ(designOf(r, record.id), "review") << "a newer review is shown";

  // Without a sign-in the list answers as it is and nothing is asked.
  signOutOnline();
  // The count is taken before the refresh, so an equal count afterwards proves that the service
  // wasn't asked.
  const size_t asked = seen().size();
  r = svc.post("/api/designs/refresh");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(designOf(r, record.id), "review");
  EXPECT_EQ(seen().size(), asked);
}

TEST_F(DesignService, StepsTakeTheLastReviewAndUnknownJobsHaveNone) {
  // The changes entry comes after the second review and must not move the time from 3 January. j2
  // has no history key at all, which has to read as an empty history, not as an error.
  jobs = R"([{"id":"j1","status":"review","history":[{"status":"review","at":"2026-01-01T00:00:00Z"},
                                                       {"status":"review","at":"2026-01-03T00:00:00Z"},
                                                       {"status":"changes","at":"2026-01-04T00:00:00Z"}]},
             {"id":"j2","status":"making"}])";
  auto steps = orderSteps(*svc.s, "t-1");
  ASSERT_TRUE(steps) << steps.error().message();
  ASSERT_EQ(steps->size(), 2u);
  EXPECT_EQ((*steps)[0].DesignSent, at("2026-01-03T00:00:00Z"));
  EXPECT_EQ((*steps)[1].Status, "making");
  EXPECT_TRUE((*steps)[1].DesignSent.is_zero());
  // A job that isn't listed and, further down, a reply that isn't a list both give a zero time,
  // while orderSteps itself reports the second as a failure.
  EXPECT_TRUE(designSentAt(*svc.s, "j3", "t-1").is_zero());
  EXPECT_EQ(designSentAt(*svc.s, "j1", "t-1"), at("2026-01-03T00:00:00Z"));
  jobs = R"({"not":"a list"})";
  EXPECT_FALSE(orderSteps(*svc.s, "t-1"));
  EXPECT_TRUE(designSentAt(*svc.s, "j1", "t-1").is_zero());
}

TEST_F(DesignService, APhotoGoesUpUnderItsEscapedName) {
  const std::string path = folder + "/a b.jpg";
  pt::write_file(path, "JPEG bytes");
  // The name on the service is given apart from the local path: the file is "a b.jpg" but goes up
  // as "a b/c.jpg". Its slash must become %2F, or the name would turn into two path segments.
  ASSERT_TRUE(svc.s->orders.sendPhoto("j 1", path, "a b/c.jpg", "t-1"));
  EXPECT_EQ(service.last().method, "PUT");
  EXPECT_EQ(service.last().body, "JPEG bytes");
  EXPECT_EQ(service.last().header("Authorization"), "Bearer t-1");
  EXPECT_EQ(seen().back(), "/v1/designs/j%201/photos/a%20b%2Fc.jpg");
  // A file that can't be read comes back as an error with the system's reason in its text.
  auto missing = svc.s->orders.sendPhoto("j 1", folder + "/gone.jpg", "gone.jpg", "t-1");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message().find("no such file"), std::string::npos) << missing.error().message();
}

TEST_F(DesignService, SendingProgressIsTheSlots) {
  Response r = svc.get("/api/send-for-design");
  ASSERT_EQ(r.status, 200);
  // The route must send the progress object unchanged. Nothing was sent in this test, so running
  // is false.
  EXPECT_EQ(bodyOf(r), svc.s->sending.progress().json());
  EXPECT_EQ(bodyOf(r)["running"], false);
}

}  // namespace
}  // namespace studio

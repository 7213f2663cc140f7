/*
 * Sends requests to the order routes through the service's handler and checks both ends: the
 * answer given here and the calls that reached a fake online service. A request goes from `svc`
 * over HTTP to `service`, whose answers come from `desk`; the library, photos and kept files live
 * in a temporary folder. Placing an order answers before its files are sent, so a test calls
 * finished() or awaitPuts() before it looks at what arrived. The fields of `desk` are set before
 * the request they should affect.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "accounts/testing.h"
#include "album/json.h"
#include "atomicfile/atomicfile.h"
#include "secrets/keychain.h"
#include "studio/open_album_testing.h"
#include "studio/studio.h"

namespace studio {
namespace {

namespace fs = std::filesystem;
namespace json = core::json;
using namespace albumtest;

// Makes the parent folders as needed and replaces an existing file. The stream is a temporary, so
// the file is closed and complete when this returns.
void writeFile(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// The online service's orders: opening one, its files, sending it, the list, prices and the
// actions. A test may hold the uploads at a gate, fail the n-th file, or change any answer.
struct orderDesk {
  // serve() holds this for a whole request, so requests are answered one at a time, except that
  // one waiting at the gate lets go of it.
  std::mutex mu;
  std::condition_variable cv;
  bool holdUploads = false;
  // Counts files as they arrive, including held and refused ones; `files` gets only those
  // accepted.
  int putsSeen = 0;
  int failPut = 0;  // the n-th file is refused; 0: none
  std::vector<std::string> files;  // names of the files that arrived, as sent
  // The space and the slash are there on purpose: the id must be escaped to stay one part of a
  // path.
  std::string orderID = "d 7/a";
  std::string list = "[]";
  int listStatus = 200;
  std::string prices = R"({"open":true,"designPerSpread":12,"designMinimum":150})";
  std::string payLink = "https://pay.example/o/1";
  std::string filesLink = "/v1/files/o%201.zip";
  std::string sendStatus = "received";
  std::string answerStatus = "approved";

  void serve(const httplib::Request& r, httplib::Response& w) {
    std::unique_lock lock(mu);
    auto reply = [&](const std::string& body) { w.set_content(body, "application/json"); };
    if (r.method == "POST" && r.path == "/v1/designs") return reply(json::dump(json::Value{{"id", orderID}, {"code", "TV-4821"}}));
    if (r.method == "GET" && r.path == "/v1/designs/prices") return reply(prices);
    if (r.method == "GET" && r.path == "/v1/designs") {
      w.status = listStatus;
      return reply(listStatus < 300 ? list : R"({"error":"Log in again."})");
    }
    if (r.method == "PUT" && r.path.find("/photos/") != std::string::npos) {
      // Counted before the gate, so awaitPuts() sees a file that is still held. The number is kept
      // in `n` because `putsSeen` may grow during the wait.
      const int n = ++putsSeen;
      // One condition variable serves both the gate and awaitPuts(), hence notify_all and a
      // condition on each wait.
      cv.notify_all();
      cv.wait(lock, [&] { return !holdUploads; });
      // Numbers start at 1, so a `failPut` of 0 matches no file.
      if (n == failPut) {
        w.status = 507;
        return reply(R"({"error":"The order's storage is full."})");
      }
      // Cut from the raw target, not the decoded path, so that a name is compared with its escapes
      // as sent.
      files.push_back(r.target.substr(r.target.rfind('/') + 1));
      w.status = 204;
      return;
    }
    if (r.method == "POST" && r.path.ends_with("/send")) return reply(json::dump(json::Value{{"id", orderID}, {"status", sendStatus}}));
    if (r.method == "POST" && r.path.ends_with("/pay")) return reply(json::dump(json::Value{{"link", payLink}}));
    if (r.method == "POST" && r.path.ends_with("/files-link")) return reply(json::dump(json::Value{{"link", filesLink}}));
    if (r.method == "POST" && (r.path.ends_with("/approve") || r.path.ends_with("/changes"))) {
      return reply(json::dump(json::Value{{"status", answerStatus}, {"id", "x"}}));
    }
    w.status = 404;
  }
  // Does no harm when nothing is held, so TearDown() can call it after every test.
  void release() {
    std::lock_guard lock(mu);
    holdUploads = false;
    cv.notify_all();
  }
  // Returns after 60 seconds even if the files never came; the expectations after it have to
  // notice.
  void awaitPuts(int n) {
    std::unique_lock lock(mu);
    cv.wait_for(lock, std::chrono::seconds(60), [&] { return putsSeen >= n; });
  }
};

// A signed-in service wired to the fake online one. The background job and the callbacks use these
// members, so TearDown() ends the job before any of them goes away.
struct Orders : ::testing::Test {
  Service svc;
  // Held by pointer so that a test can take the online service down with reset().
  std::unique_ptr<accounts::testing::FakeService> service = std::make_unique<accounts::testing::FakeService>();
  orderDesk desk;
  fs::path folder = fs::path(svc.dir.path()) / "shoot";
  // Guards `opened`, which the opener's callback fills.
  std::mutex openedMu;
  std::vector<std::string> opened;

  void SetUp() override {
    // Comes first, so that the steps after it meet the fake keychain and not the machine's own.
    secrets::useKeychain(std::make_shared<secrets::FakeKeychain>());
    svc.s->online = service->base();
    certpin::HTTPTransport trust = service->trust();
    // Both clients are pinned to the fake service's certificate at 127.0.0.1. Uploads have a
    // client of their own, with its own limit.
    svc.s->ordinaryClient = online::Client{certpin::TransportWithPins("127.0.0.1", &trust, {service->pin()})};
    svc.s->uploadClient =
        online::Client{certpin::TransportWithPins("127.0.0.1", &trust, {service->pin()}), online::kUploadLimit};
    service->answer([this](const httplib::Request& r, httplib::Response& w) { desk.serve(r, w); });
    // A token together with the address set above is what the routes ask for before they go
    // online.
    ASSERT_TRUE(svc.s->changeAppState([](appState& st) {
      st.token = "t-1";
      st.account.id = "acc-1";
    }));
    // Notes the address instead of starting a browser.
    setOpener([this](const std::string& what) {
      std::lock_guard lock(openedMu);
      opened.push_back(what);
    });
  }
  void TearDown() override {
    // The gate opens first: with a file still held, finished() would wait out its whole minute.
    desk.release();
    finished();
    setOpener(nullptr);
    secrets::useKeychain(nullptr);
  }
  // Polls up to 12000 times, 5 ms apart, so about 60 seconds, then gives the progress whether or
  // not the job has ended.
  jobProgress finished() {
    for (int i = 0; i < 12000 && svc.s->sending.running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return svc.s->sending.progress();
  }
  // Each call as "METHOD target", with the target's escapes left in, so that tests can compare
  // whole sequences.
  std::vector<std::string> calls() {
    std::vector<std::string> out;
    for (const auto& c : service->calls()) out.push_back(c.method + " " + c.target);
    return out;
  }
  int countOf(const std::string& call) {
    const auto all = calls();
    return static_cast<int>(std::count(all.begin(), all.end(), call));
  }
  std::vector<std::string> openedNow() {
    std::lock_guard lock(openedMu);
    return opened;
  }
  Response place(const json::Value& body) { return svc.post("/api/orders", json::dump(body)); }
  // A library album saved with spreads whose boxes name these photo numbers.
  projects::Project savedAlbum(const std::vector<std::vector<int64_t>>& spreads, int photos) {
    auto [p, made] = svc.s->library->Create("Ana & Ben", "Ana", folder.string(), "12x12");
    EXPECT_TRUE(made);
    album::Album a;
    for (int i = 0; i < photos; ++i) {
      photo::Photo ph;
      ph.Path = (folder / ("p" + std::to_string(i) + ".jpg")).string();
      writeFile(ph.Path, "photo " + std::to_string(i));
      // No ID is set on the photos: the boxes' numbers work as positions in this list, so 1 means
      // p1.jpg and a number past the end names no photo.
      a.photos.push_back(ph);
    }
    for (const auto& ids : spreads) {
      album::Spread sp;
      for (int64_t id : ids) {
        album::PhotoBox b;
        b.photoId = id;
        sp.boxes.push_back(b);
      }
      a.spreads.push_back(sp);
    }
    // Written straight to the place where the library keeps an album's design, without opening the
    // album in the studio.
    writeFile(fs::path(svc.s->data) / "albums" / (p.id + ".json"), album::WriteAlbum(a));
    return p;
  }
  // Reads the record again each time, since a copy taken earlier doesn't show what the job
  // changed. Throws if the album is gone.
  projects::Project record(const std::string& id) { return svc.s->library->Get(id).value(); }
};

TEST_F(Orders, APrintOrderSendsTheDesignThenEachPlacedPhotoOnceThenSends) {
  // Photo 1 is on both spreads and must go up once; 7 is past the three photos and must be
  // skipped. The order of first placement gives p1, p0, p2.
  const projects::Project p = savedAlbum({{1, 0}, {2, 1, 7}}, 3);
  Response r = place({{"kind", "brovel"}, {"source", "album"}, {"projectId", p.id},
                      {"print", {{"copies", 2}, {"country", "PT"}}}});
  ASSERT_EQ(r.status, 202) << r.body;
  EXPECT_EQ(r.headers.get("Content-Type"), "application/json");
  EXPECT_EQ(bodyOf(r), (json::Value{{"id", "d 7/a"}, {"code", "TV-4821"}}));
  const jobProgress done = finished();
  EXPECT_EQ(done.error, "");
  // Four files: the design and three photos.
  EXPECT_EQ(done.done, 4);
  EXPECT_EQ(done.total, 4);
  // The upload's progress is also served by this route, which must agree with the job itself.
  EXPECT_EQ(bodyOf(svc.get("/api/send-for-design")), done.json());

  const auto all = calls();
  // One opening call, four files and one send.
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[0], "POST /v1/designs");
  // The id "d 7/a" appears as d%207%2Fa in each path. The design file leads and the send call
  // comes last, once every file has arrived.
  EXPECT_EQ(std::vector<std::string>(all.begin() + 1, all.end()),
            (std::vector<std::string>{"PUT /v1/designs/d%207%2Fa/photos/album.tessavine",
                                      "PUT /v1/designs/d%207%2Fa/photos/p1.jpg",
                                      "PUT /v1/designs/d%207%2Fa/photos/p0.jpg",
                                      "PUT /v1/designs/d%207%2Fa/photos/p2.jpg", "POST /v1/designs/d%207%2Fa/send"}));
  // The request gave only the project id, so the name, client and size here were filled in from
  // the library.
  const json::Value opening = *json::parse(service->calls()[0].body);
  EXPECT_EQ(opening, (json::Value{{"name", "Ana & Ben"}, {"client", "Ana"}, {"sizeName", "12x12"}, {"notes", ""},
                                  {"kind", "brovel"}, {"print", {{"copies", 2}, {"country", "PT"}}}, {"spreads", 0}}));
  EXPECT_EQ(service->calls()[0].header("Authorization"), "Bearer t-1");
  EXPECT_TRUE(record(p.id).designJob.empty()) << "a print order leaves the album's design fields alone";
}

TEST_F(Orders, ADesignOrderFromAFolderCarriesItsAlbumThroughTheUpload) {
  // The ending is matched without regard to case, so b.JPG goes up while notes.txt stays behind.
  for (const char* name : {"a.jpg", "b.JPG", "c.png", "notes.txt"}) writeFile(folder / name, name);
  // Holds the first file at the gate, so that the library can be examined in the middle of an
  // upload.
  desk.holdUploads = true;
  Response r = place({{"kind", "design"}, {"source", "files"}, {"name", "Lisbon"}, {"client", "Rui"},
                      {"folder", folder.string()}, {"sizeName", "10x10"}});
  ASSERT_EQ(r.status, 202) << r.body;
  const json::Value opening = *json::parse(service->calls()[0].body);
  EXPECT_TRUE(opening.contains("print") && opening["print"].is_null()) << "no print details: null";
  // Once a file has reached the service, the job has already marked the album as uploading.
  desk.awaitPuts(1);
  const auto all = svc.s->library->All();
  ASSERT_EQ(all.size(), 1u);
  const projects::Project made = all[0];
  EXPECT_EQ(made.name, "Lisbon");
  EXPECT_EQ(made.client, "Rui");
  EXPECT_EQ(made.sizeName, "10x10");
  EXPECT_EQ(made.designJob, "d 7/a");
  EXPECT_EQ(made.designStatus, "uploading");

  // A second order while the files go up is refused before anything is opened online.
  Response again = place({{"kind", "design"}, {"name", "Again"}, {"folder", folder.string()}});
  // The slot is still held by the first job. The count below stays at 1 because the slot is asked
  // for before the opening call.
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(errorOf(again), "An upload is already in progress.");
  EXPECT_EQ(countOf("POST /v1/designs"), 1);

  desk.release();
  EXPECT_EQ(finished().error, "");
  // Read only after finished(), when no upload can still be adding names.
  EXPECT_EQ(desk.files, (std::vector<std::string>{"a.jpg", "b.JPG", "c.png"}));
  EXPECT_EQ(record(made.id).designStatus, "received") << "the send call's status";
}

// The third of four files is refused: a.jpg and b.jpg arrive, d.jpg isn't tried and the order is
// not sent.
TEST_F(Orders, AFailedFileEndsTheJobAndPutsTheDesignFieldsBack) {
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) writeFile(folder / name, name);
  const core::Time seen = *core::parse_rfc3339("2026-02-01T10:00:00Z");
  auto [p, made] = svc.s->library->Create("Kept", "", folder.string(), "12x12");
  ASSERT_TRUE(made);
  // Gives the album an earlier order's values, so that fields put back can be told from fields
  // merely cleared.
  ASSERT_TRUE(svc.s->library->Update(p.id, [&](projects::Project& rec) {
    rec.designJob = "older";
    rec.designStatus = "opened";
    rec.designSeen = seen;
  }));
  struct Case {
    const char* what;
    json::Value body;
    std::string album;  // the album whose fields go back; empty: the one the order adds
    std::string job, status;
  };
  const Case cases[] = {
      {"a folder", {{"kind", "design"}, {"name", "New"}, {"folder", folder.string()}}, "", "", ""},
      {"a library album", {{"kind", "design"}, {"projectId", p.id}}, p.id, "older", "opened"},
  };
  for (const Case& c : cases) {
    // The count starts over for each case, or the second case would never reach file number 3
    // again.
    desk.putsSeen = 0;
    desk.failPut = 3;
    desk.files.clear();
    Response r = place(c.body);
    ASSERT_EQ(r.status, 202) << c.what << ": " << r.body;
    const jobProgress end = finished();
    // The job's error names the file and carries the service's own words.
    EXPECT_EQ(end.error, "c.jpg couldn't be sent: The order's storage is full.") << c.what;
    EXPECT_EQ(end.done, 2) << c.what;
    EXPECT_EQ(desk.files, (std::vector<std::string>{"a.jpg", "b.jpg"})) << c.what;
    // The last call was the refused file, so no send call followed it.
    EXPECT_EQ(calls().back().find("/send"), std::string::npos) << c.what;
    std::string id = c.album;
    // The album added by the folder order is looked up by name, because the order's answer gives
    // only the online id and code.
    if (id.empty()) {
      for (const auto& rec : svc.s->library->All()) {
        if (rec.name == "New") id = rec.id;
      }
    }
    const projects::Project after = record(id);
    EXPECT_EQ(after.designJob, c.job) << c.what;
    EXPECT_EQ(after.designStatus, c.status) << c.what;
    // A new album goes back to an empty time, the older one to the time it had.
    EXPECT_EQ(after.designSeen, c.album.empty() ? core::Time{} : seen) << c.what;
  }
}

TEST_F(Orders, RefusalsComeBeforeAnythingOpensOnline) {
  const fs::path notes = fs::path(svc.dir.path()) / "notes";
  writeFile(notes / "notes.txt", "x");
  const fs::path nested = fs::path(svc.dir.path()) / "nested";
  // A folder whose name looks like a photo's: it must not count as a file to send.
  fs::create_directories(nested / "inner.jpg");
  // In the library but without a saved design, so there is nothing to print yet.
  auto [never, made] = svc.s->library->Create("Never", "", folder.string(), "12x12");
  ASSERT_TRUE(made);
  struct Case {
    json::Value body;
    int status;
    std::string error;
  };
  // In turn: a name of blanks only, an album never designed, a folder with only a text file, a
  // folder holding only another folder, and a well-formed id that the library doesn't know.
  const Case cases[] = {
      {{{"kind", "design"}, {"name", "  \t"}, {"folder", folder.string()}}, 400, "Enter an album name."},
      {{{"kind", "brovel"}, {"projectId", never.id}}, 400, "Design this album before ordering a print."},
      {{{"kind", "brovel"}, {"name", "N"}, {"folder", notes.string()}}, 400, "This folder has no files to send."},
      {{{"kind", "design"}, {"name", "N"}, {"folder", nested.string()}}, 400, "This folder has no files to send."},
      {{{"kind", "design"}, {"projectId", "0123456789abcdef"}}, 400, "That album isn't in your library any more."},
  };
  for (const Case& c : cases) {
    Response r = place(c.body);
    EXPECT_EQ(r.status, c.status) << c.body;
    EXPECT_EQ(errorOf(r), c.error) << c.body;
  }
  EXPECT_EQ(svc.post("/api/orders", "{").status, 400);
  // Counts calls over the whole test, so not even one of these orders was opened online.
  EXPECT_EQ(service->count(), 0) << "the service saw no call";
  EXPECT_FALSE(svc.s->sending.running());
}

TEST_F(Orders, CapitalExtensionsPassAndAnOrderWithoutAnIdSendsNothing) {
  for (const char* name : {"A.JPG", "B.TIFF", "c.pdf", "d.txt"}) writeFile(folder / name, name);
  Response r = place({{"kind", "brovel"}, {"name", "Prints"}, {"folder", folder.string()}});
  ASSERT_EQ(r.status, 202) << r.body;
  finished();
  // The text file is left out; capital endings, TIFF and PDF pass.
  EXPECT_EQ(desk.files, (std::vector<std::string>{"A.JPG", "B.TIFF", "c.pdf"}));
  EXPECT_TRUE(svc.s->library->All().empty()) << "a print order from a folder adds no album";

  // An opening answer without an id counts as a failure, since the files would have no order to go
  // to.
  desk.orderID = "";
  const int before = service->count();
  Response none = place({{"kind", "brovel"}, {"name", "Prints"}, {"folder", folder.string()}});
  EXPECT_EQ(none.status, 400);
  // The job was started before the opening call, so even a failed order has one that needs a
  // moment to end.
  finished();
  EXPECT_EQ(service->count(), before + 1) << "only the opening call";
  EXPECT_FALSE(svc.s->sending.running()) << "the slot is free again";
}

TEST_F(Orders, WithoutTheOnlineServiceEveryRouteGivesItsOfflineAnswer) {
  // The token stays set; the missing address alone must be enough to count as offline.
  svc.s->online.clear();
  struct Case {
    const char* method;
    const char* target;
    int status;
    std::string answer;  // the error, or the whole body
  };
  const std::string needsInternet = "An internet connection is required to place an order.";
  const std::string needsSignIn = "Connect to the internet and log in to continue.";
  const Case cases[] = {
      {"POST", "/api/orders", 409, needsInternet},
      {"POST", "/api/orders/d1/approve", 409, needsInternet},
      {"POST", "/api/orders/d1/changes", 409, needsInternet},
      {"POST", "/api/orders/d1/pay", 409, needsSignIn},
      {"POST", "/api/orders/d1/proof", 409, needsSignIn},
      {"POST", "/api/orders/d1/files", 409, needsSignIn},
      {"GET", "/api/orders", 200, "[]"},
      {"GET", "/api/orders/prices", 200, R"({"open":false})"},
  };
  for (const Case& c : cases) {
    // One body serves every route. It has to be valid JSON, because paying and asking for changes
    // read it before they check the connection.
    Response r = svc.call(c.method, c.target, R"({"kind":"design","name":"x","folder":"/tmp"})");
    EXPECT_EQ(r.status, c.status) << c.target;
    if (c.status == 200) {
      // Compared as parsed JSON, so spacing and the order of keys don't matter.
      EXPECT_EQ(bodyOf(r), *json::parse(c.answer)) << c.target;
    } else {
      EXPECT_EQ(errorOf(r), c.answer) << c.target;
    }
  }
  EXPECT_EQ(service->count(), 0);
  EXPECT_TRUE(openedNow().empty());
}

TEST_F(Orders, TheOrderListLeavesOutUploadsAndFindsEachOrdersAlbum) {
  auto [older, a] = svc.s->library->Create("Older", "", folder.string(), "12x12");
  auto [newer, b] = svc.s->library->Create("Newer", "", folder.string(), "12x12");
  // Both albums will carry order d1, so the list has to choose between them.
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(svc.s->library->Update(older.id, [](projects::Project& p) {
    p.designJob = "d1";
    p.openedAt = *core::parse_rfc3339("2026-01-01T00:00:00Z");
  }));
  ASSERT_TRUE(svc.s->library->Update(newer.id, [](projects::Project& p) {
    p.designJob = "d1";
    p.openedAt = *core::parse_rfc3339("2026-03-01T00:00:00Z");
    // Being deleted doesn't rule an album out: the one opened last, in March, still wins over the
    // one from January.
    p.deletedAt = *core::parse_rfc3339("2026-03-02T00:00:00Z");
  }));
  // Four kinds of entry: one with an album, one still uploading, which is left out, one without an
  // album, and one with an empty id, which passes through with no projectId added.
  desk.list = R"([{"id":"d1","status":"review","price":99},{"id":"d2","status":"uploading"},
                  {"id":"d3","status":"making"},{"id":"","status":"odd"}])";
  Response r = svc.get("/api/orders");
  ASSERT_EQ(r.status, 200);
  const json::Value want = *json::parse(R"([{"id":"d1","status":"review","price":99,"projectId":")" + newer.id +
                                        R"("},{"id":"d3","status":"making","projectId":""},{"id":"","status":"odd"}])");
  EXPECT_EQ(bodyOf(r), want);
  const fs::path kept = fs::path(svc.s->data) / "orders.json";
  // The list is kept with its account's id, which decides later who may see it.
  EXPECT_EQ(*json::parse(*atomicfile::ReadWhole(kept.string())), (json::Value{{"account", "acc-1"}, {"orders", want}}));
  // Readable and writable by the owner alone.
  EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // A refusal by the service shows nothing and keeps the list on disk.
  const std::string before = *atomicfile::ReadWhole(kept.string());
  // A refusal is an answer, unlike a lost connection, so the kept list is not shown in its place.
  desk.listStatus = 401;
  EXPECT_EQ(bodyOf(svc.get("/api/orders")), json::Value::array());
  EXPECT_EQ(*atomicfile::ReadWhole(kept.string()), before);

  // With the service gone the kept list comes back, marked offline, with the albums as they are now.
  ASSERT_TRUE(svc.s->library->Update(newer.id, [](projects::Project& p) { p.designJob = "other"; }));
  // Connections fail from here on. Nothing later in this test may use `service`, which is now
  // null.
  service.reset();
  json::Value offline = bodyOf(svc.get("/api/orders"));
  ASSERT_EQ(offline.size(), 3u) << offline;
  // With the newer album moved to another order, d1 now leads to the older one: the albums are
  // matched again on each request, not read from the kept list.
  EXPECT_EQ(offline[0]["projectId"], older.id);
  for (const auto& o : offline) EXPECT_EQ(o["offline"], true) << o;

  // Another account sees nothing of it.
  ASSERT_TRUE(svc.s->changeAppState([](appState& st) { st.account.id = "acc-2"; }));
  // The kept list belongs to acc-1, so it is held back even though the service can't be reached.
  EXPECT_EQ(bodyOf(svc.get("/api/orders")), json::Value::array());
}

// Payment and review links must be https, and a download must be a path on the online service. A
// refused link must leave the browser closed.
TEST_F(Orders, PagesOpenOnlyAtTheirExpectedAddresses) {
  desk.list = R"([{"id":"d1","proofLink":"https://review.example/d1"},{"id":"d2","proofLink":"http://plain/d2"},
                  {"id":"d3"}])";
  struct Case {
    const char* what;
    std::string payLink;
    const char* target;
    int status;
    std::string error;   // when not 204
    std::string opened;  // when 204
  };
  const Case cases[] = {
      {"payment", "https://pay.example/o/1", "/api/orders/d1/pay", 204, "", "https://pay.example/o/1"},
      {"payment over http", "http://pay.example/o/1", "/api/orders/d1/pay", 502,
       "The payment page couldn't be opened. Try again in a minute.", ""},
      {"review", "", "/api/orders/d1/proof", 204, "", "https://review.example/d1"},
      {"review over http", "", "/api/orders/d2/proof", 404, "This order has no design to review yet.", ""},
      {"no review", "", "/api/orders/d3/proof", 404, "This order has no design to review yet.", ""},
      {"files", "", "/api/orders/d1/files", 204, "", service->base() + "/v1/files/o%201.zip"},
  };
  for (const Case& c : cases) {
    desk.payLink = c.payLink;
    // A base address with a closing "/" loses it before the download's path.
    svc.s->online = service->base() + (std::string_view(c.target).ends_with("/files") ? "/" : "");
    opened.clear();
    // Only paying reads this body; the other two routes ignore it.
    Response r = svc.post(c.target, R"({"what":"order"})");
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    if (c.status == 204) {
      EXPECT_EQ(openedNow(), std::vector<std::string>{c.opened}) << c.what;
    } else {
      EXPECT_EQ(errorOf(r), c.error) << c.what;
      EXPECT_TRUE(openedNow().empty()) << c.what;
    }
  }
  // The first case was a payment, so the first call shows that "what" is passed on.
  EXPECT_EQ(json::parse(service->calls()[0].body)->value("what", ""), "order");
  // Even an https address is refused here, since a download link has to begin with /v1/.
  desk.filesLink = "https://elsewhere/f.zip";
  opened.clear();
  Response r = svc.post("/api/orders/d1/files");
  EXPECT_EQ(r.status, 502);
  EXPECT_EQ(errorOf(r), "The download couldn't be opened.");
  EXPECT_TRUE(openedNow().empty());
}

TEST_F(Orders, AnswersGoWithTheirNoteAndAreNotedOnTheAlbum) {
  auto [p, made] = svc.s->library->Create("Ana", "", folder.string(), "12x12");
  ASSERT_TRUE(made);
  ASSERT_TRUE(svc.s->library->Update(p.id, [](projects::Project& rec) {
    rec.designJob = "d1";
    rec.designStatus = "review";
  }));
  // The note is sent to show that an approval drops it: the service receives an empty one.
  Response r = svc.post("/api/orders/d1/approve", R"({"note":"ignored"})");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(bodyOf(r), (json::Value{{"status", "approved"}, {"id", "x"}}));
  EXPECT_EQ(service->last().target, "/v1/designs/d1/approve");
  EXPECT_EQ(*json::parse(service->last().body), (json::Value{{"note", ""}}));
  // The reply's id is "x", yet the album with job d1 is updated, so the match goes by the id in
  // the request.
  EXPECT_EQ(record(p.id).designStatus, "approved");

  desk.answerStatus = "changes";
  r = svc.post("/api/orders/d1/changes", R"({"note":"Warmer cover, please."})");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(*json::parse(service->last().body), (json::Value{{"note", "Warmer cover, please."}}));
  EXPECT_EQ(record(p.id).designStatus, "changes");
  // A malformed body matters only for changes, the one answer that reads it.
  EXPECT_EQ(svc.post("/api/orders/d1/changes", "{").status, 400);

  // The service's 409 becomes a 400 here, with its message unchanged.
  service->fail("POST", "/v1/designs/d1/approve", 409, "This order is already printed.");
  r = svc.post("/api/orders/d1/approve");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(errorOf(r), "This order is already printed.");
  EXPECT_EQ(record(p.id).designStatus, "changes") << "a failed answer changes nothing here";
}

TEST_F(Orders, PricesPassOnAsTheyCome) {
  Response r = svc.get("/api/orders/prices");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(bodyOf(r), *json::parse(desk.prices));
  const std::string auth = service->last().header("Authorization");
  // Prices are asked for without the user's token, even while signed in.
  EXPECT_TRUE(auth.starts_with("Bearer") && auth.find("t-1") == std::string::npos) << auth;
  // Valid JSON but not an object, so it is treated like a failed call: ordering shows as closed.
  desk.prices = "[1,2]";
  EXPECT_EQ(bodyOf(svc.get("/api/orders/prices")), (json::Value{{"open", false}}));
  service->fail("GET", "/v1/designs/prices", 500, "down");
  EXPECT_EQ(bodyOf(svc.get("/api/orders/prices")), (json::Value{{"open", false}}));
}

}  // namespace
}  // namespace studio

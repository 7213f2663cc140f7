/*
 * Exercises order preparation on real folders and one upload against a local TLS server. The name
 * and raw-text tests are plain tables; the file tests share a fixture whose Orders is tied to a
 * temporary data folder and an in-memory library, with no online calls. The last test ties its own
 * caller and measures the heap while a large file is streamed. Expected error texts are compared
 * word for word, so changing one in orders.cpp means changing it here.
 */
#include "orders/orders.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "album/json.h"
#include "certpin/certpin.h"
#include "certpin/testcert.h"
#include "core/counted_new_testing.h"

namespace orders {
namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  // The stream is a temporary, so the file is flushed and closed by the end of the statement and
  // can be read at once.
  std::ofstream(p, std::ios::binary) << bytes;
}

TEST(OrderNames, ExtensionsDecideWithoutLetterCase) {
  struct Case {
    const char* name;
    bool photo, print;
  };
  // The cases worth keeping are the odd ones: "jpg" has no dot, "x.jpg.txt" is judged by its last
  // dot, the dot in "dir.jpg/file" belongs to a folder, and ".png" counts although nothing stands
  // before the dot.
  const Case cases[] = {
      {"a.jpg", true, true},     {"B.JPG", true, true},          {"c.Jpeg", true, true},
      {"d.png", true, true},     {"e.TIFF", false, true},        {"f.tif", false, true},
      {"g.PDF", false, true},    {"notes.txt", false, false},    {"jpg", false, false},
      {"x.jpg.txt", false, false}, {"dir.jpg/file", false, false}, {".png", true, true},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isPhotoName(c.name), c.photo) << c.name;
    EXPECT_EQ(isPrintFileName(c.name), c.print) << c.name;
  }
}

TEST(OrderBody, ThePrintDetailsKeepTheirOwnText) {
  struct Case {
    const char* body;
    const char* raw;
  };
  // Parsing and writing again would turn 1.50 into 1.5, so the first case proves that the text is
  // cut out. The others cover a brace inside a string, an exact name beating an earlier loose one,
  // a null kept as text, and "print" as a value or a nested member, which must not match.
  const Case cases[] = {
      {R"({"kind":"brovel","print":{"copies":2,"paper":"matt \"fine\"","size":1.50}})",
       R"({"copies":2,"paper":"matt \"fine\"","size":1.50})"},
      {R"( { "Print" : [1e3, {"a":"}"}] , "name":"x"})", R"([1e3, {"a":"}"}])"},
      {R"({"PRINT":1,"print":2})", "2"},
      {R"({"print":null})", "null"},
      {R"({"name":"print"})", ""},
      {R"({"x":{"print":3}})", ""},
      {R"([{"print":3}])", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(rawMember(c.body, "print"), c.raw) << c.body;
}

struct OrderFiles : ::testing::Test {
  // Declared first because data and folder are built from its path when the fixture is
  // constructed.
  certpin::testing::TempDir dir;
  fs::path data = fs::path(dir.path()) / "data";
  fs::path folder = fs::path(dir.path()) / "shoot";
  std::shared_ptr<projects::Store> library = projects::Store::inMemory();
  Orders orders;

  void SetUp() override {
    // The lambda reads the member on each call, so a test sees its own changes to library. The
    // null online tie is enough here, as these tests make no requests.
    orders.tie(Ties{.data = data.string(), .library = [this] { return library; }, .online = nullptr});
  }
  projects::Project album(const std::string& name) {
    auto [p, made] = library->Create(name, "Ana", folder.string(), "12x12");
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
    // function that returns a project.
    EXPECT_TRUE(made);
    return p;
  }
};

TEST_F(OrderFiles, AFolderGivesItsPassingFilesInNameOrder) {
  // Created out of name order and with mixed case, so that both the sorting and the extension test
  // have something to do.
  for (const char* name : {"b.JPG", "a.jpeg", "notes.txt", "c.TIFF", "d.pdf"}) writeFile(folder / name, "x");
  // A directory whose name passes the extension test; it must be missing from both lists.
  fs::create_directories(folder / "sub.jpg");
  // The blanks around the path check the trimming; the expected paths below are without them.
  auto photos = folderUploads("  " + folder.string() + "\t", isPhotoName);
  ASSERT_TRUE(photos) << photos.error().message();
  EXPECT_EQ(*photos, (std::vector<upload>{{(folder / "a.jpeg").string(), "a.jpeg"}, {(folder / "b.JPG").string(), "b.JPG"}}));
  auto prints = folderUploads(folder.string(), isPrintFileName);
  ASSERT_TRUE(prints);
  std::vector<std::string> names;
  for (const upload& u : *prints) names.push_back(u.name);
  EXPECT_EQ(names, (std::vector<std::string>{"a.jpeg", "b.JPG", "c.TIFF", "d.pdf"}));

  const fs::path notes = fs::path(dir.path()) / "notes";
  // This folder has one file of the wrong type and one directory, so it opens but yields nothing,
  // which is a different error from a folder that is gone.
  writeFile(notes / "notes.txt", "x");
  fs::create_directories(notes / "inner");
  struct Case {
    std::string folder;
    const char* error;
  };
  const Case refused[] = {
      {notes.string(), "This folder has no files to send."},
      {(fs::path(dir.path()) / "gone").string(), "This folder can't be opened. Choose it again."},
      {"   ", "This folder can't be opened. Choose it again."},
  };
  for (const Case& c : refused) {
    auto got = folderUploads(c.folder, isPrintFileName);
    ASSERT_FALSE(got) << c.folder;
    EXPECT_EQ(got.error().message(), c.error) << c.folder;
  }
}

TEST_F(OrderFiles, OnlyRegularFilesAreListedWithLinksFollowed) {
  writeFile(folder / "a.jpg", "x");
  writeFile(fs::path(dir.path()) / "elsewhere.jpg", "y");
  // The link's own name is listed although the file lies outside the folder.
  fs::create_symlink(fs::path(dir.path()) / "elsewhere.jpg", folder / "b.jpg");
  // Opening a pipe for reading waits for a writer, so the test would hang here if listing opened
  // files instead of calling stat.
  ASSERT_EQ(::mkfifo((folder / "pipe.jpg").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", folder / "zero.jpg");
  fs::create_symlink("/dev/urandom", folder / "random.png");
  // stat fails on a link to itself and on one whose target is missing; both are skipped without
  // failing the folder.
  fs::create_symlink(folder / "self.jpg", folder / "self.jpg");
  fs::create_symlink(folder / "gone.jpg", folder / "dangling.jpg");
  auto got = folderUploads(folder.string(), isPhotoName);
  ASSERT_TRUE(got) << got.error().message();
  std::vector<std::string> names;
  for (const upload& u : *got) names.push_back(u.name);
  EXPECT_EQ(names, (std::vector<std::string>{"a.jpg", "b.jpg"}));
}

TEST_F(OrderFiles, ADesignedAlbumSendsItsDesignThenEachPlacedPhotoOnce) {
  album::Album a;
  for (const char* path : {"/p/zero.jpg", "/p/one.jpg", "/p/two.jpg", "/p/three.jpg"}) {
    photo::Photo ph;
    ph.Path = path;
    a.photos.push_back(ph);
  }
  auto spreadOf = [](std::vector<int64_t> ids) {
    album::Spread sp;
    for (int64_t id : ids) {
      album::PhotoBox b;
      b.photoId = id;
      sp.boxes.push_back(b);
    }
    return sp;
  };
  // A photo in two boxes, numbers beyond the list, and spread order over photo order.
  a.spreads.push_back(spreadOf({2, 0, 2}));
  // With four photos, 9 and -1 are out of range and 0 was listed by the first spread, so this
  // spread adds just photo 3. The expected order is therefore 2, 0, 3.
  a.spreads.push_back(spreadOf({9, -1, 0, 3}));
  const projects::Project p = album("Wedding");
  writeFile(data / "albums" / (p.id + ".json"), album::WriteAlbum(a));

  auto files = orders.designedAlbumFiles(p);
  ASSERT_TRUE(files) << files.error().message();
  const std::string design = (data / "outgoing" / (p.id + ".tessavine")).string();
  EXPECT_EQ(*files, (std::vector<upload>{{design, "album.tessavine"},
                                         {"/p/two.jpg", "two.jpg"},
                                         {"/p/zero.jpg", "zero.jpg"},
                                         {"/p/three.jpg", "three.jpg"}}));
  struct stat st{};
  ASSERT_EQ(stat(design.c_str(), &st), 0);
  // The mask keeps the permission bits and drops the file type that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_EQ(stat((data / "outgoing").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::ifstream in(design);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text.find('\n'), std::string::npos) << "compact JSON";
  auto read = studio::readDesignFile(text);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->name, "Wedding");
  EXPECT_EQ(read->spreads.size(), 2u);

  const projects::Project never = album("Never saved");
  // Two different failures: the first album has no saved file at all, while this one has valid
  // JSON in which spreads is a number and not a list.
  const projects::Project broken = album("Broken");
  writeFile(data / "albums" / (broken.id + ".json"), "{\"spreads\": 7}");
  struct Case {
    projects::Project album;
    const char* error;
  };
  for (const Case& c : {Case{never, "Design this album before ordering a print."},
                        Case{broken, "This album's design couldn't be loaded."}}) {
    auto got = orders.designedAlbumFiles(c.album);
    ASSERT_FALSE(got) << c.album.name;
    EXPECT_EQ(got.error().message(), c.error);
  }
}

TEST_F(OrderFiles, TheLibraryAlbumFillsTheOrder) {
  writeFile(folder / "a.jpg", "x");
  projects::Project p = album("Wedding");
  ASSERT_TRUE(library->Update(p.id, [](projects::Project& r) { r.spreads = 14; }));
  struct Case {
    int64_t asked;
    int64_t want;
  };
  for (const Case& c : {Case{0, 14}, Case{9, 9}}) {
    // The typed name and folder differ from the album's on purpose: the photo is found only if the
    // album's folder replaces /elsewhere.
    order o{.kind = "design", .projectId = p.id, .name = "typed", .folder = "/elsewhere", .spreads = c.asked};
    auto got = orders.filesFor(o);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(o.name, "Wedding");
    EXPECT_EQ(o.client, "Ana");
    EXPECT_EQ(o.folder, folder.string());
    EXPECT_EQ(o.sizeName, "12x12");
    EXPECT_EQ(o.spreads, c.want);
    ASSERT_TRUE(got->album);
    EXPECT_EQ(got->album->id, p.id);
  }
  // A named variable is needed because filesFor takes the order by non-const reference.
  order gone{.kind = "design", .projectId = "0123456789abcdef"};
  EXPECT_EQ(orders.filesFor(gone).error().message(), "That album isn't in your library any more.");
  // The folder stays but is now empty, so folderUploads fails for want of files; the text expected
  // is the one filesFor puts in its place.
  fs::remove(folder / "a.jpg");
  order noPhotos{.kind = "design", .projectId = p.id};
  EXPECT_EQ(orders.filesFor(noPhotos).error().message(),
            "This album's photos aren't on this device. Choose their folder instead.");
}

// How far the heap the process holds rose above where it was while `work` ran, in bytes. The heap
// and not the resident memory: the address sanitizer's quarantine keeps freed buffers resident,
// and a resident high-water mark never comes down for a later measure.
template <class Work>
int64_t memoryGrowthWhile(Work&& work) {
  // The earlier peak is dropped before the baseline is read. Subtracting that baseline from the
  // new peak also counts memory that the work has already freed again.
  core::testing::forgetMostHeld();
  const long long before = core::testing::heldBytes();
  work();
  return core::testing::mostHeldBytes() - before;
}

TEST(OrderUpload, ALargeFileGoesUpWithoutBeingHeldInMemory) {
  certpin::testing::TempDir dir;
  auto chain = certpin::testing::MakeChain(dir.path());
  httplib::SSLServer server(chain.chainFile.c_str(), chain.keyFile.c_str());
  std::atomic<int64_t> received{0};
  std::string target;
  // The stand-in counts what arrives rather than keeping it, so that only the sender's memory is
  // measured.
  server.Put(".*", [&](const httplib::Request& r, httplib::Response& w, const httplib::ContentReader& read) {
    target = r.target;
    read([&](const char*, size_t n) {
      // Counted on the server's thread and read by the test's, hence the atomic; returning true
      // asks for the next piece.
      received += static_cast<int64_t>(n);
      return true;
    });
    w.status = 204;
  });
  // Bound before the thread starts, so the port is known here; the wait below then makes sure that
  // the server accepts connections before anything is sent.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  // 200 << 20 is 209,715,200 bytes, far above the 16 << 20 = 16,777,216 allowed at the end, so a
  // sender that held the whole file could not pass.
  constexpr int64_t kSize = int64_t{200} << 20;
  const std::string path = dir.path() + "/big.tif";
  {
    // Creates the file and closes it, so that truncate has something to extend; the added bytes
    // read as zeros.
    std::ofstream(path, std::ios::binary).put('\0');
    ASSERT_EQ(truncate(path.c_str(), kSize), 0);  // sparse: no disk and no memory of its own
  }
  certpin::HTTPTransport trust;
  trust.caFile = chain.rootFile;
  // The pin is taken from the root certificate of the chain made for this test, which is also the
  // one trusted through caFile.
  const std::string pin = certpin::spkiHash(chain.root.get());
  const std::string base = "https://127.0.0.1:" + std::to_string(port);
  Orders orders;
  orders.tie(Ties{.data = dir.path(),
                  .library = nullptr,
                  .online = [&] {
                    // Captures by reference: the address, the transport and the pin are locals
                    // declared above and outlive the call.
                    return online::Caller{
                        base, online::Client{certpin::TransportWithPins("127.0.0.1", &trust, {pin})},
                        online::Client{certpin::TransportWithPins("127.0.0.1", &trust, {pin}), online::kUploadLimit},
                        {}};
                  }});
  core::Status sent;
  // The space in the id checks the escaping along the way: it must arrive as %20 in the target
  // compared below.
  const int64_t grew = memoryGrowthWhile([&] { sent = orders.sendPhoto("d 1", path, "big.tif", "t"); });
  RecordProperty("memoryGrowthBytes", std::to_string(grew));
  server.stop();
  // Joined before the checks: after it the server thread can no longer write target, so reading it
  // is free of a race.
  serving.join();
  ASSERT_TRUE(sent) << sent.error().message();
  EXPECT_EQ(received.load(), kSize);
  EXPECT_EQ(target, "/v1/designs/d%201/photos/big.tif");
  EXPECT_LT(grew, int64_t{16} << 20) << "memory grew by " << grew << " bytes";
}

}  // namespace
}  // namespace orders

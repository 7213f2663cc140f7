/*
 * Checks how model files are found in the bundle or the models folder, fetched over HTTP, verified
 * and moved into place, and how old cache copies are tidied. The fixture gives every test a
 * temporary home and sets the bundle folder, model host and stall time, which are process-wide and
 * so are reset afterwards. Download tests start a local server whose mode makes it answer whole,
 * break off, stall or trickle. They then compare the error text, the reported byte counts and the
 * names left in the folder.
 */
#include "photo/models.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/ids.h"
#include "photo/onnx_testing.h"

namespace photo {
namespace {

namespace fs = std::filesystem;
using namespace onnxtest;

std::string digestOf(const std::string& bytes) { return core::hex(core::sha256(bytes)); }

// Sorted because directory iteration has no fixed order. With the error_code a missing folder
// gives an empty list instead of an exception, so a check for emptiness also holds when the folder
// was never made.
std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class Models : public ::testing::Test {
 protected:
  void SetUp() override {
    bundle_ = home_.dir + "/bundle";
    fs::create_directories(bundle_);
    setBundleFolder(bundle_);
    // With an empty host a fetch fails at once, so a test has to start its own server before it
    // can download; NoHostOrCancelled relies on this.
    setModelHost("");
    setDownloadStall(std::chrono::seconds(60));
  }
  void TearDown() override {
    setBundleFolder(std::nullopt);
    setModelHost("");
    setDownloadStall(std::chrono::seconds(60));
  }
  // Spelled out from the home folder instead of asking aiModelsFolder(), so the expectations pin
  // the location itself.
  std::string models() { return home_.dir + "/data/Tessavine/ai/models"; }
  tempHome home_;
  std::string bundle_;
};

TEST_F(Models, CarriedInTheBundle) {
  std::string lib = sourceShare() + "/" + ortLibraryModel.file;
  // The yunet rows go one byte either side of the table's size: a bundled file of the right length
  // counts even though it is all 'y', while the library is also judged by its content.
  struct Case {
    const aiModel* row;
    std::string content;  // "=lib" links the real library
    bool carried;
  } cases[] = {
      {&ortLibraryModel, "=lib", true},
      {&ortLibraryModel, "", false},
      {&ortLibraryModel, "not the library", false},  // any other native code is never taken
      {&yunetModel, std::string(size_t(yunetModel.size), 'y'), true},
      {&yunetModel, std::string(size_t(yunetModel.size + 1), 'y'), false},
      {&yunetModel, std::string(size_t(yunetModel.size - 1), 'y'), false},
  };
  for (const auto& c : cases) {
    std::string p = bundle_ + "/" + c.row->file;
    // The first case leaves a symlink to the real library under this name. Without the removal the
    // next write could go through the link into that library.
    fs::remove(p);
    if (c.content == "=lib") fs::create_symlink(lib, p);
    else writeFile(p, c.content);
    EXPECT_EQ(c.row->carriedIn(bundle_), c.carried) << c.row->file << " " << c.content.size();
    EXPECT_EQ(c.row->present(), c.carried);
    auto path = c.row->path();
    ASSERT_TRUE(path);
    // When the bundle copy does not count, path() still succeeds and names the place in the models
    // folder, though no file is there yet.
    EXPECT_EQ(*path, (c.carried ? bundle_ : models()) + "/" + c.row->file);
  }
  // The test never makes this folder itself, so the calls above must have done it. The mask drops
  // the file type bits and leaves the permissions.
  struct stat st;
  ASSERT_EQ(stat(models().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(Models, KeptInTheModelsFolder) {
  std::string bytes = "a small model";
  aiModel row{"small.onnx", int64_t(bytes.size()), digestOf(bytes)};
  EXPECT_FALSE(row.present());
  writeFile(*aiModelsFolder() + "/small.onnx", bytes);
  EXPECT_TRUE(row.present());
  // Native code in the models folder counts only with the table's digest.
  aiModel lib{"libfake.so", int64_t(bytes.size()), digestOf("something else")};
  writeFile(*aiModelsFolder() + "/libfake.so", bytes);
  EXPECT_FALSE(lib.present());
  // Only the digest in the row changes, not the file, so the earlier refusal must not be
  // remembered.
  lib.sha256 = digestOf(bytes);
  EXPECT_TRUE(lib.present());
}

// A model host on 127.0.0.1 serving one file, with switches for the ways an answer goes wrong.
struct host {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::string body;
  // Atomic because the handler counts on a server thread while the test reads the number.
  std::atomic<int> requests{0};
  std::vector<std::string> ranges;
  std::mutex mu;
  std::condition_variable cv;
  bool released = false;
  // Read by the server threads without a lock, so a test must set it before it starts a fetch and
  // not during one.
  enum { whole, breakOff, stallHalfway, trickle } mode = whole;

  explicit host(std::string b) : body(std::move(b)) {
    server.Get(R"(/ai/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      // The count starts at 1, so n is 1 for the first request; breakOff uses it to cut only that
      // one.
      int n = ++requests;
      {
        std::lock_guard l(mu);
        ranges.push_back(req.get_header_value("Range"));
      }
      if (req.matches[1] != "tiny.onnx") {
        res.status = 404;
        res.set_content("404 page not found\n", "text/plain");
        return;
      }
      // The whole body is handed over even for a resumed request: httplib itself cuts it down to
      // the range the client asked for.
      if (mode == whole || (mode == breakOff && n > 1)) {
        res.set_content(body, "application/octet-stream");
        return;
      }
      // The full length is announced up front, so a body that ends early is seen by the client as
      // broken off and not as complete.
      res.set_content_provider(body.size(), "application/octet-stream",
                               [this](size_t offset, size_t, httplib::DataSink& sink) {
                                 size_t half = body.size() / 2;
                                 if (mode == trickle) {
                                   for (size_t at = offset; at < body.size(); at += 1000) {
                                     std::this_thread::sleep_for(std::chrono::milliseconds(60));
                                     sink.write(body.data() + at, std::min<size_t>(1000, body.size() - at));
                                   }
                                   return true;
                                 }
                                 sink.write(body.data(), half);
                                 if (mode == stallHalfway) {
                                   std::unique_lock l(mu);
                                   // Waits until the destructor sets released, or 10 seconds at
                                   // most. That is far longer than the 500 ms stall time of the
                                   // test, so the client's timer fires first.
                                   cv.wait_for(l, std::chrono::seconds(10), [this] { return released; });
                                 }
                                 return false;  // the connection breaks off
                               });
    });
    // A host that has moved its files points to the new place.
    server.Get(R"(/old/ai/(.+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_redirect("/ai/" + std::string(req.matches[1]), 302);
    });
    // Binding happens on the constructing thread, so the port is known before the server thread
    // starts and base() is right once the constructor returns.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A stalled handler is released first, otherwise the join could wait out its 10 seconds. The
  // thread must be joined before the members it uses are destroyed.
  ~host() {
    {
      std::lock_guard l(mu);
      released = true;
    }
    cv.notify_all();
    server.stop();
    thread.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }
};

// A file of n bytes without writing them (sparse), for the large rows of the table.
void sized(const std::string& path, int64_t n) {
  // resize_file needs an existing file, so an empty one is written first.
  writeFile(path, "");
  fs::resize_file(path, uintmax_t(n));
}

// A fixed pattern, so digests are the same in each run. The i / 7 term breaks the 256-byte repeat
// that i * 131 alone would have; for example s[7] is (917 + 1) & 0xff = 150.
std::string payload(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 131 + i / 7) & 0xff);
  return s;
}

TEST_F(Models, DownloadIsCheckedAndMovedIntoPlace) {
  host h(payload(200000));
  // The trailing slash must not end up doubled, since the server's pattern would not match
  // "//ai/tiny.onnx". Other tests pass the host without it.
  setModelHost(h.base() + "/");
  aiModel row{"tiny.onnx", int64_t(h.body.size()), digestOf(h.body)};
  int64_t total = 0;
  int calls = 0;
  // The callback receives the bytes added since the last call, not a running total, hence the sum.
  auto st = row.fetch({}, [&](int64_t n) {
    total += n;
    ++calls;
  });
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(total, row.size);
  EXPECT_EQ(readFile(models() + "/tiny.onnx"), h.body);
  // The finished name is the only one left, so no partial file stays beside it.
  EXPECT_EQ(filesIn(models()), std::vector<std::string>{"tiny.onnx"});
  struct stat info;
  ASSERT_EQ(stat((models() + "/tiny.onnx").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Present now: the whole size is reported once and nothing is asked of the host.
  std::vector<int64_t> reported;
  ASSERT_TRUE(row.fetch({}, [&](int64_t n) { reported.push_back(n); }));
  EXPECT_EQ(reported, std::vector<int64_t>{row.size});
  EXPECT_EQ(h.requests.load(), 1);
}

TEST_F(Models, DownloadFollowsTheHostsRedirect) {
  host h(payload(1000));
  // The host may carry a path: /old/ai/tiny.onnx is answered with a redirect to /ai/tiny.onnx.
  setModelHost(h.base() + "/old");
  aiModel row{"tiny.onnx", int64_t(h.body.size()), digestOf(h.body)};
  auto st = row.fetch({}, {});
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(readFile(models() + "/tiny.onnx"), h.body);
}

TEST_F(Models, BrokenOffDownloadResumes) {
  host h(payload(300000));
  h.mode = host::breakOff;
  setModelHost(h.base());
  aiModel row{"tiny.onnx", int64_t(h.body.size()), digestOf(h.body)};
  int64_t total = 0;
  auto st = row.fetch({}, [&](int64_t n) { total += n; });
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(readFile(models() + "/tiny.onnx"), h.body);
  // The first answer brings 150000 of the 300000 bytes and the second the rest. The sum shows that
  // the first half is not reported twice.
  EXPECT_EQ(total, row.size);
  ASSERT_EQ(h.requests.load(), 2);
  // An absent Range header reads as an empty string, so the first request asked for the whole
  // file.
  EXPECT_EQ(h.ranges[0], "");
  EXPECT_EQ(h.ranges[1], "bytes=150000-");
  EXPECT_EQ(filesIn(models()), std::vector<std::string>{"tiny.onnx"});
}

TEST_F(Models, FailedDownloadsLeaveNothing) {
  host h(payload(50000));
  setModelHost(h.base());
  // The first row has the right size and a wrong digest, so the failure comes from the digest
  // check; its message quotes the first 12 hex digits of what really arrived. The second asks for
  // a name the server answers with 404.
  struct Case {
    aiModel row;
    std::string error;
  } cases[] = {
      {{"tiny.onnx", 50000, digestOf("something else")},
       "tiny.onnx arrived damaged (its fingerprint is " + digestOf(h.body).substr(0, 12) + ")"},
      {{"absent.onnx", 10, digestOf("x")}, "fetching absent.onnx: 404 Not Found"},
  };
  for (const auto& c : cases) {
    auto st = c.row.fetch({}, {});
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().message(), c.error);
    EXPECT_TRUE(filesIn(models()).empty());
  }
  // A wrong download does not replace a file that was there.
  writeFile(models() + "/tiny.onnx", "old");
  // download() is called directly with the path of the existing file, to show that the target is
  // replaced only after the check has passed.
  EXPECT_FALSE(cases[0].row.download({}, models() + "/tiny.onnx", {}));
  EXPECT_EQ(readFile(models() + "/tiny.onnx"), "old");
  EXPECT_EQ(filesIn(models()), std::vector<std::string>{"tiny.onnx"});
}

TEST_F(Models, StallTimerEndsASilentDownloadOnly) {
  host h(payload(12000));
  setModelHost(h.base());
  setDownloadStall(std::chrono::milliseconds(500));
  aiModel row{"tiny.onnx", 12000, digestOf(h.body)};
  // Pieces every 60 ms for about 720 ms in all: longer than the stall time, never silent that long.
  h.mode = host::trickle;
  auto st = row.fetch({}, {});
  ASSERT_TRUE(st) << st.error().message();
  // A present file would be answered without asking the host, so it has to go before the stalled
  // case can be tried.
  fs::remove(models() + "/tiny.onnx");
  h.mode = host::stallHalfway;
  auto stalled = row.fetch({}, {});
  ASSERT_FALSE(stalled);
  EXPECT_EQ(stalled.error().message(), "fetching tiny.onnx: nothing arrived for 500 ms");
  EXPECT_TRUE(filesIn(models()).empty());
}

TEST_F(Models, NoHostOrCancelled) {
  aiModel row{"tiny.onnx", 10, digestOf("x")};
  auto none = row.fetch({}, {});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "fetching tiny.onnx: no model host is set");
  host h(payload(1000));
  setModelHost(h.base());
  std::stop_source stop;
  // The stop is requested before the fetch begins, so the result does not depend on timing. The
  // message comes back without the "fetching" prefix.
  stop.request_stop();
  auto cancelled = row.fetch(stop.get_token(), {});
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().message(), "context canceled");
  EXPECT_TRUE(filesIn(models()).empty());
}

TEST_F(Models, KeepReportsABrokenBody) {
  aiModel row{"kept.onnx", 4, digestOf("abcd")};
  std::string dest = *aiModelsFolder() + "/kept.onnx";
  int reads = 0;
  // The reader puts bytes into the buffer and returns how many, or a failure. Here one byte
  // arrives before the failure, so a started file has to be cleaned up.
  auto st = row.keep(
      [&](char* buf, size_t) -> core::Result<size_t> {
        if (reads++ == 0) {
          buf[0] = 'a';
          return 1;
        }
        return core::fail("unexpected EOF");
      },
      dest, {});
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "fetching kept.onnx: unexpected EOF");
  EXPECT_TRUE(filesIn(models()).empty());
  std::string body = "abcd";
  size_t at = 0;
  ASSERT_TRUE(row.keep(
      [&](char* buf, size_t cap) -> core::Result<size_t> {
        // After the four bytes are handed out, min gives 0, which marks the end of the body. The
        // same destination works again after the failed attempt.
        size_t n = std::min(cap, body.size() - at);
        std::memcpy(buf, body.data() + at, n);
        at += n;
        return n;
      },
      dest, {}));
  EXPECT_EQ(readFile(dest), "abcd");
}

TEST_F(Models, OldCacheCopiesAreTidied) {
  std::string old = home_.dir + "/cache/Tessavine/ai/models";
  fs::create_directories(old);
  sized(old + "/" + sfaceModel.file, sfaceModel.size);            // moved
  sized(old + "/" + landmarksModel.file, landmarksModel.size - 1);  // wrong size
  sized(old + "/" + blendshapesModel.file, blendshapesModel.size);  // carried
  sized(bundle_ + "/" + blendshapesModel.file, blendshapesModel.size);
  sized(old + "/" + ortLibraryModel.file, ortLibraryModel.size);  // not the library
  tidyCaches();
  // Copies that fail their check stay where they were. The names are listed in sorted order
  // because filesIn sorts them.
  EXPECT_EQ(filesIn(old), (std::vector<std::string>{landmarksModel.file, ortLibraryModel.file}));
  EXPECT_EQ(filesIn(models()), std::vector<std::string>{sfaceModel.file});
  EXPECT_TRUE(sfaceModel.present());
}

}  // namespace
}  // namespace photo

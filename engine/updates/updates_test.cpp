/*
 * Tests the release code against real files, a fake service on the loopback address and tarballs
 * built in memory, from comparing versions to the unpacked install tree. The two fixtures each
 * give a test its own temporary folder; one adds a signed release and a server whose answer can be
 * bent, the other builds an archive and unpacks it at once. The release key and the file calls are
 * shared by the whole process, so a test that swaps them has to put them back before it ends. Most
 * failures are checked by their exact message, which makes the wording part of the contract.
 */
#include "updates/updates.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "accounts/testing.h"
#include "certpin/testcert.h"
#include "updates/release_testing.h"

namespace updates {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::readAll;
using testing::writeAll;

// Parts compare as numbers: 21 beats 3 in "0.5.21", where a comparison of text would put "3"
// first. A missing third part counts as 0, so "v1.2" and "1.2.0" are equal and neither is newer.
// One part, four parts, an empty part, a sign or a suffix such as "-beta" makes a side unreadable,
// and that gives false on whichever side it stands.
TEST(Newer, ComparesDottedVersions) {
  struct {
    const char *a, *b;
    bool newer;
  } cases[] = {
      {"0.5.21", "0.5.3", true},   {"0.5.3", "0.5.21", false}, {"v1.2", "1.2.0", false}, {"1.2.0", "v1.2", false},
      {"1.2.1", " v1.2 ", true},   {"1", "0.9", false},        {"0.9", "1", false},      {"0.6.0-beta", "0.5.0", false},
      {"1.0.0.1", "1.0.0", false}, {"1..2", "0.1", false},     {"-1.0", "0.0", false},   {"2.0", "1.99.99", true},
      {"0.5.21", "", false},       {"10.0.0", "9.9.9", true},
  };
  for (const auto& c : cases) EXPECT_EQ(Newer(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

TEST(VerifyRelease, HoldsOnlyForTheSignedPlatformVersionAndDigest) {
  testing::signer keys;
  Release good = keys.release("0.5.22", "bytes");
  EXPECT_TRUE(VerifyRelease("linux", good));

  // White space around the signature is dropped before it is decoded, so a trailing newline does
  // no harm.
  Release spaced = good;
  spaced.signature = "  " + good.signature + "\n";
  EXPECT_TRUE(VerifyRelease("linux", spaced));

  // Each row spoils one thing and leaves the rest valid. An Ed25519 signature is 64 bytes, or 128
  // hexadecimal digits, so cutting it to 126 leaves 63 bytes. The last row keeps the release as it
  // is and asks about another platform, which shows that the platform is part of the signed
  // message.
  struct {
    const char* what;
    std::function<void(Release&)> change;
    std::string platform = "linux";
  } refused[] = {
      {"empty signature", [](Release& r) { r.signature.clear(); }},
      {"short signature", [](Release& r) { r.signature.resize(126); }},
      {"not hexadecimal", [](Release& r) { r.signature[0] = 'z'; }},
      {"another version", [](Release& r) { r.version = "0.5.23"; }},
      {"another digest", [](Release& r) { r.sha256[0] = r.sha256[0] == 'a' ? 'b' : 'a'; }},
      {"another platform", [](Release&) {}, "mac"},
  };
  for (const auto& c : refused) {
    // A fresh copy for each row keeps one row's damage out of the next.
    Release r = good;
    c.change(r);
    auto checked = VerifyRelease(c.platform, r);
    ASSERT_FALSE(checked) << c.what;
    EXPECT_TRUE(checked.error().same(ErrNotSigned)) << c.what;
  }
}

// "abcd" decodes to 2 bytes where an Ed25519 public key has 32. The key stays set for later
// checks, so the signer's own is put back, and the same release then holds again.
TEST(VerifyRelease, AKeyOfAnotherLengthRefusesEverySignature) {
  testing::signer keys;
  Release r = keys.release("1.0.0", "x");
  testing::useReleaseKey("abcd");
  EXPECT_FALSE(VerifyRelease("linux", r));
  testing::useReleaseKey(keys.publicHex);
  EXPECT_TRUE(VerifyRelease("linux", r));
}

// The release archive served by the fake online service, with what each request asked for.
struct Downloads : ::testing::Test {
  accounts::testing::FakeService service;
  certpin::testing::TempDir dir;
  testing::signer keys;
  // Members are initialised in the order they are declared: release needs keys and bytes, and dest
  // needs dir, so they must stay below them. The body is 700 * 1024 + 7 = 716807 bytes, the total
  // that the cut-short case quotes in its message.
  std::string bytes = std::string(700 * 1024, 'a') + "the end";
  Release release = keys.release("0.6.0", bytes);
  std::string dest = dir.path() + "/Tessavine-linux-0.6.0.tar.gz";
  bool honourRange = true;
  int cutAt = -1;  // the body ends after this many bytes
  std::mutex mu;
  // Filled under mu while a run is going on; the tests read it without the lock, only after Run
  // has returned.
  std::vector<std::pair<int64_t, int64_t>> progress;

  void SetUp() override {
    // The handler reads bytes, honourRange and cutAt at each request, so a test may change them
    // after SetUp and still affect the next answer.
    service.answer([this](const httplib::Request& r, httplib::Response& w) {
      // The server library answers a range itself (206 and the rest); a server that ignores
      // ranges is one that never saw it.
      if (!honourRange) const_cast<httplib::Request&>(r).ranges.clear();
      std::string body = bytes;
      // The shortened body is sent as a complete answer with its own length, so only a comparison
      // with the release's size can show that bytes are missing.
      if (cutAt >= 0) body.resize(static_cast<size_t>(cutAt));
      w.set_content(body, "application/octet-stream");
    });
  }
  online::Client client() {
    certpin::HTTPTransport trust = service.trust();
    online::Client c{certpin::TransportWithPins("127.0.0.1", &trust, {service.pin()}), 0ms};
    // A long stall limit, so that a slow test machine isn't taken for a service that can't be
    // reached.
    c.stall = 60s;
    c.http1 = true;
    return c;
  }
  Download job() {
    Download d;
    d.source = service.base() + "/v1/app/download/linux";
    d.token = "t-1";
    d.destination = dest;
    d.release = release;
    d.platform = "linux";
    // The callback holds this fixture's address, so the job must not outlive the test.
    d.progress = [this](int64_t done, int64_t total) {
      std::lock_guard lock(mu);
      progress.emplace_back(done, total);
    };
    return d;
  }
};

TEST_F(Downloads, FetchesChecksAndPutsTheArchiveInPlace) {
  ASSERT_TRUE(job().Run({}, client()));
  EXPECT_EQ(readAll(dest), bytes);
  EXPECT_FALSE(fs::exists(dest + ".part"));
  auto seen = service.last();
  EXPECT_EQ(seen.header("Authorization"), "Bearer t-1");
  EXPECT_FALSE(seen.has("Range"));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), std::make_pair(release.size, release.size));
  EXPECT_EQ(sizeOf(dest + ".part"), -1);
}

// With a good archive already at the destination, Run succeeds from the file alone, without asking
// the service.
TEST_F(Downloads, ACompleteVerifiedArchiveNeedsNoRequest) {
  writeAll(dest, bytes);
  ASSERT_TRUE(job().Run({}, client()));
  EXPECT_EQ(service.count(), 0);
}

// A complete archive that can't be read just now (the disk, or the process out of handles) is
// neither fetched over nor taken as changed: the run, or the re-check, fails with the cause and
// the file stays for the next try.
TEST_F(Downloads, ACompleteArchiveThatCantBeReadNowStaysAndNothingIsFetched) {
  struct row {
    const char* what;
    testing::FileCalls calls;
    std::string cause;
  };
  // Each row replaces one call and leaves the others empty, which means the system's own. The
  // fakes set errno before returning -1 because the expected message is made from it.
  const std::vector<row> rows = {
      {"out of file handles", {.open = [](const char*) { errno = EMFILE; return -1; }}, "open " + dest + ": too many open files"},
      {"the disk fails", {.read = [](int, void*, size_t) -> ssize_t { errno = EIO; return -1; }},
       "read " + dest + ": input/output error"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    writeAll(dest, bytes);
    testing::useFileCalls(r.calls);
    auto ran = job().Run({}, client());
    auto checked = CheckFile(dest, "linux", release);
    // Put back before the first assertion: a failing ASSERT leaves the test at once, and the fakes
    // would then stay in place for the tests after it.
    testing::useFileCalls({});
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error().message(), r.cause);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().message(), r.cause);
    EXPECT_FALSE(refusedForWhatItHolds(checked.error()));
    EXPECT_EQ(service.count(), 0);
    EXPECT_EQ(readAll(dest), bytes);
    EXPECT_FALSE(fs::exists(dest + ".part"));
  }
}

TEST_F(Downloads, APartialFileIsResumedWithARange) {
  writeAll(dest + ".part", bytes.substr(0, 1000));
  ASSERT_TRUE(job().Run({}, client()));
  EXPECT_EQ(service.last().header("Range"), "bytes=1000-");
  EXPECT_EQ(readAll(dest), bytes);
  // Progress counts the bytes already on disk, so the first report is above 1000 instead of
  // starting from the first new piece.
  EXPECT_GT(progress.front().first, 1000);
}

// A part of 716812 bytes can't be the beginning of a 716807-byte release, so nothing of it is kept
// and the request asks for the whole file.
TEST_F(Downloads, APartialFileLongerThanTheReleaseStartsOverWithoutARange) {
  writeAll(dest + ".part", bytes + "extra");
  ASSERT_TRUE(job().Run({}, client()));
  EXPECT_FALSE(service.last().has("Range"));
  EXPECT_EQ(readAll(dest), bytes);
}

// The request does carry the range, but the answer is the whole body. Appending it to the part
// would give 5000 + 716807 = 721807 bytes, so the part has to be emptied first.
TEST_F(Downloads, AServerIgnoringTheRangeMakesThePartStartOverFromZero) {
  honourRange = false;
  writeAll(dest + ".part", bytes.substr(0, 5000));
  ASSERT_TRUE(job().Run({}, client()));
  EXPECT_EQ(service.last().header("Range"), "bytes=5000-");
  EXPECT_EQ(readAll(dest), bytes);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().first, release.size) << "the count restarts at 0";
}

TEST_F(Downloads, RefusalsAndTheirFiles) {
  struct {
    const char* what;
    std::function<void(Downloads&, Download&)> setUp;
    std::string message;
    // Only the cut-short case keeps its part, since those 1000 bytes can still be resumed; the
    // other cases must leave nothing behind.
    bool partStays;
  } cases[] = {
      {"206 to a request without a range",
       [](Downloads& t, Download&) {
         t.service.answer([&t](const httplib::Request&, httplib::Response& w) {
           w.status = 206;
           w.set_content(t.bytes, "application/octet-stream");
         });
       },
       "the online service answered 206 Partial Content for the new version", false},
      {"not found",
       [](Downloads& t, Download&) { t.service.answer(404, "{}"); },
       "the online service answered 404 Not Found for the new version", false},
      {"cut short",
       [](Downloads& t, Download&) { t.cutAt = 1000; },
       "the new version stopped at 1000 of 716807 bytes", true},
      {"upper-case digest",
       [](Downloads&, Download& d) {
         // The digest is compared as text with a lower-case fingerprint, so upper case counts as a
         // mismatch. The altered text would break the signature too; getting kDamaged shows that
         // the digest is checked first.
         for (char& c : d.release.sha256) c = static_cast<char>(std::toupper(c));
       },
       kDamaged, false},
      {"no signature", [](Downloads&, Download& d) { d.release.signature.clear(); }, ErrNotSigned.message(), false},
      {"no service",
       [](Downloads&, Download& d) { d.source = "https://127.0.0.1:1/v1/app/download/linux"; },
       ErrCantReach.message(), false},
  };
  for (auto& c : cases) {
    // The part left by the cut-short case would turn the next request into a resume.
    fs::remove(dest + ".part");
    // Installs the usual handler again, since some cases replace it. It has to come before the
    // case's own setUp, which would otherwise be overwritten.
    SetUp();
    cutAt = -1;
    Download d = job();
    c.setUp(*this, d);
    auto run = d.Run({}, client());
    ASSERT_FALSE(run) << c.what;
    EXPECT_EQ(run.error().message(), c.message) << c.what;
    EXPECT_EQ(fs::exists(dest + ".part"), c.partStays) << c.what;
    EXPECT_FALSE(fs::exists(dest)) << c.what;
  }
}

TEST_F(Downloads, ABodyThatRunsPastTheReleaseStopsThereAndIsThrownAway) {
  // The server may still be writing when the run has given up: what it uses is its own.
  auto sent = std::make_shared<std::atomic<size_t>>(0);
  service.answer([sent, piece = bytes](const httplib::Request&, httplib::Response& w) {
    // A chunked answer announces no length, so the client can only notice the excess by counting.
    // The first piece is exactly the release, and the second is already too much.
    w.set_chunked_content_provider("application/octet-stream", [sent, piece](size_t offset, httplib::DataSink& sink) {
      // An end at 64 MiB, so that the server stops even if a client keeps reading.
      if (offset >= size_t{64} << 20) {
        sink.done();
        return true;
      }
      *sent += piece.size();
      return sink.write(piece.data(), piece.size());
    });
  });
  auto run = job().Run({}, client());
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().message(), kDamaged);
  EXPECT_FALSE(fs::exists(dest + ".part"));
  EXPECT_FALSE(fs::exists(dest));
  // The count includes what sits in socket buffers and a piece whose write failed, so the limit of
  // 16 MiB leaves room well above one release.
  EXPECT_LT(sent->load(), size_t{16} << 20) << "the rest was never read";
  int64_t most = 0;
  for (const auto& step : progress) most = std::max(most, step.first);
  EXPECT_LE(most, release.size);
}

TEST_F(Downloads, CheckFileFindsAChangedArchive) {
  writeAll(dest, bytes);
  EXPECT_TRUE(CheckFile(dest, "linux", release));
  // The same length as before, so only the digest can tell the difference.
  writeAll(dest, std::string(bytes.size(), 'b'));
  auto changed = CheckFile(dest, "linux", release);
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().message(), kChangedFile);
  EXPECT_TRUE(refusedForWhatItHolds(changed.error()));
  EXPECT_TRUE(fs::exists(dest)) << "the caller deletes it";
  fs::remove(dest);
  // A missing file counts as changed, unlike one that is there but can't be opened, which reports
  // its cause.
  EXPECT_EQ(CheckFile(dest, "linux", release).error().message(), kChangedFile);
}

using testing::entry;

struct Unpacking : ::testing::Test {
  certpin::testing::TempDir dir;
  std::string archive = dir.path() + "/Tessavine-linux-0.6.0.tar.gz";
  std::string dest = dir.path() + "/unpacked";

  // Rewrites the archive at each call, and UnpackApp empties dest, so one test can unpack many
  // archives in turn.
  core::Result<std::string> unpack(const std::vector<entry>& entries) {
    writeAll(archive, testing::tarball(entries));
    return UnpackApp(archive, dest);
  }
};

// The link libx.so comes before the file it points to, so a target that doesn't exist yet is
// accepted. The folders bin, lib and share have no entries of their own and are made for the files
// in them. Modes gain the owner's write bit: 0555 becomes 0755 and 0444 becomes 0644.
TEST_F(Unpacking, GivesTheTopFolderHoldingTheProgramWithItsModes) {
  fs::create_directories(dest + "/old");
  auto app = unpack({
      {"Tessavine-0.6.0/", entry::folder, "", 0755},
      {"Tessavine-0.6.0/bin/tessavine", entry::file, "#!/bin/sh\n", 0555},
      {"Tessavine-0.6.0/share/tessavine/self-contained", entry::file, "", 0444},
      {"Tessavine-0.6.0/lib/libx.so", entry::link, "libx.so.1"},
      {"Tessavine-0.6.0/lib/libx.so.1", entry::file, "elf", 0755},
      {"Tessavine-0.6.0/bin/libx", entry::link, "../lib/libx.so"},
      {"__MACOSX/Tessavine-0.6.0/._tessavine", entry::file, "fork"},
      {"Tessavine-0.6.0/._Icon", entry::file, "fork"},
  });
  ASSERT_TRUE(app) << app.error().message();
  EXPECT_EQ(*app, dest + "/Tessavine-0.6.0");
  EXPECT_FALSE(fs::exists(dest + "/old")) << "the folder is emptied first";
  struct stat st {};
  ASSERT_EQ(::stat((*app + "/bin/tessavine").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u) << "the entry's bits and the owner's write";
  ASSERT_EQ(::stat((*app + "/share/tessavine/self-contained").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(fs::read_symlink(*app + "/lib/libx.so"), "libx.so.1");
  EXPECT_EQ(readAll(*app + "/bin/libx"), "elf") << "a link to a link";
  EXPECT_FALSE(fs::exists(dest + "/__MACOSX"));
  EXPECT_FALSE(fs::exists(*app + "/._Icon"));
}

TEST_F(Unpacking, StopsAtAnythingThatLeavesTheFolder) {
  const std::string app = "T/bin/tessavine";
  struct {
    std::vector<entry> entries;
    // The entry at which unpacking stops. "T/home" is refused as a link, before the file below it
    // is reached. "T/bin" pointing to "." stays inside and passes, so the refusal falls on the
    // file written through it. In the last two rows neither link is harmful alone; whichever comes
    // second completes the way out and is named.
    std::string named;
  } cases[] = {
      {{{"../x", entry::file, "x"}}, "../x"},
      {{{"T/bin/../../../x", entry::file, "x"}}, "T/bin/../../../x"},
      {{{"/etc/x", entry::file, "x"}}, "/etc/x"},
      {{{"T/home", entry::link, "/home"}, {"T/home/evil", entry::file, "x"}}, "T/home"},
      {{{"T/up", entry::link, "../../elsewhere"}}, "T/up"},
      {{{"T/bin", entry::link, "."}, {"T/bin/tessavine", entry::file, "x"}}, "T/bin/tessavine"},
      {{{"T/a", entry::link, "b"}, {"T/a", entry::file, "through"}}, "T/a"},
      {{{app, entry::file, "x"}, {"T/hard", entry::hardlink, app}}, "T/hard"},
      {{{"T/pipe", entry::fifo}}, "T/pipe"},
      // Inside by their text, but "up" leads to T, and from there "../.." leaves.
      {{{"T/deep/a/b/up", entry::link, "../../.."}, {"T/far", entry::link, "deep/a/b/up/../.."}}, "T/far"},
      {{{"T/far", entry::link, "deep/a/b/up/../.."}, {"T/deep/a/b/up", entry::link, "../../.."}}, "T/deep/a/b/up"},
  };
  for (const auto& c : cases) {
    auto got = unpack(c.entries);
    ASSERT_FALSE(got) << c.named;
    EXPECT_EQ(got.error().message(), "the new version holds a file outside its folder (" + c.named + ")");
  }
  // From dest, "../x" would land beside it in the temporary folder, and so would "../../elsewhere"
  // seen from T; these are the places to look for an escaped file.
  EXPECT_FALSE(fs::exists(dir.path() + "/x"));
  EXPECT_FALSE(fs::exists(dir.path() + "/elsewhere"));
}

TEST_F(Unpacking, AnArchiveWithoutTheProgramOrNotAnArchiveAtAll) {
  auto none = unpack({{"readme.txt", entry::file, "hello"}});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "the new version " + archive + " has no app in it");
  // A missing program is noticed only after unpacking, and the files already written stay in the
  // destination.
  EXPECT_EQ(readAll(dest + "/readme.txt"), "hello");

  writeAll(archive, "this is no tarball at all, just some words");
  auto broken = UnpackApp(archive, dest);
  ASSERT_FALSE(broken);
  // Only the beginning is compared, because the underlying cause follows it.
  EXPECT_TRUE(broken.error().message().starts_with("the new version " + archive + " can't be opened: "))
      << broken.error().message();
}

}  // namespace
}  // namespace updates

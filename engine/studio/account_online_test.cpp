// The account routes that reach the online service: the house settings, the profile picture
// and the online account client behind the sign-in routes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "accounts/client.h"
#include "accounts/testing.h"
#include "atomicfile/atomicfile.h"
#include "picture/encode.h"
#include "studio/account_testing.h"

namespace studio {
namespace {

namespace fs = std::filesystem;
namespace json = core::json;

// A file made by the real encoder, so the route's JPEG check meets a complete picture and not just
// a plausible header.
std::string smallJPEG() {
  picture::RGBA p(picture::rect(8, 8));
  return *picture::encodeJPEG(p);
}
std::string smallPNG() {
  picture::RGBA p(picture::rect(8, 8));
  return *picture::encodePNG(p);
}

// Every request to the online service ends at service_, while the sign-in routes still talk to
// fake_ from the base fixture until a test replaces it.
class AccountOnline : public testing::AccountRoutes {
 protected:
  void SetUp() override {
    // The base puts in the fake keychain and account service first; only then are the online
    // address and both clients aimed at service_, each pinning its certificate for 127.0.0.1.
    AccountRoutes::SetUp();
    s_->online = service_.base();
    certpin::HTTPTransport trust = service_.trust();
    s_->ordinaryClient = online::Client{certpin::TransportWithPins("127.0.0.1", &trust, {service_.pin()})};
    s_->uploadClient = online::Client{certpin::TransportWithPins("127.0.0.1", &trust, {service_.pin()}),
                                      online::kUploadLimit};
  }
  // Writes the sign-in straight into the app state, so no login call shows up in the notes of
  // either fake. The data owner is set to the same id, so the data folder already belongs to the
  // account. A failed ASSERT leaves only this helper, not the calling test.
  void signIn(const std::string& id, const std::string& token, int64_t picture = 0) {
    ASSERT_TRUE(s_->changeAppState([&](appState& st) {
      st.token = token;
      st.account = accounts::Public{.id = id, .verified = true, .picture = picture};
      st.dataOwner = id;
    }));
  }
  static std::string read(const std::string& path) { return atomicfile::ReadWhole(path).value_or(""); }

  accounts::testing::FakeService service_;
};

TEST_F(AccountOnline, TheHouseComesFromTheServiceAndFailuresAre502) {
  // Nobody is signed in yet, so the route answers 401 itself.
  ASSERT_EQ(call("GET", "/api/house").status, 401);
  signIn("a1", "t-1");
  // The "extra" field must not come back: the exact body compared below holds only the settings
  // and "at".
  service_.answer(200, R"({"settings":{"usualSpacing":3,"usualRules":["a"]},"at":17,"extra":1})");
  auto r = call("GET", "/api/house");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.body, "{\"settings\":{\"usualSpacing\":3,\"usualRules\":[\"a\"]},\"at\":17}\n");
  EXPECT_EQ(service_.last().method, "GET");
  EXPECT_EQ(service_.last().path, "/v1/house");
  EXPECT_EQ(service_.last().header("Authorization"), "Bearer t-1");

  // The upper-case "AT" is still read as "at", and the service receives the settings first
  // whatever order the caller used.
  r = call("PUT", "/api/house", R"({"AT":20,"settings":{"usualCorner":1}})");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(service_.last().method, "PUT");
  EXPECT_EQ(service_.last().body, R"({"settings":{"usualCorner":1},"at":20})");

  // The service's 500 becomes a 502 of the route, but the service's own words are kept. The PUT
  // below meets the same prepared answer.
  service_.answer(500, R"({"error":"The house is closed."})");
  r = call("GET", "/api/house");
  EXPECT_EQ(r.status, 502);
  EXPECT_EQ(body(r)["error"], "The house is closed.");
  r = call("PUT", "/api/house", R"({"at":21})");
  EXPECT_EQ(r.status, 502);

  // The connection fails on this port, so there is no reply to quote and the route gives its own
  // wording.
  s_->online = "https://127.0.0.1:1";
  r = call("GET", "/api/house");
  EXPECT_EQ(r.status, 502);
  EXPECT_EQ(body(r)["error"], "No internet connection.");
}

TEST_F(AccountOnline, APictureIsCheckedKeptServedAndSentOnline) {
  // Without a sign-in, reading a picture is a plain 404, while storing one asks for a login.
  EXPECT_EQ(call("GET", "/api/account/picture").status, 404);
  auto r = call("POST", "/api/account/picture", smallJPEG());
  EXPECT_EQ(r.status, 401);
  EXPECT_EQ(body(r)["error"], "Your session has expired. Log in again.");

  signIn("pic-a", "t-1");
  service_.answer(200, "{}");
  std::string jpeg = smallJPEG();
  // Zero bytes after the end of the JPEG bring it to exactly 4 * 1024 * 1024 = 4194304 bytes. That
  // size is accepted; one more byte, 4194305, is refused.
  std::string atLimit = jpeg + std::string(4194304 - jpeg.size(), '\0');
  // The order matters: the last case leaves the padded JPEG stored, and the mode, type, size and
  // range checks after the loop read that file.
  struct Case {
    std::string bytes;
    int status;
    std::string error;
  } cases[] = {
      {atLimit + "x", 400, "The image must be smaller than 4 MB."},
      {"GIF89a\x01\x00\x01\x00\x80\x00\x00", 400, "Choose a JPEG or PNG image."},
      {"", 400, "Choose a JPEG or PNG image."},
      {smallPNG(), 200, ""},
      {atLimit, 200, ""},
  };
  for (const auto& c : cases) {
    r = call("POST", "/api/account/picture", c.bytes);
    ASSERT_EQ(r.status, c.status) << c.error;
    if (c.status != 200) {
      EXPECT_EQ(body(r)["error"], c.error);
      continue;
    }
    // The answer carries the time of the local copy, which also has to be above 0, since 0 stands
    // for no picture.
    EXPECT_EQ(body(r)["picture"], s_->pictures.pictureTime("pic-a"));
    EXPECT_GT(s_->pictures.pictureTime("pic-a"), 0);
    EXPECT_EQ(read(s_->pictures.picturePath("pic-a")), c.bytes);
    // The upload runs beside the route, which may answer first; without this wait, last() could
    // still show an earlier request.
    s_->accountWork.wait();
    EXPECT_EQ(service_.last().method, "POST");
    EXPECT_EQ(service_.last().path, "/v1/picture");
    EXPECT_EQ(service_.last().body.size(), c.bytes.size());
  }
  struct stat st {};
  ASSERT_EQ(::stat(s_->pictures.picturePath("pic-a").c_str(), &st), 0);
  // The mask keeps only the permission bits: the owner may read and write, nobody else may do
  // anything.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  r = call("GET", "/api/account/picture");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body.size(), atLimit.size());
  EXPECT_EQ(r.headers.get("Content-Type"), "image/jpeg");
  EXPECT_EQ(r.headers.get("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(r.headers.get("Cache-Control"), "no-cache");

  // Handing back the Last-Modified time of the full reply means the picture is unchanged, so 304
  // is due.
  auto again = NewRequest("GET", "/api/account/picture");
  again.headers.set("If-Modified-Since", r.headers.get("Last-Modified"));
  EXPECT_EQ(s_->Handler()(again).status, 304);
  auto part = NewRequest("GET", "/api/account/picture");
  // Both ends of a range count, so 0-1 is two bytes, and the total after the slash is the padded
  // size.
  part.headers.set("Range", "bytes=0-1");
  auto piece = s_->Handler()(part);
  EXPECT_EQ(piece.status, 206);
  EXPECT_EQ(piece.body, jpeg.substr(0, 2));
  EXPECT_EQ(piece.headers.get("Content-Range"), "bytes 0-1/4194304");

  for (int i = 0; i < 2; ++i) {  // also when there is none
    r = call("DELETE", "/api/account/picture");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{\"picture\":0}\n");
    s_->accountWork.wait();
    EXPECT_EQ(service_.last().method, "DELETE");
  }
  EXPECT_FALSE(fs::exists(s_->pictures.picturePath("pic-a")));
  EXPECT_EQ(call("GET", "/api/account/picture").status, 404);
}

TEST_F(AccountOnline, AnOnlineOnlyPictureComesDownOncePerRun) {
  const std::string jpeg = smallJPEG();
  // The lambda holds jpeg by reference, so jpeg has to live until this answer is replaced.
  service_.answer([&](const httplib::Request&, httplib::Response& w) { w.set_content(jpeg, "image/jpeg"); });
  signIn("pic-b", "t-1", 1700000000000);
  // GET /api/app learns of the online picture from this answer; with no local file for pic-b, a
  // download starts.
  fake_->meAnswer = accounts::Public{.id = "pic-b", .verified = true, .picture = 1700000000000};
  auto r = call("GET", "/api/app");
  ASSERT_EQ(r.status, 200);
  s_->accountWork.wait();
  EXPECT_EQ(service_.count(), 1);
  EXPECT_EQ(service_.last().path, "/v1/picture/pic-b");
  // The picture is fetched by account id alone, without the token that uploads carry.
  EXPECT_FALSE(service_.last().has("Authorization"));
  EXPECT_EQ(read(s_->pictures.picturePath("pic-b")), jpeg);
  // The second call reports the time of the local copy, not 1700000000000, and the count stays at
  // 1 because nothing is fetched again.
  r = call("GET", "/api/app");
  EXPECT_EQ(body(r)["picture"], s_->pictures.pictureTime("pic-b"));
  s_->accountWork.wait();
  EXPECT_EQ(service_.count(), 1);

  // A reply that is no picture is not kept.
  service_.answer([](const httplib::Request&, httplib::Response& w) { w.set_content("<html>", "text/html"); });
  // A new id, so the single attempt spent on pic-b does not hold this download back. The count of
  // 2 proves that the request was made, and the absent file that its HTML was refused.
  fake_->meAnswer = accounts::Public{.id = "pic-c", .verified = true, .picture = 5};
  call("GET", "/api/app");
  s_->accountWork.wait();
  EXPECT_EQ(service_.count(), 2);
  EXPECT_FALSE(fs::exists(s_->pictures.picturePath("pic-c")));
}

TEST_F(AccountOnline, APictureOnlyHereGoesUpOncePerRun) {
  signIn("pic-d", "t-1");
  service_.answer(200, "{}");
  // Written to disk directly, because storing it through the route would itself send it online and
  // spoil the count.
  ASSERT_TRUE(atomicfile::Write(s_->pictures.picturePath("pic-d"), smallJPEG(), 0600, 0700));
  // A picture time of 0 says that the service has none, which makes the local file the one to
  // send.
  fake_->meAnswer = accounts::Public{.id = "pic-d", .verified = true, .picture = 0};
  call("GET", "/api/app");
  s_->accountWork.wait();
  EXPECT_EQ(service_.count(), 1);
  EXPECT_EQ(service_.last().method, "POST");
  EXPECT_EQ(service_.last().header("Authorization"), "Bearer t-1");
  call("GET", "/api/app");
  s_->accountWork.wait();
  EXPECT_EQ(service_.count(), 1);
}

TEST_F(AccountOnline, UseOnlineAccountsPutsTheClientBehindTheRoutes) {
  // From here the routes use the real client in place of fake_, so replies are prepared on
  // service_.
  s_->UseOnlineAccounts(service_.base());
  auto client = std::dynamic_pointer_cast<accounts::Client>(s_->accounts);
  ASSERT_TRUE(client);
  EXPECT_EQ(client->URL, service_.base());
  EXPECT_EQ(client->System, "linux");
  EXPECT_EQ(client->Computer, s_->loadAppState().computer);
  EXPECT_EQ(client->Computer.size(), 32u);
  // Set before the first request, so that the client accepts the certificate service_ presents.
  client->Base = service_.trust();
  client->Pins = {service_.pin()};

  // The code in the service's reply must not reach the caller: the route answers with an empty
  // one.
  service_.answer(200, R"({"code":"999"})");
  auto r = call("POST", "/api/account/reset/request", R"({"email":"a@b"})");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "{\"code\":\"\"}\n");

  // An unverified account without a token asks for verification, and no sign-in is stored.
  service_.answer(200, R"({"account":{"id":"u1","email":"a@b","verified":false}})");
  r = call("POST", "/api/account/login", R"({"email":"a@b","password":"pw"})");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "{\"verify\":true}\n");
  EXPECT_EQ(s_->loadAppState().token, "");

  // The reply holds just the 403 and the wording of ErrOldApp, and that has to be enough for the
  // route to set oldApp.
  service_.answer(403, json::dump(json::Value{{"error", accounts::ErrOldApp().message()}}));
  r = call("POST", "/api/account/login", R"({"email":"a@b","password":"pw"})");
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(body(r)["oldApp"], true);

  // A stored sign-in with the service out of reach.
  signIn("u1", "t-9");
  // Being unreachable is not a sign-out: the account comes from the stored state, marked offline,
  // and hasAccount stays true.
  client->URL = "https://127.0.0.1:1";
  r = call("GET", "/api/app");
  EXPECT_EQ(body(r)["offline"], true);
  EXPECT_EQ(body(r)["account"]["id"], "u1");
  EXPECT_TRUE(s_->hasAccount.load());
}

}  // namespace
}  // namespace studio

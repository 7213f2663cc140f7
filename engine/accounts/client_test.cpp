/*
 * Runs the real client against a fake service and checks both directions: what goes on the wire,
 * and what each reply becomes. A test first sets the canned reply with answer(), then calls an
 * operation, then reads last() or count() for what the service saw. The client from the fixture
 * trusts the fake service's root and pins its key, and the failure test breaks one of these
 * settings at a time.
 */
#include "accounts/client.h"

#include <gtest/gtest.h>

#include "accounts/testing.h"

namespace accounts {
namespace {

// Each test gets a fresh fixture, so the canned reply, last request and count start anew.
class ClientTest : public ::testing::Test {
 protected:
  // The version is captured by value, since the returned client calls the function after this
  // parameter is gone. An empty version stands for one that is not known.
  Client client(std::string version = "2.4.0") {
    Client c;
    c.Version = [version] { return version; };
    c.System = "linux";
    c.URL = service_.base();
    c.Computer = "0123456789abcdef0123456789abcdef";
    c.ComputerName = "studio-pc";
    c.Base = service_.trust();
    c.Pins = {service_.pin()};
    return c;
  }
  testing::FakeService service_;
};

// The rows follow the order of decisions in Client::call: 404 first, then whether the body is an
// answer, then its error text. The 500 and 404 rows share one body, yet only the 500 gives
// ErrWrongLogin.
TEST_F(ClientTest, TheServicesStatusesAndErrorsBecomeTheseErrors) {
  struct Case {
    int status;
    std::string body;
    const core::Error* same;  // the known error itself, when one is expected
    std::string text;         // the error's text; empty for success
  } cases[] = {
      {500, R"({"error":"Incorrect email or password."})", &ErrWrongLogin(), "Incorrect email or password."},
      {400, R"({"error":"Incorrect email or  password."})", nullptr, "Incorrect email or  password."},
      {403, core::json::dump(core::json::Value{{"error", ErrOldApp().message()}}), &ErrOldApp(), ErrOldApp().message()},
      {404, R"({"error":"Incorrect email or password."})", nullptr, "This feature is not available yet."},
      {502, "<html>bad gateway</html>", nullptr, "the accounts service gave an odd answer (502)"},
      {200, "", nullptr, "the accounts service gave an odd answer (200)"},
      {200, R"({"account":"ann"})", nullptr, "the accounts service gave an odd answer (200)"},
      {200, "{}", nullptr, ""},
  };
  // The service keeps one canned reply, so it is replaced before each request.
  for (const auto& c : cases) {
    service_.answer(c.status, c.body);
    auto r = client().LogIn("ann@example.com", "pw");
    // An empty text marks the success row, where {} must give a default account and no token.
    if (c.text.empty()) {
      ASSERT_TRUE(r) << c.body << ": " << r.error().message();
      EXPECT_EQ(r->account, Public{});
      EXPECT_EQ(r->token, "");
      continue;
    }
    ASSERT_FALSE(r) << c.status << " " << c.body;
    EXPECT_EQ(r.error().message(), c.text);
    if (c.same != nullptr) {
      EXPECT_TRUE(r.error().same(*c.same)) << c.body;
    } else {
      // The right text is not enough here: an unlisted sentence must not be taken for a known
      // error.
      for (const core::Error* e : {&ErrWrongLogin(), &ErrOldApp(), &ErrNoConnection()}) EXPECT_FALSE(r.error().is(*e));
    }
  }
}

// Only some account members are sent, so this also shows that missing ones, such as email, keep
// their defaults.
TEST_F(ClientTest, AGoodAnswerGivesItsAccountAndToken) {
  service_.answer(200, R"({"account":{"id":"a1","name":"Ann","verified":true,"picture":17},"token":"t-9"})");
  auto r = client().VerifyEmail("ann@example.com", "123456");
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->account, (Public{.id = "a1", .name = "Ann", .verified = true, .picture = 17}));
  EXPECT_EQ(r->token, "t-9");
  // The operations that give only an account, or nothing, drop the rest.
  auto me = client().Me("t-9");
  ASSERT_TRUE(me);
  EXPECT_EQ(me->id, "a1");
  // The reply still holds an account and the token "t-9", but the code must be empty.
  auto code = client().RequestReset("ann@example.com");
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, "");
}

// One request has both token and version and the other has neither, so each optional header is
// seen present and absent.
TEST_F(ClientTest, HeadersAreExactWithAndWithoutTokenAndVersion) {
  service_.answer(200, "{}");
  ASSERT_TRUE(client().Me("tok-1"));
  auto seen = service_.last();
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.path, "/v1/me");
  EXPECT_EQ(seen.header("Authorization"), "Bearer tok-1");
  EXPECT_EQ(seen.header("Content-Type"), "application/json");
  EXPECT_EQ(seen.header("User-Agent"), "Tessavine app");
  EXPECT_EQ(seen.header("X-Tessavine-Version"), "2.4.0");
  EXPECT_EQ(seen.header("X-Tessavine-System"), "linux");
  // The body goes with the GET as with every other request (the test server does not read a
  // GET's body, so its length stands for it).
  EXPECT_EQ(seen.header("Content-Length"), std::to_string(core::json::dump(toJSON(form{
                                                              .computer = "0123456789abcdef0123456789abcdef",
                                                              .computerName = "studio-pc"}))
                                                              .size()));

  // An empty version must remove the system header too, although System is still "linux".
  ASSERT_TRUE(client("").LogIn("ann@example.com", "pw"));
  seen = service_.last();
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.path, "/v1/login");
  EXPECT_FALSE(seen.has("Authorization"));
  EXPECT_FALSE(seen.has("X-Tessavine-Version"));
  EXPECT_FALSE(seen.has("X-Tessavine-System"));
  EXPECT_EQ(seen.header("User-Agent"), "Tessavine app");
}

// SignUp is compared with the complete body, which fixes every key, its order and the null formMs.
// The other operations are checked by path and by the part of the body they fill in.
TEST_F(ClientTest, EachOperationSendsItsPathAndFieldsInTheFixedForm) {
  service_.answer(200, "{}");
  Client c = client();
  ASSERT_TRUE(c.SignUp(Signup{.name = "Ann",
                              .studio = "Lumen",
                              .email = "ann@example.com",
                              .password = "pw",
                              .country = "GB",
                              .phone = "+44",
                              .from = {"GB", "x", "y"},
                              .invite = "inv"}));
  EXPECT_EQ(service_.last().path, "/v1/signup");
  // The signup above has a place and an invite, yet the body shows no place and an empty "invite".
  EXPECT_EQ(service_.last().body,
            R"({"Name":"Ann","Studio":"Lumen","Email":"ann@example.com","Password":"pw","Code":"","Country":"GB",)"
            R"("Phone":"+44","newPassword":"","computer":"0123456789abcdef0123456789abcdef",)"
            R"("computerName":"studio-pc","website":"","formMs":null,"button":"","invite":"","token":""})");

  // ChangePassword has two rows because Code, Country and Phone stand between its two fields, so
  // one piece of text could not cover both. Longer pieces, as for ResetPassword, check the order
  // as well.
  struct Case {
    std::function<bool()> run;
    std::string path;
    std::string bodyHas;
  } cases[] = {
      {[&] { return bool(c.ChangePassword("t", "old", "new")); }, "/v1/password", R"("Password":"old")"},
      {[&] { return bool(c.ChangePassword("t", "old", "new")); }, "/v1/password", R"("newPassword":"new")"},
      {[&] { return bool(c.LogOut("t")); }, "/v1/logout", R"("Email":"")"},
      {[&] { return bool(c.LogOutEverywhere("t")); }, "/v1/logout-everywhere", R"("Email":"")"},
      {[&] { return bool(c.ResendVerification("a@b")); }, "/v1/verify/resend", R"("Email":"a@b")"},
      {[&] { return bool(c.ResetPassword("a@b", "987", "nw")); }, "/v1/reset/confirm",
       R"("Email":"a@b","Password":"nw","Code":"987")"},
      {[&] { return bool(c.UpdateProfile("t", Profile{"N", "S", "P"})); }, "/v1/profile",
       R"("Name":"N","Studio":"S","Email":"","Password":"","Code":"","Country":"","Phone":"P")"},
      {[&] { return bool(c.RequestReset("a@b")); }, "/v1/reset/request", R"("Email":"a@b")"},
  };
  for (const auto& k : cases) {
    // The operation must run before last() is read, or the check would see the previous row's
    // request.
    ASSERT_TRUE(k.run()) << k.path;
    EXPECT_EQ(service_.last().path, k.path);
    EXPECT_NE(service_.last().body.find(k.bodyHas), std::string::npos) << k.path << ": " << service_.last().body;
  }
}

// Four different causes must all end in the same error, and none may let a request reach the
// service.
TEST_F(ClientTest, AnUnpinnedKeyOrNoServiceIsNoConnection) {
  service_.answer(200, "{}");
  // The certificate chain is still trusted here, so only the pin can refuse the connection.
  Client wrongPin = client();
  wrongPin.Pins = {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="};
  // The reverse case: the pin is right but the root is unknown, which shows that a pin adds to the
  // chain check and does not replace it.
  Client untrusted = client();
  untrusted.Base = {};  // the test root is not among the system's
  Client nowhere = client();
  nowhere.URL = "https://127.0.0.1:1";
  // An empty URL gives ErrNoConnection, not the error for an invalid address, because call() tests
  // for it first.
  Client none = client();
  none.URL = "";
  for (Client* c : {&wrongPin, &untrusted, &nowhere, &none}) {
    auto r = c->LogIn("ann@example.com", "pw");
    ASSERT_FALSE(r) << c->URL;
    EXPECT_TRUE(r.error().same(ErrNoConnection())) << r.error().message();
    EXPECT_EQ(r.error().message(), "No internet connection.");
  }
  // With a wrong pin or root the connection has to fail before the request is sent, so the
  // password never leaves the client.
  EXPECT_EQ(service_.count(), 0);
}

// Text that cannot be parsed as an address gives an empty host, the same as an empty base.
TEST(HostOf, TakesTheHostWithoutPort) {
  EXPECT_EQ(hostOf("https://api.example.com:8443"), "api.example.com");
  EXPECT_EQ(hostOf("https://api.example.com"), "api.example.com");
  EXPECT_EQ(hostOf(""), "");
  EXPECT_EQ(hostOf("not an address"), "");
}

}  // namespace
}  // namespace accounts

/*
 * Runs the account service against a real file store in a temporary folder, through sign-up,
 * log-in, sessions, resets, profiles and letters. Most tests act through svc, then read the same
 * store directly to see what was kept, or save an edited record to set up a state. Pauses and
 * expiries are reached by moving the fixture's clock with advance, not by sleeping. Whether
 * svc->mail is set decides the path: without a mailer a sign-up is confirmed at once and reset
 * codes come back to the caller, with one they go out as letters that the tests read codes and
 * links from.
 */
#include "accounts/service.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "accounts/service_testing.h"
#include "atomicfile/atomicfile.h"

namespace accounts {
namespace {

namespace fs = std::filesystem;
using testing::RecordingMailer;
using testing::ServiceTest;

// In seconds, the unit advance takes.
constexpr int64_t kMin = 60;

std::string text(const core::Error& e) { return e.message(); }

TEST_F(ServiceTest, SignUpWithoutAMailerConfirmsAtOnceAndKeepsThePhoneInFullForm) {
  Signup f = form();
  f.from = Place{"GB", "England", "Leeds"};
  // The lower-case code must come back as GB. With it, 07700 900123 becomes +447700900123: the
  // leading 0 goes and +44 takes its place.
  f.country = "gb";
  Signed s = signUp(f);
  EXPECT_TRUE(s.account.verified);
  EXPECT_EQ(s.account.phone, "+447700900123");
  EXPECT_EQ(s.account.country, "GB");
  EXPECT_EQ(s.account.name, "Ann Lee");
  // Hex digits pass through safeFileName unchanged, so the id can stand as the file name below.
  ASSERT_TRUE(core::is_hex(s.account.id, 24));
  auto me = svc->Me(s.token);
  ASSERT_TRUE(me);
  EXPECT_EQ(*me, s.account);

  // FileStore adds ".d" to the path it was opened with and keeps one file per account in that
  // folder.
  std::string file = dir / ("accounts.json.d/" + s.account.id + ".json");
  struct stat st{};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type bits, leaving the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(file);
  std::string stored((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(stored.find("Lantern"), std::string::npos);  // only the hash is kept
  auto record = store->ByID(s.account.id);
  EXPECT_EQ(record->signedUpFrom, f.from);

  for (const char* again : {"ANN@example.com", " ann+x@example.com"}) {
    auto r = svc->SignUp(form(again));
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().is(ErrAccountExists())) << again;
    EXPECT_EQ(text(r.error()), "An account with this email already exists. Log in instead.");
  }
  Signup samePhone = form("other@example.com");
  // The first account's number in another spelling. ByPhone compares whole strings, so this is
  // caught only if the number is put in full form before the lookup.
  samePhone.phone = "+44 7700 900123";
  auto r = svc->SignUp(samePhone);
  ASSERT_FALSE(r);
  EXPECT_EQ(text(r.error()), "This phone number is already linked to another account.");
  EXPECT_EQ(store->All().size(), 1u);
}

TEST_F(ServiceTest, SignUpRefusalsComeFromTheRulesAndStoreNothing) {
  // Each form starts as the fixture's valid one, so the refusal can only come from what the lambda
  // changed. The third changes the name as well, so that the password contains "Annabel".
  struct Case {
    Signup form;
    const char* want;
  } cases[] = {
      {[&] { auto f = form(); f.name = "  "; return f; }(), "Enter your name."},
      {[&] { auto f = form(); f.email = "ann@throwaway.mailinator.com"; return f; }(), "Use a permanent email address."},
      {[&] { auto f = form(); f.name = "Annabel Lee"; f.password = "Annabel-Rocks-9"; return f; }(),
       "Your password can't contain your name or email address."},
      {[&] { auto f = form(); f.phone = "12345"; return f; }(), "Check the phone number and country code."},
      {[&] { auto f = form(); f.country = "XX"; return f; }(), "Check the phone number and country code."},
  };
  for (const Case& c : cases) {
    auto r = svc->SignUp(c.form);
    ASSERT_FALSE(r) << c.want;
    EXPECT_EQ(text(r.error()), c.want);
  }
  // A refused sign-up must leave no record behind, not even an unverified one.
  EXPECT_TRUE(store->All().empty());
}

TEST_F(ServiceTest, PasswordsAreBcryptAtCostTwelveAndOlderCostsAreUpgradedAtSignIn) {
  // Replaces the fixture's cost of 4. It has to come before the sign-up, because a bcrypt hash
  // carries the cost it was made with: "$2b$12$" is the format followed by cost 12.
  svc->passwordCost = kPasswordCost;
  Signed s = signUp(form());
  auto a = store->ByID(s.account.id);
  EXPECT_TRUE(a->passwordHash.starts_with("$2b$12$")) << a->passwordHash;

  // The same password hashed at cost 10 and saved over the record stands for an account from when
  // the cost was lower.
  auto older = hashPassword("Lantern-Fields-42", 10);
  ASSERT_TRUE(older);
  a->passwordHash = *older;
  ASSERT_TRUE(store->Save(*a));
  // A log-in is when the plain password is at hand, so a right one can be hashed again at the
  // current cost.
  ASSERT_TRUE(svc->LogIn("ann@example.com", "Lantern-Fields-42"));
  // Read again from the store, since a is a copy taken before the log-in and still holds the cost
  // 10 hash.
  std::string upgraded = store->ByID(s.account.id)->passwordHash;
  EXPECT_TRUE(upgraded.starts_with("$2b$12$")) << upgraded;
  EXPECT_TRUE(bcryptMatches(upgraded, "Lantern-Fields-42"));
}

TEST_F(ServiceTest, WrongPasswordsPauseSignInForLongerEachTimeWithinTwoDays) {
  Signed s = signUp(form());
  auto tryWrong = [&] { return svc->LogIn("ann@example.com", "Wrong-Guess-99"); };
  // Four wrong tries get the plain answer; the fifth starts the pause.
  for (int i = 0; i < 4; ++i) {
    auto r = tryWrong();
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().is(ErrWrongLogin()));
  }
  auto fifth = tryWrong();
  ASSERT_FALSE(fifth);
  EXPECT_TRUE(fifth.error().is(ErrPaused()));
  EXPECT_EQ(text(fifth.error()),
            "Too many wrong passwords, so signing in is paused for your safety. Try again in 15 minutes, or choose a "
            "new password with Forgot it? to get in now.");

  // 5 of the 15 minutes pass, so the message must count down to 10 rather than repeat the full
  // length.
  advance(5 * kMin);
  auto right = svc->LogIn("ANN@example.com", "Lantern-Fields-42");  // even the right one waits
  ASSERT_FALSE(right);
  EXPECT_NE(text(right.error()).find("Try again in 10 minutes,"), std::string::npos) << text(right.error());

  // Each later pause within 48 hours of the last is longer: 1 h, 6 h, 24 h, 24 h.
  const char* lengths[] = {"an hour", "6 hours", "24 hours", "24 hours"};
  // What is left of the first pause: 15 minutes less the 5 already passed.
  int64_t waited = 10 * kMin;
  for (const char* length : lengths) {
    // Lands exactly on the end of the pause, where tries must be judged again instead of being
    // turned away.
    advance(waited);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(tryWrong().error().is(ErrWrongLogin()));
    auto paused = tryWrong();
    EXPECT_NE(text(paused.error()).find(std::string("Try again in ") + length + ","), std::string::npos)
        << text(paused.error());
    // The next step is read from the record, in seconds: after the one-hour pause it is 3600. The
    // clock stands still during the tries, so this is the pause's whole length.
    waited = (store->ByID(s.account.id)->lockedUntil.unix_sec - clock.unix_sec);
  }
  // More than 48 hours after the last pause began, strikes start again.
  advance(49 * 3600);
  // The clock has not moved since the last pause began, so 49 hours clears both that 24-hour pause
  // and the 48 hours in which strikes add up. The fifth try is back to 15 minutes.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(tryWrong().error().is(ErrWrongLogin()));
  EXPECT_NE(text(tryWrong().error()).find("Try again in 15 minutes,"), std::string::npos);
}

TEST_F(ServiceTest, AGoodSignInClearsTheCountAndUnknownAddressesAreNeverCounted) {
  Signed s = signUp(form());
  for (int i = 0; i < 4; ++i) ASSERT_FALSE(svc->LogIn("ann@example.com", "Wrong-Guess-99"));
  ASSERT_TRUE(svc->LogIn("ann@example.com", "Lantern-Fields-42"));
  // The stored count shows the reset directly; the LogIn calls below would fail for a wrong
  // password and for a pause alike.
  EXPECT_EQ(store->ByID(s.account.id)->wrongPasswords, 0);
  for (int i = 0; i < 4; ++i) ASSERT_FALSE(svc->LogIn("ann@example.com", "Wrong-Guess-99"));
  EXPECT_TRUE(svc->LogIn("ann@example.com", "Wrong-Guess-99").error().is(ErrPaused()));

  // Eight tries, well past the five that pause a real account, still get the plain wrong-login
  // answer.
  for (int i = 0; i < 8; ++i) {
    auto r = svc->LogIn("nobody@example.com", "Wrong-Guess-99");
    EXPECT_TRUE(r.error().is(ErrWrongLogin()));
  }
}

TEST_F(ServiceTest, TriesOutsideAWindowStartANewOne) {
  signUp(form());
  for (int i = 0; i < 4; ++i) ASSERT_FALSE(svc->LogIn("ann@example.com", "Wrong-Guess-99"));
  // Exactly 15 minutes is already outside the window. If the earlier four still counted, the first
  // try below would be the fifth and start a pause.
  advance(15 * kMin);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(svc->LogIn("ann@example.com", "Wrong-Guess-99").error().is(ErrWrongLogin()));
}

TEST(Wait, SaysTheTimeLeftInWords) {
  // One second in nanoseconds, the unit wait takes.
  constexpr int64_t s = 1'000'000'000;
  // Times go to the nearest whole unit with halves rounded up: 80 s is 1.33 minutes and gives "a
  // minute", 90 s is 1.5 and gives "2 minutes". From 60 minutes on the unit is hours, so 89
  // minutes is "an hour" and 150 minutes, or 2.5 hours, is "3 hours".
  struct Case {
    int64_t d;
    const char* want;
  } cases[] = {
      {30 * s, "a minute"},          {80 * s, "a minute"},       {90 * s, "2 minutes"},
      {(59 * 60 + 20) * s, "59 minutes"}, {60 * 60 * s, "an hour"}, {89 * 60 * s, "an hour"},
      {90 * 60 * s, "2 hours"},      {24 * 3600 * s, "24 hours"}, {(150 * 60) * s, "3 hours"},
  };
  for (const Case& c : cases) EXPECT_EQ(wait(c.d), c.want) << c.d;
}

TEST(DeviceName, PicksTheFirstBrowserAndSystemThatFit) {
  // The order of the checks matters because these strings name several products at once. Edge's
  // also has Chrome and Safari in it, Chrome's has Safari, the iPhone's has "Mac OS X" and
  // Android's has Linux. The more specific name has to be tried first.
  struct Case {
    const char* ua;
    const char* want;
  } cases[] = {
      {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36",
       "Chrome on Mac"},
      {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Chrome/120.0 Safari/537.36 Edg/120.0",
       "Edge on Windows"},
      {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 Version/17.0 Mobile/15E148 Safari/604.1",
       "Safari on iPhone or iPad"},
      {"Mozilla/5.0 (Linux; Android 14) Gecko/20100101 Firefox/121.0", "Firefox on Android"},
      {"Tessavine app 1.4 (Linux)", "the Tessavine app"},
      {"", "A browser on an unknown device"},
  };
  for (const Case& c : cases) EXPECT_EQ(deviceName(c.ua), c.want) << c.ua;
}

TEST_F(ServiceTest, SignedOutTokensFailWhileTheOthersWork) {
  Signed s = signUp(form());
  // A second session on the same account, to show that LogOut ends one token and not the account's
  // others.
  auto other = svc->LogIn("ann@example.com", "Lantern-Fields-42");
  ASSERT_TRUE(other);
  ASSERT_TRUE(svc->LogOut(s.token));
  auto me = svc->Me(s.token);
  ASSERT_FALSE(me);
  EXPECT_TRUE(me.error().is(ErrSessionExpired()));
  EXPECT_EQ(text(me.error()), "Your session has expired. Log in again.");
  EXPECT_TRUE(svc->Me(other->token));
  // A string that is no token at all counts as signed out already, so a client can drop a bad
  // token without seeing an error.
  EXPECT_TRUE(svc->LogOut("not.a.token"));
  EXPECT_TRUE(svc->LogOut(s.token));  // already out: nothing changes

  // The token used for the call ends too; the caller goes on with the new one in the result.
  auto everywhere = svc->LogOutEverywhere(other->token);
  ASSERT_TRUE(everywhere);
  EXPECT_FALSE(svc->Me(other->token));
  EXPECT_TRUE(svc->Me(everywhere->token));
}

TEST_F(ServiceTest, KeepsAtMostTwoHundredSignedOutTokensAndDropsExpiredOnes) {
  Signed s = signUp(form());
  auto a = store->ByID(s.account.id);
  // The entries go straight into the record, as 205 real log-outs would be slow to set up. All of
  // them are still valid by the clock, unlike "gone" below, which ended a second ago.
  for (int i = 0; i < 205; ++i) a->revoked.push_back(Revoked{"k" + std::to_string(i), clock.unix_sec + 100});
  a->revoked.push_back(Revoked{"gone", clock.unix_sec - 1});
  ASSERT_TRUE(store->Save(*a));
  // Save keeps the list as given; the trimming happens in LogOut.
  ASSERT_TRUE(svc->LogOut(s.token));
  auto after = store->ByID(s.account.id)->revoked;
  // 205 valid entries, one expired and the token just signed out make 207. Dropping "gone" leaves
  // 206, and the cap of 200 takes the six oldest, k0 to k5, so k6 comes first.
  ASSERT_EQ(after.size(), 200u);
  EXPECT_EQ(after.front().key, "k6");
  EXPECT_EQ(after.back().key, tokenKey(s.token));
  // The clock has not moved since sign-up, so the token's own expiry is a full lifetime from now.
  // An entry is needed only until then, as the token fails by itself afterwards.
  EXPECT_EQ(after.back().until, clock.unix_sec + kTokenLifeSeconds);
}

TEST_F(ServiceTest, AResetCodeWithoutAMailerSetsANewPasswordAndEndsEveryOtherSession) {
  Signed s = signUp(form());
  // Five wrong tries pause the account, so that the log-in after the reset can show the pause
  // lifted.
  for (int i = 0; i < 5; ++i) ASSERT_FALSE(svc->LogIn("ann@example.com", "Wrong-Guess-99"));
  // With no mailer to carry it, the code is returned to the caller. The capitals and the trailing
  // space must still find the account.
  auto code = svc->RequestReset("Ann@Example.com ");
  ASSERT_TRUE(code);
  ASSERT_EQ(code->size(), 6u);
  EXPECT_EQ(code->find_first_not_of("0123456789"), std::string::npos);

  // A refused password must not use up the code, because the next call succeeds with the same one.
  auto weak = svc->ResetPassword("ann@example.com", *code, "password");
  EXPECT_EQ(text(weak.error()), "This password is too common. Choose a stronger one.");
  auto reset = svc->ResetPassword("ann@example.com", *code, "Quiet-Harbour-77");
  ASSERT_TRUE(reset) << text(reset.error());
  EXPECT_TRUE(svc->Me(reset->token));
  // The token from sign-up ends with the old password; only the one returned by the reset goes on.
  EXPECT_TRUE(svc->Me(s.token).error().is(ErrSessionExpired()));
  // The pause is lifted at once, and the code is used up.
  EXPECT_TRUE(svc->LogIn("ann@example.com", "Quiet-Harbour-77"));
  auto again = svc->ResetPassword("ann@example.com", *code, "Other-Harbour-78");
  EXPECT_EQ(text(again.error()), "This code is incorrect or has expired. Request a new one.");

  // An unknown address gets a success with an empty code rather than an error, and
  // ResendVerification below answers it with success as well.
  auto none = svc->RequestReset("nobody@example.com");
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, "");
  EXPECT_TRUE(svc->ResendVerification("nobody@example.com"));
}

TEST_F(ServiceTest, ACodeTypedWronglyFiveTimesStaysRefusedForADayButTheNewLinkWorks) {
  // Set before the sign-up, so the account starts unverified and has to be confirmed with a code
  // first.
  svc->mail = std::make_shared<RecordingMailer>();
  Signup f = form();
  auto made = svc->SignUp(f);
  ASSERT_TRUE(made);
  // Confirm through the e-mailed code.
  auto letters = std::static_pointer_cast<RecordingMailer>(svc->mail)->sent();
  ASSERT_EQ(letters.size(), 1u);
  // The subject ends with the six-digit code.
  std::string code = letters[0].subject.substr(letters[0].subject.size() - 6);
  ASSERT_TRUE(svc->VerifyEmail("ann@example.com", code));

  auto first = svc->RequestReset("ann@example.com");
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, "");  // with a mailer the code goes by letter only
  // Seven characters with a letter among them can't equal a six-digit code, so none of the five
  // tries can succeed by chance.
  for (int i = 0; i < 5; ++i) ASSERT_FALSE(svc->ResetPassword("ann@example.com", "999999x", "Quiet-Harbour-77"));
  advance(60);
  ASSERT_TRUE(svc->RequestReset("ann@example.com"));
  // sent returns a copy, so the list has to be fetched again to include the new letter. body below
  // refers into this copy, which must stay unchanged while it is used.
  letters = std::static_pointer_cast<RecordingMailer>(svc->mail)->sent();
  const std::string& body = letters.back().body;
  // The code is the letter's big code block, after the sentence that offers it.
  size_t block = body.find("monospace", body.find("Enter this one instead:"));
  ASSERT_NE(block, std::string::npos) << body;
  // The six characters after the ">" that closes the block's opening tag.
  std::string resetCode = body.substr(body.find('>', block) + 1, 6);
  // The code is right and comes from a later letter, yet it is refused: the five wrong tries
  // outlast a new request.
  auto refused = svc->ResetPassword("ann@example.com", resetCode, "Quiet-Harbour-77");
  EXPECT_EQ(text(refused.error()), "This code is incorrect or has expired. Request a new one.");

  size_t at = body.find("&token=");
  ASSERT_NE(at, std::string::npos);
  // The address is percent-encoded in the link, with @ as %40, so it can't be confused with the
  // link's own separators.
  EXPECT_NE(body.find("/account#reset&email=ann%40example.com&token="), std::string::npos);
  // Skips the 7 characters of "&token=" and takes the 43 of the token.
  std::string link = body.substr(at + 7, 43);
  // As with codes, a refused password leaves the link usable: the next call succeeds with it and
  // only the one after finds it spent.
  auto broken = svc->ResetWithLink("ann@example.com", link, "short");
  EXPECT_EQ(text(broken.error()), "Use at least 8 characters.");
  EXPECT_TRUE(svc->ResetWithLink("ann@example.com", link, "Quiet-Harbour-77"));
  EXPECT_EQ(text(svc->ResetWithLink("ann@example.com", link, "Quiet-Harbour-78").error()),
            "This link has expired. Request a new one from the log-in screen.");
}

TEST_F(ServiceTest, WithAMailerAnAccountWaitsForItsCode) {
  auto mailer = std::make_shared<RecordingMailer>();
  svc->mail = mailer;
  auto made = svc->SignUp(form());
  ASSERT_TRUE(made);
  // No session is given until the address is confirmed; VerifyEmail below returns the first token.
  EXPECT_EQ(made->token, "");
  EXPECT_FALSE(made->account.verified);

  advance(30);
  // While the code is still valid a repeated sign-up is refused, and the wording depends on
  // whether the password matches the one given first.
  EXPECT_EQ(text(svc->SignUp(form()).error()), "A code has been sent to this email address.");
  EXPECT_EQ(text(svc->SignUp(form("ann@example.com", "Other-Fields-43")).error()),
            "A code has already been sent to this email address.");
  // The password is right here, so the refusal is about the unconfirmed address and not a wrong
  // log-in.
  EXPECT_TRUE(svc->LogIn("ann@example.com", "Lantern-Fields-42").error().is(ErrConfirmEmail()));

  std::string code = mailer->sent().back().subject.substr(mailer->sent().back().subject.size() - 6);
  // The code differs from run to run, so the wrong guess is chosen to differ from it: 000001 if
  // the code happens to be 000000.
  std::string wrong = code == "000000" ? "000001" : "000000";
  for (int i = 0; i < 5; ++i) ASSERT_FALSE(svc->VerifyEmail("ann@example.com", wrong));
  EXPECT_EQ(store->ByEmail("ann@example.com")->verify.tries, 5);
  // After five wrong tries even the right code is refused.
  EXPECT_EQ(text(svc->VerifyEmail("ann@example.com", code).error()),
            "This code is incorrect or has expired. Request a new one.");

  // Once the code has expired anyone may sign up again with this address, under the same id.
  advance(31 * kMin);
  auto again = svc->SignUp(form("ann@example.com", "Other-Fields-43"));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->account.id, made->account.id);
  // The second sign-up sent a letter of its own, and its code is the one that confirms the
  // account.
  code = mailer->sent().back().subject.substr(mailer->sent().back().subject.size() - 6);
  auto confirmed = svc->VerifyEmail("ann@example.com", code);
  ASSERT_TRUE(confirmed);
  EXPECT_TRUE(confirmed->account.verified);
  EXPECT_TRUE(svc->Me(confirmed->token));
}

TEST_F(ServiceTest, ProfileChangesAreTrimmedAndPhonesWrittenInFull) {
  Signed s = signUp(form());
  auto p = svc->UpdateProfile(s.token, Profile{"  Ann Marie  ", " Lee Studio ", "+44 7700 900 456"});
  ASSERT_TRUE(p) << text(p.error());
  EXPECT_EQ(p->name, "Ann Marie");
  EXPECT_EQ(p->studio, "Lee Studio");
  EXPECT_EQ(p->phone, "+447700900456");
  // A number that starts with + keeps its own country code instead of taking the account's GB;
  // only the spaces go.
  EXPECT_EQ(svc->UpdateProfile(s.token, Profile{"Ann", "S", "+1 234 5678 9012"})->phone, "+123456789012");
  EXPECT_EQ(svc->UpdateProfile(s.token, Profile{"Ann", "S", "+447"}).error().message(),
            "Check the phone number and country code.");
  // A blank phone is allowed and clears the number, whereas a blank name is refused.
  EXPECT_EQ(svc->UpdateProfile(s.token, Profile{"Ann", "S", "  "})->phone, "");
  EXPECT_EQ(text(svc->UpdateProfile(s.token, Profile{"   ", "S", ""}).error()), "Enter your name.");
  EXPECT_TRUE(svc->UpdateProfile("bad", Profile{"A", "S", ""}).error().is(ErrSessionExpired()));
}

TEST_F(ServiceTest, AProfileCannotTakeAnotherAccountsPhone) {
  Signed ann = signUp(form());
  // Bo needs a number of his own, or the sign-up itself would be refused. Without a mailer both
  // accounts are verified, which ByPhone requires for a match.
  Signed bo = signUp([&] { auto f = form("bo@example.com"); f.phone = "07700 900999"; return f; }());
  EXPECT_EQ(text(svc->UpdateProfile(bo.token, Profile{"Bo", "S", "07700 900123"}).error()),
            "This phone number is already linked to another account.");
  EXPECT_TRUE(svc->UpdateProfile(ann.token, Profile{"Ann", "S", "07700 900123"}));  // its own stays free to it
}

TEST_F(ServiceTest, ChangingThePasswordNeedsTheCurrentOneAndSignsOutOtherDevices) {
  Signed s = signUp(form());
  auto other = svc->LogIn("ann@example.com", "Lantern-Fields-42");
  auto wrong = svc->ChangePassword(s.token, "Not-It-000", "Quiet-Harbour-77");
  ASSERT_FALSE(wrong);
  EXPECT_TRUE(wrong.error().is(ErrWrongCurrentPassword()));
  // The current password is right this time, so the new one is what gets refused. The refusal must
  // end no session, as s.token is used again below.
  auto weak = svc->ChangePassword(s.token, "Lantern-Fields-42", "Password123!");
  ASSERT_FALSE(weak);
  EXPECT_EQ(text(weak.error()), "This password is too common. Choose a stronger one.");
  auto changed = svc->ChangePassword(s.token, "Lantern-Fields-42", "Quiet-Harbour-77");
  ASSERT_TRUE(changed);
  // Only the returned token lives on. The caller's earlier token ends along with the other
  // device's, so a client has to store the new one.
  EXPECT_TRUE(svc->Me(changed->token));
  EXPECT_FALSE(svc->Me(other->token));
  EXPECT_FALSE(svc->Me(s.token));
  EXPECT_TRUE(svc->LogIn("ann@example.com", "Quiet-Harbour-77"));
}

TEST_F(ServiceTest, HouseSettingsKeepTheLaterChange) {
  Signed s = signUp(form());
  auto empty = svc->House(s.token);
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, House{});
  // White space around the object is trimmed, while the space inside it is kept.
  auto set = svc->SetHouse(s.token, House{R"(  {"usualSpacing": 3} )", 100});
  ASSERT_TRUE(set);
  EXPECT_EQ(set->settings, R"({"usualSpacing": 3})");
  // A change that loses is not an error: the call succeeds and returns what is stored, so the
  // caller can take over the newer settings. The time must be strictly later, so 100 loses to 100
  // and 101 wins.
  EXPECT_EQ(*svc->SetHouse(s.token, House{R"({"usualSpacing":4})", 100}), *set);  // same time loses
  EXPECT_EQ(*svc->SetHouse(s.token, House{R"({"usualSpacing":4})", 99}), *set);
  EXPECT_EQ(svc->SetHouse(s.token, House{R"({"usualSpacing":5})", 101})->at, 101);
  EXPECT_EQ(svc->House(s.token)->settings, R"({"usualSpacing":5})");

  // 6 characters before the x's, 4089 of them and 2 after make 4097. It is valid JSON, so its size
  // is the only reason to refuse it.
  std::string big = R"({"a":")" + std::string(4089, 'x') + "\"}";
  ASSERT_EQ(big.size(), 4097u);
  // All come with time 500, later than the stored 101, so they are refused for their content and
  // not for being old.
  for (const std::string& bad : {big, std::string("[1]"), std::string("{nope"), std::string("{} {}"), std::string("")}) {
    House stored;
    auto r = svc->SetHouse(s.token, House{bad, 500}, &stored);
    ASSERT_FALSE(r) << bad.substr(0, 20);
    EXPECT_EQ(text(r.error()), "Your settings couldn't be saved. Try again.");
    // On a refusal the last argument still receives the settings in force, here those from time
    // 101.
    EXPECT_EQ(stored.at, 101);
  }
  // It lasts in the record.
  reopen();
  // reopen builds a new store and service over the same folder with the same secret, so the old
  // token still works and the settings must have come from disk.
  EXPECT_EQ(svc->House(s.token)->settings, R"({"usualSpacing":5})");
}

TEST_F(ServiceTest, TheFifthPauseInAnHourTellsTheTeamOnceInSixHours) {
  auto mailer = std::make_shared<RecordingMailer>();
  svc->teamEmail = "team@example.com";
  std::vector<std::string> emails;
  // Signed up before the mailer is set, so all seven are confirmed at once and send no letters.
  // The phones differ because two accounts can't share one.
  for (int i = 0; i < 7; ++i) {
    Signup f = form("user" + std::to_string(i) + "@example.com");
    f.phone = "07700 90000" + std::to_string(i);
    signUp(f);
    emails.push_back(f.email);
  }
  svc->mail = mailer;
  // The clock stands still, so all seven pauses fall within the same hour.
  for (const std::string& e : emails) {
    for (int i = 0; i < 5; ++i) ASSERT_FALSE(svc->LogIn(e, "Wrong-Guess-99"));
  }
  // The letters go from tasks of their own.
  for (int i = 0; i < 200 && mailer->sent().size() < 8; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Eight letters are due, one per paused account and one to the team. They are sorted by
  // recipient because separate tasks may finish in any order.
  int notes = 0, paused = 0;
  for (const auto& l : mailer->sent()) {
    if (l.to == "team@example.com") {
      ++notes;
      EXPECT_EQ(l.subject, "Log-in: several accounts were paused");
      // The note goes out at the fifth pause and so says 5, although seven follow in all; the
      // sixth and seventh add no second note.
      EXPECT_NE(l.body.find("5 accounts were paused in the last hour"), std::string::npos);
    } else {
      ++paused;
      EXPECT_EQ(l.subject, "Sign-in to your Tessavine account is paused");
    }
  }
  EXPECT_EQ(notes, 1);
  EXPECT_EQ(paused, 7);
}

TEST_F(ServiceTest, TheLogInAlertSaysWhichDeviceAndWhenInUTC) {
  svc->LoginAlert(Public{.email = "ann@example.com"}, "", "Leeds");  // no mailer: nothing to do
  auto mailer = std::make_shared<RecordingMailer>();
  svc->mail = mailer;
  // With a mailer but no address there is still nothing to send, which the count of one letter
  // below confirms.
  svc->LoginAlert(Public{.name = "Ann", .email = ""}, "", "Leeds");
  svc->LoginAlert(Public{.name = "Ann", .email = "ann@example.com"},
                  "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) Chrome/120.0 Safari/537.36", "Leeds, England");
  auto sent = mailer->sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].to, "ann@example.com");
  EXPECT_EQ(sent[0].subject, "New log-in to Tessavine");
  EXPECT_NE(sent[0].body.find("<b>Device:</b> Chrome on Mac<br>"), std::string::npos);
  EXPECT_NE(sent[0].body.find("<b>Where:</b> Leeds, England <span"), std::string::npos);
  // The fixture's clock reads 14:07 at one hour ahead of UTC, so the letter must say 13:07.
  EXPECT_NE(sent[0].body.find("<b>When:</b> 5 March 2026, 13:07 UTC"), std::string::npos) << sent[0].body;
}

TEST(LocalAccounts, FallsBackToTheNewStoreAndLeavesTheDamagedFileAlone) {
  testing::TempDir dir;
  auto first = localAccounts(dir.path(), std::string(64, 'k'));
  // There is no fixture here to lower the bcrypt cost, so each service gets it by hand.
  first->passwordCost = 4;
  Signup f;
  f.name = "Ann";
  f.studio = "S";
  f.email = "ann@example.com";
  f.password = "Lantern-Fields-42";
  f.country = "GB";
  f.phone = "07700 900123";
  auto made = first->SignUp(f);
  ASSERT_TRUE(made) << made.error().message();
  EXPECT_TRUE(fs::exists(dir / ("accounts.json.d/" + made->account.id + ".json")));

  // Any .json file in the folder is loaded as an account, and one that can't be parsed makes
  // FileStore::Open fail as a whole.
  std::string damaged = dir / "accounts.json.d/ffffffffffffffffffffffff.json";
  ASSERT_TRUE(atomicfile::Write(damaged, "{broken"));
  // The secret is the same as before, so the old token is refused below because its account is not
  // in the new store, not because of its signature.
  auto second = localAccounts(dir.path(), std::string(64, 'k'));
  second->passwordCost = 4;
  EXPECT_TRUE(second->Me(made->token).error().is(ErrSessionExpired()));  // a new, empty store
  // The same address and phone can sign up again, as the fallback store starts empty.
  auto again = second->SignUp(f);
  ASSERT_TRUE(again);
  EXPECT_TRUE(fs::exists(dir / ("accounts-new.json.d/" + again->account.id + ".json")));
  std::ifstream in(damaged);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "{broken");

  // Neither can be opened: every operation says which.
  ASSERT_TRUE(atomicfile::Write(dir / "accounts-new.json.d/eeeeeeeeeeeeeeeeeeeeeeee.json", "[]"));
  // "[]" is valid JSON but not an account, so the fallback store can't be opened either. A service
  // is still returned, and its calls report the failure.
  auto none = localAccounts(dir.path(), std::string(64, 'k'));
  auto r = none->LogIn("ann@example.com", "Lantern-Fields-42");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message().find(dir / "accounts-new.json.d"), std::string::npos) << r.error().message();
  EXPECT_FALSE(none->Me("x"));
  EXPECT_FALSE(none->SignUp(f));
  EXPECT_FALSE(none->RequestReset("ann@example.com"));
  EXPECT_FALSE(none->LogOut("x"));
}

}  // namespace
}  // namespace accounts

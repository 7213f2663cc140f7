/*
 * Checks the letters by rendering them and searching the finished HTML for fragments. Most tests
 * run a table of cases, covering the greeting, the escaping, the optional blocks and the footer.
 * The fragments include tags, colours and whole sentences, so a change of style or wording in the
 * letters can fail a test here although the letter still works.
 */
#include "accounts/letters.h"

#include <gtest/gtest.h>

#include <string>

namespace accounts {
namespace {

bool has(const std::string& html, const std::string& part) { return html.find(part) != std::string::npos; }

TEST(Letters, TheGreetingUsesTheFirstWordOfTheName) {
  struct Case {
    std::string name;
    std::string greeting;
  };
  // The surrounding ">" and "<" pin the whole greeting: "Hi Ann Lee," would not match ">Hi Ann,<".
  const Case cases[] = {
      {"  ", ">Hi there,<"},
      {"", ">Hi there,<"},
      {"Ann Lee", ">Hi Ann,<"},
      {"  Ann\tLee ", ">Hi Ann,<"},
      {"<b>Ann</b>", ">Hi &lt;b&gt;Ann&lt;/b&gt;,<"},
      {"Tom&Jerry", ">Hi Tom&amp;Jerry,<"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string html = letter{.title = "T"}.html(c.name);
    EXPECT_TRUE(has(html, c.greeting)) << html;
  }
}

TEST(Letters, HtmlSafeChangesOnlyTheFourMarks) {
  struct Case {
    std::string in, out;
  };
  // The "&amp;" case shows that text already escaped is escaped again, and "O'Brien" that the
  // apostrophe is left alone.
  const Case cases[] = {
      {R"(a<b>&"c")", "a&lt;b&gt;&amp;&quot;c&quot;"},
      {"O'Brien", "O'Brien"},
      {"&amp;", "&amp;amp;"},
      {"Café", "Café"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(htmlSafe(c.in), c.out);
}

TEST(Letters, BlocksAppearOnlyWhenTheirFieldsAreSet) {
  struct Case {
    std::string name;
    letter l;
    bool heading, code, button, note;
  };
  // Each case sets at most one optional block, so a block that shows up uninvited is caught as
  // well.
  const Case cases[] = {
      {"bare", letter{.paragraphs = {"one"}}, false, false, false, false},
      {"title", letter{.title = "Hello"}, true, false, false, false},
      {"code", letter{.code = "123456"}, false, true, false, false},
      {"button", letter{.buttonText = "Go", .buttonLink = "https://x"}, false, false, true, false},
      {"note", letter{.note = "small"}, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string html = c.l.html("Ann");
    // Each marker occurs in one block only: the heading tag, the code box's font, the button's
    // background and the line above the note. Using one of these colours elsewhere in a letter
    // would break the check.
    EXPECT_EQ(has(html, "<h1"), c.heading);
    EXPECT_EQ(has(html, "monospace"), c.code);
    EXPECT_EQ(has(html, "#D99A1E"), c.button);
    EXPECT_EQ(has(html, "#ECECE8"), c.note);
    // Every letter has the header, the greeting and the footer.
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
    EXPECT_TRUE(has(html, R"(src="https://tessavine.com/assets/brand/email-logo.png")"));
    EXPECT_TRUE(has(html, "Tessavine · "));
    EXPECT_TRUE(html.ends_with("</body></html>"));
  }
}

TEST(Letters, ANoticeShowsItsLinesAsText) {
  // The blank recipient and the missing title are deliberate: they lead to "Hi there" and to no
  // heading.
  Notice n{.to = "  ",
           .preview = "p",
           .lines = {"<script>alert(1)</script>", "Tom & \"Jerry\""},
           .note = "a <b>note</b>",
           .footerText = "You're getting this because you run Tessavine."};
  std::string html = n.HTML();
  EXPECT_TRUE(has(html, "&lt;script&gt;alert(1)&lt;/script&gt;"));
  // Finding the escaped form isn't enough, since a raw copy could stand elsewhere in the page.
  EXPECT_FALSE(has(html, "<script>"));
  EXPECT_TRUE(has(html, "Tom &amp; &quot;Jerry&quot;"));
  EXPECT_TRUE(has(html, "a &lt;b&gt;note&lt;/b&gt;"));
  EXPECT_TRUE(has(html, ">Hi there,<"));
  EXPECT_FALSE(has(html, "<h1"));
  // The "<br>" before and the "</td>" after show that the given footer stands alone, without the
  // account line.
  EXPECT_TRUE(has(html, "<br>You're getting this because you run Tessavine.</td>"));
}

TEST(Letters, TheFooterFallsBackToTheAccountLine) {
  std::string html = letter{}.html("Ann");
  EXPECT_TRUE(has(html, "<br>You're getting this because of your Tessavine account. Security emails can't be turned off."));
}

TEST(Letters, TheLogInAlertEscapesEveryValue) {
  std::string html = loginAlertEmail("Ann", "Chrome on Mac", "Leeds \"North\" & <Co>", "5 March 2026, 13:07 UTC");
  // The value's own marks must be escaped while the span written by the letter stays real markup.
  EXPECT_TRUE(has(html, "<b>Where:</b> Leeds &quot;North&quot; &amp; &lt;Co&gt; <span style=\"color:#6A6B70\">(approximate)</span>"));
  // The device is also found in the hidden preview, which is built separately from the paragraph.
  EXPECT_TRUE(has(html, "New log-in from Chrome on Mac."));
  EXPECT_TRUE(has(html, R"(href="https://tessavine.com/account#forgot")"));
}

}  // namespace
}  // namespace accounts

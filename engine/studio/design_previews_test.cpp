// GET /api/spreads/{index}/design-previews: every design a spread could take, shown on it, with
// the album left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/home_testing.h"
#include "core/json_fields.h"
#include "covers/cover_kit.h"
#include "covers/designs.h"
#include "studio/box_edits_testing.h"
#include "studio/edit/joining.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/spread_designs.h"
#include "studio/http.h"

namespace studio {
namespace {

using namespace boxtest;

[[maybe_unused]] auto* home = coretest::useTemporaryHome("tv-design-previews");

// The answer's keys in the order they were written: every preview is a spread, whose JSON starts
// with its index.
std::vector<std::string> keysOf(const std::string& body) {
  static const std::regex key(R"re("([^"]+)":\{"index":)re");
  std::vector<std::string> out;
  for (std::sregex_iterator it(body.begin(), body.end(), key), end; it != end; ++it) out.push_back((*it)[1]);
  return out;
}

std::string spreadText(album::Spread s) {
  s.key.clear();
  return core::json::to_text(s);
}

std::string previewText(const core::json::Value& v) {
  album::Spread s;
  EXPECT_TRUE(album::Decode(v, s));
  return spreadText(s);
}

// The album without the marks of what the designs wrote.
std::string withoutWrote(album::Album a) {
  for (album::Spread& s : a.spreads) {
    for (album::TextBox& t : s.texts) t.wrote.clear();
  }
  return core::json::to_text(a);
}

// A cover made by the catalogue design "plain", two spreads and a closing page, over photos whose
// palettes are all mostly red.
struct coverAlbum : Service {
  coverAlbum() {
    album::Album a = editAlbum({"cover", "", "", "closing"});
    for (photo::Photo& p : a.photos) {
      p.Palette.assign(64, 0);
      p.Palette[48] = 200;
    }
    open(a);
    const Response made = post("/api/spreads/0/design", R"({"design":"plain"})");
    EXPECT_EQ(made.status, 200) << made.body;
    std::lock_guard lock(s->mu);
    s->sess.history.clear();
  }
  Response previews(int spread = 0) { return get("/api/spreads/" + std::to_string(spread) + "/design-previews"); }
  void edit(const std::function<void(album::Spread&)>& change, int spread = 0) {
    std::lock_guard lock(s->mu);
    change(s->sess.design->spreads[static_cast<size_t>(spread)]);
  }
};

TEST(DesignPreviews, PagesAndSpreadsWithoutPhotosHaveNone) {
  struct tried {
    std::string name;
    std::string kind;
    bool photos;
  };
  for (const tried& c : std::vector<tried>{{"opening page", "opening", true},
                                           {"closing page", "closing", true},
                                           {"full spread without photos", "", false}}) {
    SCOPED_TRACE(c.name);
    Service svc;
    album::Album a = editAlbum({"cover", c.kind, ""});
    if (!c.photos) a.spreads[1].boxes.clear();
    svc.open(a);
    const Response res = svc.get("/api/spreads/1/design-previews");
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(bodyOf(res), core::json::Value::object());
    EXPECT_TRUE(withoutWrote(svc.albumNow()) == withoutWrote(a));
  }
}

TEST(DesignPreviews, WrongSpreadsAreRefusedByTheWrapper) {
  coverAlbum svc;
  EXPECT_EQ(svc.get("/api/spreads/9/design-previews").status, 404);
  EXPECT_EQ(svc.get("/api/spreads/x/design-previews").status, 400);
}

// Each featured design is shown exactly as choosing it would make the cover, "made" as starting
// the cover's own design afresh would, and "own" carries nothing but the colour.
TEST(DesignPreviews, ACatalogueCoverShowsEveryFeaturedDesignMadeAndOwn) {
  coverAlbum svc;
  const Response res = svc.previews();
  ASSERT_EQ(res.status, 200);
  const core::json::Value got = bodyOf(res);

  std::set<std::string> want = {"made", "own"};
  for (std::string_view id : covers::featuredDesigns()) {
    SCOPED_TRACE(std::string(id));
    const Response chosen = svc.post("/api/spreads/0/design", R"({"design":")" + std::string(id) + R"("})");
    if (chosen.status != 200) {
      EXPECT_FALSE(got.contains(std::string(id)));
      continue;
    }
    want.insert(std::string(id));
    ASSERT_TRUE(got.contains(std::string(id)));
    EXPECT_EQ(previewText(got[std::string(id)]), spreadText(svc.albumNow().spreads[0]));
    ASSERT_EQ(svc.post("/api/undo").status, 200);
  }
  EXPECT_GT(want.size(), 2u);
  ASSERT_EQ(svc.post("/api/spreads/0/design", R"({"design":"plain","fresh":true})").status, 200);
  EXPECT_EQ(previewText(got["made"]), spreadText(svc.albumNow().spreads[0]));
  ASSERT_EQ(svc.post("/api/undo").status, 200);

  const std::vector<std::string> keys = keysOf(res.body);
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()), want);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  // Every photo is as red as the first.
  const std::string colour = covers::photoColour(svc.albumNow().photos, 0, "plain");
  ASSERT_NE(colour, "#2E2C2A");
  EXPECT_NE(res.body.find(R"("own":{"index":0,"layoutName":"","moment":0,"boxes":[],"madeColour":")" + colour +
                          R"("})"),
            std::string::npos)
      << res.body.substr(0, 400);
}

// A group of designs the photographer opens is drawn on its own: the ids asked, each as choosing
// it would leave the spread, and nothing else (no featured design, no "made", no "own"); ids the
// spread cannot take are left out as a design that fails is.
TEST(DesignPreviews, AskedDesignsAloneAreDrawn) {
  struct tried {
    std::string name;
    int spread;
    std::string designs;
    std::set<std::string> want;
  };
  for (const tried& c : std::vector<tried>{
           {"designs beyond the featured ones", 0, "notebook,confetti,windowseat", {"notebook", "confetti", "windowseat"}},
           {"a featured design, asked twice", 0, "circle,plain,circle", {"circle", "plain"}},
           {"a classic look", 0, "magazine", {"magazine"}},
           {"a look is no cover", 0, "taped,blocks", {"blocks"}},
           {"looks on a full spread, a cover design left out", 1, "ghost,notebook,taped", {"ghost", "taped"}},
           {"nothing asked", 0, "", {}},
           {"nothing asked but commas", 0, ",,", {}},
           {"a closing page", 3, "notebook", {}},
       }) {
    SCOPED_TRACE(c.name);
    coverAlbum svc;
    const album::Album before = svc.albumNow();
    const std::string at = std::to_string(c.spread);
    const Response res = svc.get("/api/spreads/" + at + "/design-previews?designs=" + c.designs);
    ASSERT_EQ(res.status, 200) << res.body;
    EXPECT_TRUE(withoutWrote(svc.albumNow()) == withoutWrote(before)) << "a preview changes nothing";
    const core::json::Value got = bodyOf(res);
    const std::vector<std::string> keys = keysOf(res.body);
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()), c.want);
    EXPECT_EQ(keys.size(), c.want.size());
    for (const std::string& id : c.want) {
      SCOPED_TRACE(id);
      const Response chosen = svc.post("/api/spreads/" + at + "/design", R"({"design":")" + id + R"("})");
      ASSERT_EQ(chosen.status, 200) << chosen.body;
      ASSERT_TRUE(got.contains(id));
      EXPECT_EQ(previewText(got[id]), spreadText(svc.albumNow().spreads[static_cast<size_t>(c.spread)]));
      ASSERT_EQ(svc.post("/api/undo").status, 200);
    }
  }
}

// One id that names nothing the program can draw refuses the whole request, before any design is
// tried; without the query the answer is the one the editor has always had.
TEST(DesignPreviews, AnUnknownAskedDesignIsRefused) {
  struct tried {
    std::string designs, unknown;
  };
  for (const tried& c : std::vector<tried>{{"notebook,nosuch", "nosuch"},
                                           {"Notebook", "Notebook"},
                                           {"confetti,cover: plain", "cover: plain"},
                                           {"made", "made"},
                                           {"own", "own"}}) {
    SCOPED_TRACE(c.designs);
    coverAlbum svc;
    const album::Album before = svc.albumNow();
    const Response res = svc.get("/api/spreads/0/design-previews?designs=" + escapeQuery(c.designs));
    EXPECT_EQ(res.status, 400) << res.body;
    EXPECT_EQ(bodyOf(res).value("error", std::string()), "unknown design \"" + c.unknown + "\"");
    EXPECT_TRUE(core::json::to_text(svc.albumNow()) == core::json::to_text(before)) << "nothing was tried";
  }
  coverAlbum svc;
  const Response all = svc.previews();
  ASSERT_EQ(all.status, 200);
  const std::vector<std::string> keys = keysOf(all.body);
  std::set<std::string> offered(covers::featuredDesigns().begin(), covers::featuredDesigns().end());
  offered.insert({"made", "own"});
  for (const std::string& key : keys) EXPECT_TRUE(offered.contains(key)) << key;
  EXPECT_FALSE(std::count(keys.begin(), keys.end(), "notebook"));
}

TEST(DesignPreviews, OnlyACoverNamingADesignIsMadeAgain) {
  struct tried {
    std::string layoutName;
    bool made, own;
  };
  for (const tried& c : std::vector<tried>{{"cover: plain", true, true}, {"Custom", false, false}, {"plain", false, false}}) {
    SCOPED_TRACE(c.layoutName);
    coverAlbum svc;
    svc.edit([&](album::Spread& s) { s.layoutName = c.layoutName; });
    const core::json::Value got = bodyOf(svc.previews());
    EXPECT_EQ(got.contains("made"), c.made);
    EXPECT_EQ(got.contains("own"), c.own);
    EXPECT_TRUE(got.contains(std::string(covers::featuredDesigns().front())));
  }
}

TEST(DesignPreviews, AClassicLookIsMadeButHasNoOwnColour) {
  coverAlbum svc;
  const Response classic = svc.post("/api/spreads/0/design", R"({"design":"magazine"})");
  ASSERT_EQ(classic.status, 200) << classic.body;
  const core::json::Value got = bodyOf(svc.previews());
  EXPECT_TRUE(got.contains("made"));
  EXPECT_FALSE(got.contains("own"));
}

// The previews are tried on the open album itself: afterwards it is the album it was, and the
// cover's layout options and its names and date are untouched; only an older cover's design words
// learn what their design wrote.
TEST(DesignPreviews, TheAlbumAndTheCoversOptionsComeBack) {
  coverAlbum svc;
  svc.edit([](album::Spread& s) {
    for (album::TextBox& t : s.texts) t.wrote.clear();  // a cover saved before the marks
  });
  std::vector<spread::Option> options;
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.options[0] = {spread::Option{}, spread::Option{}};
    svc.s->sess.optionShown[0] = 1;
    svc.s->sess.designNames = "Someone Else";
    svc.s->sess.designDate = "1 May 2020";
    options = svc.s->sess.options[0];
  }
  const album::Album before = svc.albumNow();
  const size_t steps = svc.labels().size();
  ASSERT_EQ(svc.previews().status, 200);
  const album::Album after = svc.albumNow();
  EXPECT_TRUE(withoutWrote(after) == withoutWrote(before));
  EXPECT_TRUE(std::any_of(after.spreads[0].texts.begin(), after.spreads[0].texts.end(),
                          [](const album::TextBox& t) { return t.role == "design" && !t.wrote.empty(); }));
  std::lock_guard lock(svc.s->mu);
  EXPECT_EQ(svc.s->sess.options[0].size(), options.size());
  EXPECT_EQ(svc.s->sess.optionShown[0], 1);
  EXPECT_EQ(svc.s->sess.designNames, "Someone Else");
  EXPECT_EQ(svc.s->sess.designDate, "1 May 2020");
  EXPECT_EQ(svc.s->sess.history.earlier.size(), steps) << "a preview is no change";
}

// The program's own designers, except one that fails by throwing.
struct oneThrows : spreadDesigners {
  std::string id;
  explicit oneThrows(std::string id) : id(std::move(id)) {}
  core::Status catalogue(session& sess, int64_t index, std::string_view name, const std::vector<int64_t>& picks,
                         std::string_view title, std::string_view date, const covers::measurer& m) const override {
    if (name == id) {
      sess.design->spreads[static_cast<size_t>(index)].background = "#FF0000";  // half drawn
      sess.design->spreads[static_cast<size_t>(index) + 1].layoutName = "Stray";  // and astray
      throw std::runtime_error("broken design");
    }
    return spreadDesigners::catalogue(sess, index, name, picks, title, date, m);
  }
};

TEST(DesignPreviews, ADesignThatThrowsIsLeftOutAndChangesNothing) {
  coverAlbum svc;
  // Two featured designs that are drawn, besides the cover's own, which "made" draws again.
  std::vector<std::string> drawn;
  const core::json::Value all = bodyOf(svc.previews());
  for (std::string_view id : covers::featuredDesigns()) {
    if (id != "plain" && all.contains(std::string(id))) drawn.emplace_back(id);
  }
  ASSERT_GE(drawn.size(), 2u);
  const std::string broken = drawn.front(), fine = drawn.back();
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.designers = std::make_shared<oneThrows>(broken);
  }
  const album::Album before = svc.albumNow();
  const Response res = svc.previews();
  ASSERT_EQ(res.status, 200);
  const core::json::Value got = bodyOf(res);
  EXPECT_FALSE(got.contains(broken));
  EXPECT_TRUE(got.contains(fine));
  EXPECT_TRUE(got.contains("made"));
  EXPECT_TRUE(withoutWrote(svc.albumNow()) == withoutWrote(before));
}

// Each look's preview is the spread as choosing that look leaves it: laid on the spread's own
// arrangement (shuffled here), a finish over the spread's own paper, the spread's own words kept;
// the album is as it was afterwards.
TEST(DesignPreviews, EachLookPreviewsWhatApplyingItGives) {
  coverAlbum svc;
  ASSERT_EQ(svc.post("/api/spreads/1/shuffle", R"({"step":1})").status, 200);
  svc.edit(
      [](album::Spread& s) {
        s.background = "#2E4D4D";
        s.texture = album::Texture{.name = "canvas", .strength = 0.4};
        album::TextBox mine;
        mine.text = "our day";
        mine.area = {1, 1, 4, 1};
        album::TextBox designed;
        designed.text = "TITLE";
        designed.role = "design";
        designed.area = {1, 3, 4, 1};
        s.texts = {mine, designed};
      },
      1);
  const album::Album before = svc.albumNow();
  const Response res = svc.previews(1);
  ASSERT_EQ(res.status, 200);
  EXPECT_TRUE(core::json::to_text(svc.albumNow()) == core::json::to_text(before)) << "a preview changes nothing";
  const core::json::Value got = bodyOf(res);

  std::vector<std::string> looks(covers::finishes().begin(), covers::finishes().end());
  looks.insert(looks.end(), covers::paperLooks().begin(), covers::paperLooks().end());
  ASSERT_EQ(looks.size(), 11u);
  int shown = 0;
  for (const std::string& look : looks) {
    SCOPED_TRACE(look);
    const Response applied = svc.post("/api/spreads/1/design", R"({"design":")" + look + R"("})");
    EXPECT_EQ(applied.status == 200, got.contains(look)) << applied.body;
    if (applied.status == 200 && got.contains(look)) {
      ++shown;
      const album::Spread now = svc.albumNow().spreads[1];
      EXPECT_EQ(previewText(got[look]), spreadText(now));
      EXPECT_EQ(now.texts.front().text, "our day");
      if (covers::isFinish(look)) {
        EXPECT_EQ(now.background, "#2E4D4D") << "a finish keeps the spread's paper";
      }
    }
    ASSERT_EQ(svc.post("/api/undo").status, 200);
    ASSERT_TRUE(core::json::to_text(svc.albumNow()) == core::json::to_text(before));
  }
  EXPECT_GE(shown, 9);
}

TEST(DesignPreviews, AFullSpreadOffersTheProgramsElevenLooks) {
  coverAlbum svc;
  const Response res = svc.previews(1);
  ASSERT_EQ(res.status, 200);
  ASSERT_NE(bodyOf(res), core::json::Value::object());
  EXPECT_EQ(keysOf(res.body).size(), 11u);
}

}  // namespace
}  // namespace studio

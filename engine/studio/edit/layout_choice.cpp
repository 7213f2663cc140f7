/*
 * Works out layout options per spread, remembers them in the session and puts the chosen one on
 * the spread. optionsFor fills a spread's list through layoutsFor, which asks the engine or reuses
 * a remembered answer; nextLayout and chooseLayout then pick a position and hand that option to
 * apply, which lays it on and restores the hand work. `options` and `optionShown` run parallel to
 * the album's spreads, so code that reads them by index must go through optionsFor first, which
 * resets them when the counts differ. layoutsText adds one more memory, the JSON of the last list
 * answered.
 */
#include "studio/edit/layout_choice.h"

#include <algorithm>
#include <array>

#include "album/json.h"
#include "core/json_fields.h"
#include "spread/collage.h"
#include "spread/onepage.h"
#include "spread/options.h"
#include "studio/edit/build.h"
#include "studio/edit/keep_tweaks.h"
#include "studio/edit/print_finishes.h"

namespace studio {

namespace {

constexpr std::string_view kDesigned = "design:";

// With photos that show no faces the mosaic looks best, so the first mosaic goes to the front.
void mosaicFirst(std::vector<spread::Option>& opts) {
  auto it = std::find_if(opts.begin(), opts.end(), [](const spread::Option& o) { return o.Style == "mosaic"; });
  // Rotating only the front part keeps the other options in order: a, b, mosaic, c becomes mosaic,
  // a, b, c.
  if (it != opts.end()) std::rotate(opts.begin(), it, it + 1);
}

// The option shows the same on any spread: what withLayout reads of it is the same.
bool samePreview(const spread::Option& a, const spread::Option& b) {
  // When withLayout starts reading another field of an option, add it here too, or layoutsText
  // will go on answering with text made from the old value.
  return a.Name == b.Name && a.Style == b.Style && a.Boxes == b.Boxes && a.Background == b.Background &&
         a.RightPaper == b.RightPaper && a.Backdrop == b.Backdrop && a.Blocks == b.Blocks && a.Texts == b.Texts &&
         a.Texture == b.Texture && a.Ornaments == b.Ornaments;
}

// Where boxes lie, to a tenth of an inch, whatever their order.
std::vector<std::string> placesOf(const std::vector<album::PhotoBox>& boxes) {
  // One option is reused with a single box at a time, so each key describes one box alone. Sorting
  // the keys then makes two arrangements equal whatever order their boxes come in.
  spread::Option one;
  std::vector<std::string> out;
  for (const auto& b : boxes) {
    one.Boxes = {b};
    out.push_back(spread::lookKey(one));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The first option whose boxes lie where the spread's do; -1 when none does.
int64_t optionLaidOn(const std::vector<spread::Option>& opts, const album::Spread& s) {
  if (s.boxes.empty() || s.layoutName == "Custom") return -1;
  const std::vector<std::string> places = placesOf(s.boxes);
  // The name is compared first because it is cheap; the keys of an option's boxes are built only
  // when the names agree.
  for (size_t k = 0; k < opts.size(); ++k)
    if (opts[k].Name == s.layoutName && placesOf(opts[k].Boxes) == places) return static_cast<int64_t>(k);
  return -1;
}

// A hand arrangement shows none of the options.
int64_t shownOn(const session& s, int64_t spread) {
  // Reads `optionShown` by index without a check, so optionsFor must have lined it up with the
  // spreads beforehand.
  return s.design->spreads[spread].layoutName == "Custom" ? -1 : s.optionShown[static_cast<size_t>(spread)];
}

void append(std::vector<spread::Option>& to, std::vector<spread::Option> more) {
  to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

const layoutEngine& engineOf(const session& s) {
  static const layoutEngine own;
  return s.engine ? *s.engine : own;
}

const printFinishes& finishesOf(const session& s) {
  static const printFinishes none;
  return s.finishes ? *s.finishes : none;
}

int64_t seeded(int64_t seed, int64_t spread, int64_t held) {
  // The sum is made in unsigned numbers, where wrapping is defined; signed overflow would not be.
  // Seed 7, spread 2 and 16 options held give 25, so a further batch gets another seed than the
  // first, which used 9.
  return static_cast<int64_t>(static_cast<uint64_t>(seed) + static_cast<uint64_t>(spread) +
                              static_cast<uint64_t>(held));
}

int64_t stepped(int64_t k, int64_t step, int64_t n) {
  // Both parts are reduced before adding, so even a huge step cannot overflow. The % operator
  // keeps the sign of its left side, hence the last correction: k = 1, step = -3, n = 5 gives -2,
  // which becomes 3.
  int64_t r = step % n + k % n;  // within -2n + 2 .. 2n - 2
  r %= n;
  return r < 0 ? r + n : r;
}

std::vector<spread::Option> layoutEngine::options(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                                  const std::vector<int64_t>& ids, int64_t want,
                                                  int64_t seed) const {
  return spread::Options(spec, photos, ids, want, seed);
}

std::vector<spread::Option> layoutEngine::optionsOnPage(const album::Spec& spec,
                                                        const std::vector<photo::Photo>& photos,
                                                        const std::vector<int64_t>& ids, std::string_view page,
                                                        int64_t want, int64_t seed) const {
  return spread::OptionsOnPage(spec, photos, ids, page, want, seed);
}

std::vector<spread::Option> layoutEngine::moreOptions(const album::Spec& spec,
                                                      const std::vector<photo::Photo>& photos,
                                                      const std::vector<int64_t>& ids,
                                                      const std::vector<spread::Option>& held, int64_t want,
                                                      int64_t seed) const {
  return spread::MoreOptions(spec, photos, ids, held, want, seed);
}

std::vector<spread::Option> layoutEngine::collages(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                                   const std::vector<int64_t>& ids, std::string_view page,
                                                   int64_t seed) const {
  return spread::Collages(spec, photos, ids, page, seed);
}

std::vector<spread::Option> layoutEngine::titleGrids(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                                     const std::vector<int64_t>& ids, const titleWords& words) const {
  // The studio:: prefix reaches the free function that this member's name hides. Passing *this
  // lets an engine that overrides other methods have those overrides used for the grids as well.
  return studio::titleGrids(spec, photos, ids, words, *this);
}

void printFinishes::takeFinishOff(session& sess, int64_t spread) const { studio::takeFinishOff(sess, spread); }

std::optional<album::Spread> printFinishes::dressed(session& sess, int64_t spread,
                                                    const std::vector<album::PhotoBox>& boxes,
                                                    const std::string& finish, const album::Spread& s) const {
  // The second value tells whether the finish could be laid; when it is false the spread that came
  // with it is thrown away.
  auto [out, laid] = studio::dressed(sess, spread, boxes, finish, s);
  if (!laid) return std::nullopt;
  return out;
}

void writeView(core::json::Writer& w, const layoutView& v) {
  w.begin_object();
  w.key("name");
  w.value(v.name);
  // An empty style leaves the key out altogether, so a reader must allow for its absence.
  if (!v.style.empty()) {
    w.key("style");
    w.value(v.style);
  }
  w.key("kind");
  w.value(v.kind);
  w.key("spread");
  core::json::write_value(w, v.spread);
  w.end_object();
}

core::json::Value toJSON(const layoutView& v) {
  core::json::Writer w;
  writeView(w, v);
  // Parses the text writeView has just written, so the value and the text form carry the same
  // fields.
  return *core::json::parse(w.text());
}

std::string_view pageOfBox(const album::PhotoBox& box, double pageWidth) {
  // The tolerance keeps boxes that merely touch the fold on one page. With a page 10 inches wide,
  // a box from 2 to 10.005 is "left", one starting at 9.995 is "right", and one from 2 to 11 is
  // "both".
  bool startsLeft = box.area.x < pageWidth - 0.01;
  if (startsLeft && box.area.x + box.area.width > pageWidth + 0.01) return "both";
  return startsLeft ? "left" : "right";
}


// ---- the session's option cache ----

album::Spec specFor(const session& sess, int64_t spread) {
  return album::specOfSpread(sess.design->spec, sess.design->spreads[spread]);
}

// The ids follow the order of the boxes, and a photo placed twice appears twice.
std::vector<int64_t> photoIDsOn(const session& sess, int64_t spread) {
  std::vector<int64_t> ids;
  for (const auto& b : sess.design->spreads[spread].boxes) ids.push_back(b.photoId);
  return ids;
}

bool allDetails(const session& sess, const std::vector<int64_t>& ids) {
  const auto& photos = sess.design->photos;
  // An id outside the photo list is passed over as if it had no faces, and an empty list of ids
  // gives true; layoutsFor asks for at least four ids before relying on the answer.
  return std::none_of(ids.begin(), ids.end(), [&](int64_t id) {
    if (id < 0 || id >= static_cast<int64_t>(photos.size())) return false;
    const photo::Photo& p = photos[static_cast<size_t>(id)];
    return !p.Faces.empty() || p.FacesPending;
  });
}

void session::resetShuffle() {
  // With no album open the count is zero, which leaves both lists empty.
  size_t n = design ? design->spreads.size() : 0;
  options.assign(n, {});
  optionShown.assign(n, 0);
  pageShuffles.clear();
  layoutsAnswered.reset();
}

void resetLayoutOptions(session& sess) { sess.resetShuffle(); }

void resetLayoutOptions(session& sess, int64_t spread) {
  size_t n = sess.design ? sess.design->spreads.size() : 0;
  // A cache that no longer lines up with the spreads belongs to none of them.
  if (sess.options.size() != n || sess.optionShown.size() != n) sess.resetShuffle();
  // An index out of range is ignored, but only after the line above has had its chance to reset a
  // stale cache.
  if (spread < 0 || spread >= static_cast<int64_t>(n)) return;
  sess.options[static_cast<size_t>(spread)] = {};
  sess.optionShown[static_cast<size_t>(spread)] = 0;
}

void markCustom(session& sess, int64_t spread) {
  // The name does the real work: it makes shownOn answer -1 and stops optionLaidOn from matching,
  // so the 0 that the reset leaves in `optionShown` is not reported as the option shown.
  sess.design->spreads[spread].layoutName = "Custom";
  resetLayoutOptions(sess, spread);
}

namespace {

// The ask for the memo of the engine's answers, or none when an answer could depend on more than
// the photos at the ids: the engine finds photos by their id, which is their place in the list
// only while every photo's id is its place.
std::optional<layoutAsk> askOf(const album::Spec& spec, const std::string& page, int64_t seed,
                               const std::vector<photo::Photo>& photos, const std::vector<int64_t>& ids) {
  for (size_t k = 0; k < photos.size(); ++k) {
    if (photos[k].ID != static_cast<int64_t>(k)) return std::nullopt;
  }
  layoutAsk ask{spec, page, seed, kOptionsAsked, ids, {}};
  ask.photos.reserve(ids.size());
  for (int64_t id : ids) {
    if (id < 0 || id >= static_cast<int64_t>(photos.size())) return std::nullopt;
    // The record itself is copied into the ask, so the ask holds what the photo was at this
    // moment, its faces included, and not just its id.
    ask.photos.push_back(photos[static_cast<size_t>(id)]);
  }
  return ask;
}

}  // namespace

titleWords gridWords(const session& sess, size_t photos) {
  titleWords words{sess.designNames, "", sess.seed};
  // Only two grids carry the date, and reading it means going through every photo.
  for (const gridShape& g : gridShapes()) {
    // A grid of 3 rows and 3 columns matches 16 photos, twice its cells less one: 2 * (9 - 1). For
    // other counts the date stays empty.
    if (photos == 2 * static_cast<size_t>(g.rows * g.columns - 1)) words.date = albumDate(sess);
  }
  return words;
}

std::vector<spread::Option> layoutsFor(session& sess, int64_t spread, const std::vector<int64_t>& ids) {
  const layoutEngine& engine = engineOf(sess);
  album::Spec spec = specFor(sess, spread);
  std::string page = sess.design->spreads[spread].UsablePages();
  int64_t s = seeded(sess.seed, spread);
  const auto& photos = sess.design->photos;
  // Only the program's own engine answers the same to the same ask; one a test put in may not.
  std::optional<layoutAsk> ask;
  if (!sess.engine) ask = askOf(spec, page, s, photos, ids);
  // The title grids of a full spread also read the cover's words and the session's seed.
  const titleWords words = page == "both" ? gridWords(sess, ids.size()) : titleWords{};
  // The words join the ask before the lookup, so an answer made with other names, date or seed is
  // not meant to match.
  if (ask) ask->grid = words;
  if (ask) {
    if (const auto* kept = sess.layoutAnswers.find(*ask)) return *kept;
  }
  std::vector<spread::Option> opts = page == "both" ? engine.options(spec, photos, ids, kOptionsAsked, s)
                                                    : engine.optionsOnPage(spec, photos, ids, page, kOptionsAsked, s);
  // The order of appending matters, because `optionShown` and the choice sent to chooseLayout are
  // positions in this list.
  append(opts, engine.collages(spec, photos, ids, page, s));
  if (page == "both") append(opts, engine.titleGrids(spec, photos, ids, words));
  if (ids.size() >= 4 && allDetails(sess, ids)) mosaicFirst(opts);
  // Kept last, when the grids have been added and the mosaic moved, so a remembered answer has the
  // same order as a fresh one.
  if (ask) sess.layoutAnswers.keep(std::move(*ask), opts);
  return opts;
}

const std::vector<spread::Option>& optionsFor(session& sess, int64_t spread) {
  size_t n = sess.design->spreads.size();
  if (sess.options.size() != n || sess.optionShown.size() != n) sess.resetShuffle();
  auto& entry = sess.options[static_cast<size_t>(spread)];
  // An empty list stands for "not worked out yet", so a spread for which the engine finds nothing
  // is asked about again on the next call. The reference returned points into the session's cache
  // and goes stale when that cache is reset.
  if (entry.empty()) {
    entry = layoutsFor(sess, spread, photoIDsOn(sess, spread));
    // The spread may show another option than the first (the album builder's fresh look takes
    // one of the others): the list marks that one, and stepping on starts from it.
    if (int64_t k = optionLaidOn(entry, sess.design->spreads[spread]); k >= 0) {
      sess.optionShown[static_cast<size_t>(spread)] = k;
    }
  }
  return entry;
}

bool nextLayout(session& sess, int64_t spread, int64_t step) {
  // Called for its effect: it fills and lines up the cache, which is then taken again below as a
  // list that can grow.
  optionsFor(sess, spread);
  auto& opts = sess.options[static_cast<size_t>(spread)];
  if (opts.empty()) return false;
  int64_t n = static_cast<int64_t>(opts.size());
  int64_t k = sess.optionShown[static_cast<size_t>(spread)];
  if (k < 0 || k >= n) k = 0;
  // Written as step >= n - k so that no step overflows.
  if (step >= n - k && sess.design->spreads[spread].UsablePages() == "both") {
    // With 16 options and the last one shown, k = 15, a step of 1 meets n - k = 1 and asks for
    // more; the step then lands on 16, the first new one. If nothing new comes, it wraps round to
    // 0. A single batch is added per call, so a very long step may wrap as well.
    append(opts, engineOf(sess).moreOptions(specFor(sess, spread), sess.design->photos, photoIDsOn(sess, spread), opts,
                                              kOptionsAsked, seeded(sess.seed, spread, n)));
    n = static_cast<int64_t>(opts.size());
  }
  k = stepped(k, step, n);
  sess.optionShown[static_cast<size_t>(spread)] = k;
  // Must come before apply: layOn lays a finish again when the spread's design still names one.
  finishesOf(sess).takeFinishOff(sess, spread);
  // A copy, taken through the session after the finish is off, so apply does not depend on a
  // reference into a cache that it could change.
  spread::Option chosen = sess.options[static_cast<size_t>(spread)][static_cast<size_t>(k)];
  apply(sess, spread, chosen);
  // Set after apply, which replaces the whole spread. Position 0 is the engine's first proposal
  // and does not count as a pick.
  sess.design->spreads[spread].layoutPicked = k != 0;
  return true;
}

void apply(session& sess, int64_t spread, const spread::Option& option) {
  // The old boxes are copied because layOn overwrites them, and keepTweaks needs them as its
  // source.
  std::vector<album::PhotoBox> before = sess.design->spreads[spread].boxes;
  layOn(sess, spread, option);
  keepTweaks(sess.design->spreads[spread].boxes, before, sess.design->photos);
}

void layOn(session& sess, int64_t spread, const spread::Option& option) {
  album::Spread& live = sess.design->spreads[spread];
  // Copied before the spread is replaced, since a plain option clears the design name that the
  // test below still needs.
  album::Spread before = live;
  live = withLayout(before, option);
  if (covers::isFinish(before.design) && !std::string_view(option.Style).starts_with(kDesigned) &&
      before.UsablePages() == "both" && !option.Boxes.empty()) {
    // The finish goes over the new arrangement, so the plain spread is passed in already laid.
    // When the finish cannot be laid, that plain spread simply stays. Designed options,
    // single-page spreads and options without boxes skip this step.
    auto dressed = finishesOf(sess).dressed(sess, spread, option.Boxes, before.design, live);
    if (dressed) sess.design->spreads[spread] = std::move(*dressed);
  }
}

layoutList layoutChoices(session& sess, int64_t spread) {
  const auto& opts = optionsFor(sess, spread);
  const album::Spread& cur = sess.design->spreads[spread];
  layoutList out;
  out.layouts.reserve(opts.size());
  for (const auto& o : opts) {
    layoutView v;
    v.name = o.Name;
    v.style = o.Style;
    v.kind = std::string_view(o.Style).starts_with(kDesigned) ? "decorative" : "plain";
    // Made from a copy, so the live spread is untouched. Neither keepTweaks nor a finish is
    // applied here, so a preview can differ from what apply later puts on the spread.
    v.spread = withLayout(cur, o);
    v.spread.made.reset();
    v.spread.boxes.MarkArray();
    out.layouts.push_back(std::move(v));
  }
  out.shown = shownOn(sess, spread);
  return out;
}

core::Status chooseLayout(session& sess, int64_t spread, int64_t choice) {
  const auto& opts = optionsFor(sess, spread);
  // Refused before anything is changed, so a failed choice leaves the spread and its finish as
  // they were.
  if (choice < 0 || choice >= static_cast<int64_t>(opts.size())) {
    return core::fail("that layout isn't available for this spread");
  }
  album::Spread& s = sess.design->spreads[spread];
  // Choosing from the list takes a loose-print finish off for good.
  if (covers::isFinish(s.design)) s.design.clear();
  sess.optionShown[static_cast<size_t>(spread)] = choice;
  // Copied for the same reason as in nextLayout: apply works on the session that owns the list.
  spread::Option chosen = opts[static_cast<size_t>(choice)];
  apply(sess, spread, chosen);
  sess.design->spreads[spread].layoutPicked = choice != 0;
  return {};
}

// ---- routes ----

std::string layoutsText(session& s, int64_t spread) {
  // Has to come first, as the comparison below reads `optionShown` through shownOn and needs the
  // current options.
  const auto& opts = optionsFor(s, spread);
  const album::Spread& cur = s.design->spreads[spread];
  // The list is rebuilt only when something it shows changed: building every preview costs
  // far more than comparing what they were made from.
  if (const auto& m = s.layoutsAnswered; m && m->spread == spread && m->shown == shownOn(s, spread) &&
                                         m->from == cur &&
                                         std::equal(opts.begin(), opts.end(), m->options.begin(), m->options.end(),
                                                    samePreview)) {
    return m->text;
  }
  layoutList list = layoutChoices(s, spread);
  core::json::Writer w;
  w.begin_object();
  w.key("layouts");
  w.begin_array();
  for (const auto& v : list.layouts) writeView(w, v);
  w.end_array();
  w.key("shown");
  w.value(list.shown);
  w.end_object();
  // Keeps copies of the spread and its options, so later edits show up as differences in the
  // comparison above. There is room for one answer, so a list for another spread takes its place.
  auto made = std::make_shared<layoutListText>(layoutListText{spread, cur, opts, list.shown, w.take()});
  s.layoutsAnswered = made;
  return made->text;
}

}  // namespace studio

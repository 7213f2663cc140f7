#pragma once
// The layout options of each spread of the open album: what the layout engine proposes for the
// spread's photos, which one the spread shows, stepping through them and choosing one from the
// list. The options live in the session, in memory only, and are worked out the first time a
// spread needs them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "album/album.h"
#include "album/rules.h"
#include "covers/designs.h"
#include "photo/record.h"
#include "spread/option.h"
#include "studio/edit/session.h"
#include "studio/edit/title_grid.h"

namespace studio {

// How many options the engine is asked for at a time.
inline constexpr int64_t kOptionsAsked = 16;

// Where the option cache gets its options. The engine's own answers by default; tests put one in
// that counts calls and records seeds.
struct layoutEngine {
  virtual ~layoutEngine() = default;
  virtual std::vector<spread::Option> options(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                              const std::vector<int64_t>& ids, int64_t want, int64_t seed) const;
  virtual std::vector<spread::Option> optionsOnPage(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                                    const std::vector<int64_t>& ids, std::string_view page,
                                                    int64_t want, int64_t seed) const;
  virtual std::vector<spread::Option> moreOptions(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                                  const std::vector<int64_t>& ids,
                                                  const std::vector<spread::Option>& held, int64_t want,
                                                  int64_t seed) const;
  virtual std::vector<spread::Option> collages(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                               const std::vector<int64_t>& ids, std::string_view page,
                                               int64_t seed) const;
  // The title-grid looks that suit the photos of a full spread, with the cover's words in their
  // tiles; their other page takes this engine's arrangements.
  virtual std::vector<spread::Option> titleGrids(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                                 const std::vector<int64_t>& ids, const titleWords& words) const;
};

// Loose-print finishes as putting a layout on needs them: the program's own by default; tests put
// in one that writes down its calls.
struct printFinishes {
  virtual ~printFinishes() = default;
  // Takes a loose-print finish off the spread: its print looks, its design name and held things.
  virtual void takeFinishOff(session& sess, int64_t spread) const;
  // The spread with the finish laid over the boxes; none when it cannot be.
  virtual std::optional<album::Spread> dressed(session& sess, int64_t spread,
                                               const std::vector<album::PhotoBox>& boxes, const std::string& finish,
                                               const album::Spread& s) const;
};

// The engine and the finishes the session uses: its own unless a test put others in.
const layoutEngine& engineOf(const session& s);
const printFinishes& finishesOf(const session& s);

// What the title grids of `photos` photos on the open album read: the cover's names, the layout
// seed and, only where two grids could hold them, the album's date.
titleWords gridWords(const session& s, size_t photos);

// The seed of an engine call for a spread, wrapping round instead of overflowing.
int64_t seeded(int64_t seed, int64_t spread, int64_t held = 0);

// Where a step from position k lands among n > 0 options: 0 to n - 1 for any step.
int64_t stepped(int64_t k, int64_t step, int64_t n);

// One entry of the layout list: the spread as it would look with one option.
struct layoutView {
  std::string name;
  std::string style;
  std::string kind;  // "decorative" for a designed look, else "plain"
  album::Spread spread;
};

struct layoutList {
  std::vector<layoutView> layouts;
  int64_t shown = 0;
};

core::json::Value toJSON(const layoutView& v);

// The JSON text of a layout list with what it was made from.
struct layoutListText {
  int64_t spread = -1;
  album::Spread from;
  std::vector<spread::Option> options;
  int64_t shown = 0;
  std::string text;
};

// GET /api/spreads/{index}/layouts's answer: {"layouts": [...], "shown": n}.
std::string layoutsText(session& s, int64_t spread);


// "both" when the box crosses the fold by more than 0.01 inch each way, else the page its left
// edge lies on.
std::string_view pageOfBox(const album::PhotoBox& box, double pageWidth);


// Forgets every spread's cached layout options (as resetShuffle).
void resetLayoutOptions(session& sess);

// Forgets one spread's cached layout options; it shows the first again.
void resetLayoutOptions(session& sess, int64_t spread);

// The album's spec with the spread's own spacing laid over it.
album::Spec specFor(const session& sess, int64_t spread);

std::vector<int64_t> photoIDsOn(const session& sess, int64_t spread);

// No photo among the ids has faces or is still waiting for them.
bool allDetails(const session& sess, const std::vector<int64_t>& ids);

// The spread was arranged by hand: named "Custom", its options to be worked out afresh.
void markCustom(session& sess, int64_t spread);

// What the engine proposes for these photos on the spread; stores nothing.
std::vector<spread::Option> layoutsFor(session& sess, int64_t spread, const std::vector<int64_t>& ids);

// The spread's options, asking the engine only the first time.
const std::vector<spread::Option>& optionsFor(session& sess, int64_t spread);

// Steps through the spread's options (further ones past the end of a full spread); false when
// there are none.
bool nextLayout(session& sess, int64_t spread, int64_t step);

// Puts the option on the spread, keeping the hand work and a loose-print finish.
void apply(session& sess, int64_t spread, const spread::Option& option);

// The option's arrangement on the spread, a loose-print finish laid again over it; carries no
// hand work over (apply does).
void layOn(session& sess, int64_t spread, const spread::Option& option);

// The spread as every option would show it, and the option shown (-1 on a hand arrangement).
layoutList layoutChoices(session& sess, int64_t spread);

core::Status chooseLayout(session& sess, int64_t spread, int64_t choice);

}  // namespace studio

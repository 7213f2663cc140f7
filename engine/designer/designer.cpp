/*
 * Turns a guide plan into a build request, and a request into an album holding the shoot's photos
 * and the laid-out spreads. Build numbers its own copy of the photos, picks from it, has the picks
 * arranged and shared out, then lays the spreads out on several threads. Two kinds of number pass
 * between the steps: a photo id is an index into the album's photos, while the lists in Arranged
 * hold positions among the chosen photos. The numbering has to come first, because the chapter
 * lookup uses ids as indexes.
 */
#include "designer/designer.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <thread>
#include <utility>

#include "core/thread.h"
#include "spread/options.h"

namespace designer {

core::Result<Request> RequestFromPlan(const guide::Plan& plan, const guide::Guidelines& guidelines,
                                      const std::vector<photo::Photo>& photos, int64_t seed) {
  // A plan that cannot be built is refused with its first problem note; notes of other kinds are
  // passed over.
  if (!plan.CanBuild) {
    std::string problem = "unknown problem";
    for (const guide::Note& n : plan.Notes) {
      if (n.Kind == guide::NoteProblem) {
        problem = n.Message;
        break;
      }
    }
    return core::fail(core::errorf("the guidelines need a decision first: {}", problem));
  }
  auto spec = album::SpecFromSizeName(guidelines.SizeName, plan.Spreads);
  if (!spec) return core::fail(spec.error());
  // Any other value, "mix" for example, leaves the spacing that came with the page size.
  if (guidelines.Borders == "edge") {
    spec->margin = 0;
    spec->gap = 0.04;
    spec->fill = true;
  }
  if (guidelines.Frames == "even") {
    spec->frames = "even";
    spec->maxCrop = 0.2;
  }
  Request r;
  r.Spec = *spec;
  r.Photos = photos;
  r.PhotosToUse = plan.PhotosToUse;
  r.PhotosPerSpread = plan.PhotosPerSpread;
  r.Seed = seed;
  return r;
}

// The sum is done unsigned because signed overflow is undefined: seed 7 and index 2 give 9, and
// the largest seed plus 1 wraps to the smallest.
int64_t spreadSeed(int64_t seed, int64_t index) {
  return static_cast<int64_t>(static_cast<uint64_t>(seed) + static_cast<uint64_t>(index));
}

// Photos and moments go through the same permutation, so entry i of one still belongs to entry i
// of the other; `moments` must be parallel to `chosen` on entry.
Arranged arranged(const std::vector<photo::Photo>& chosen, const std::vector<int64_t>& moments, const Request& request) {
  std::vector<int64_t> chapters;
  // A chapter list of another length is ignored as a whole, and the photos are then arranged with
  // no chapters.
  if (request.ChapterOf.size() == request.Photos.size()) {
    chapters.reserve(chosen.size());
    for (const photo::Photo& p : chosen) chapters.push_back(request.ChapterOf[static_cast<size_t>(p.ID)]);
  }
  story::Arrangement order = story::Arrange(chosen, chapters, request.ChaptersApart);
  Arranged out;
  out.photos.reserve(chosen.size());
  out.moments.reserve(chosen.size());
  for (int64_t i : order.order) {
    out.photos.push_back(chosen[static_cast<size_t>(i)]);
    out.moments.push_back(moments[static_cast<size_t>(i)]);
  }
  out.spreads = story::ShareArranged(out.photos, request.Spec.spreads, request.PhotosPerSpread, order.turns, order.apart);
  return out;
}

// Counts the leading options close enough to the best score, then takes turns among them. With
// four good options, looks 0 to 4 take 0, 1, 2, 3, 0. The count stops at the first poor score, so
// the options must come best first; it starts at 1, so the remainder never divides by zero.
size_t FreshChoice(const std::vector<spread::Option>& options, int64_t freshLooks) {
  if (options.empty() || freshLooks <= 0) return 0;
  const double best = options.front().Score;
  int64_t good = 1;
  while (good < kFreshChoices && good < static_cast<int64_t>(options.size()) &&
         options[static_cast<size_t>(good)].Score >= best - kGoodScoreMargin)
    ++good;
  return static_cast<size_t>(freshLooks % good);
}

core::Result<album::Spread> buildSpread(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                        const std::vector<int64_t>& ids, int64_t index, int64_t seed,
                                        int64_t freshLooks) {
  // The search gives the same options whatever number is asked for; only the choice among
  // them differs with fresh looks.
  std::vector<spread::Option> options =
      spread::Options(spec, photos, ids, freshLooks > 0 ? kFreshChoices : 1, spreadSeed(seed, index));
  // Checked before the choice, since FreshChoice answers 0 for an empty list too. The message
  // counts spreads from 1.
  if (options.empty()) {
    return core::fail(core::errorf("spread {}: none of the layouts fit these {} photos", index + 1, ids.size()));
  }
  const size_t k = FreshChoice(options, freshLooks);
  album::Spread s;
  s.index = index;
  s.layoutName = std::move(options[k].Name);
  s.boxes = album::List<album::PhotoBox>(std::move(options[k].Boxes));
  return s;
}

core::Result<album::Album> Build(const Request& request) {
  if (request.Photos.empty()) return core::fail("there are no photos to build an album from");
  // Every photo id of the album is its index in the album's photos, whatever ids came in.
  std::vector<photo::Photo> photos = request.Photos;
  photo::numberInOrder(photos);
  const int64_t count =
      request.PhotosToUse < 1 ? static_cast<int64_t>(photos.size()) : request.PhotosToUse;

  pick::Choice choice = pick::ChooseWhy(photos, count, request.Who, request.Choosing, request.MomentOf);
  // Taken before arranging, while the photos are still in the order they were picked in.
  const std::vector<int64_t> moments = story::Moments(choice.photos);
  const Arranged arr = arranged(choice.photos, moments, request);

  album::Album a;
  a.spec = request.Spec;
  a.why = std::move(choice.why);
  const size_t n = arr.spreads.size();
  std::vector<std::vector<int64_t>> idsOf(n);
  for (size_t i = 0; i < n; ++i) {
    for (int64_t pos : arr.spreads[i]) idsOf[i].push_back(arr.photos[static_cast<size_t>(pos)].ID);
    idsOf[i] = pick::KeepApart(photos, idsOf[i]);
  }
  // Each spread's layout depends only on its own photos and seed, and the layout search is most
  // of a build's time: spreads are laid out side by side, with the answer as one at a time gives.
  std::vector<std::optional<core::Result<album::Spread>>> built(n);
  std::vector<std::exception_ptr> failed(n);
  // Each worker claims the next index from this counter, so no spread is done twice and each slot
  // of `built` and `failed` has one writer and needs no lock.
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next++) < n;) {
      // An exception that left a thread's function would end the program, so it is kept and thrown
      // again on the calling thread.
      try {
        built[i] = buildSpread(request.Spec, photos, idsOf[i], static_cast<int64_t>(i), request.Seed,
                               request.FreshLooks);
      } catch (...) {
        failed[i] = std::current_exception();
      }
    }
  };
  // hardware_concurrency may answer 0, hence the floor of 1. The calling thread is one of the
  // workers: 8 workers means 7 in the pool.
  const size_t workers = std::min<size_t>(n, std::max(1u, std::thread::hardware_concurrency()));
  {
    std::vector<core::JThread> pool;
    for (size_t w = 1; w < workers; ++w) pool.emplace_back(work);
    work();
  }
  // Going by index makes the lowest failing spread the one reported, whichever thread finished
  // first. An index without an exception has a result, because the workers claim them all.
  for (size_t i = 0; i < n; ++i) {
    if (failed[i]) std::rethrow_exception(failed[i]);
    core::Result<album::Spread>& s = *built[i];
    if (!s) return core::fail(s.error());
    // The moment of the spread's first photo in arranged order, whatever KeepApart put first.
    const std::vector<int64_t>& list = arr.spreads[i];
    s->moment = list.empty() ? 0 : arr.moments[static_cast<size_t>(list.front())];
    a.spreads.push_back(std::move(*s));
  }
  a.photos = album::List<photo::Photo>(std::move(photos));
  return a;
}

}  // namespace designer

/*
 * Divides a wanted number of photos over the moments of a shoot and picks within each moment.
 * fairShareByMoment drives the work: it sorts picks and photos into moments, sums the worth of the
 * picks, lets momentQuotas turn the sums into whole numbers, and lets coverPart fill each quota
 * with closeness as its measure. everyMomentKept takes a finished choice instead and swaps photos
 * in for named moments left empty. Photos travel as positions, so the photos, embeddings and group
 * numbers must be parallel lists of one shoot.
 */
#include <algorithm>
#include <cmath>
#include <map>

#include "pick/pick.h"
#include "story/story.h"

namespace pick {
namespace {

const photo::Photo& at(const Photos& photos, int64_t pos) { return photos[static_cast<size_t>(pos)]; }

// The first position of the list with the highest (or lowest) worth; none for an empty list.
template <class Better>
std::optional<int64_t> firstBy(const Photos& photos, const WhoList& who, const Positions& list, Better better) {
  std::optional<int64_t> best;
  double bestWorth = 0;
  for (int64_t p : list) {
    double w = worth(photos, who, p);
    // The test for an empty best comes first, so the starting worth of 0 is never compared. With a
    // strict comparison a tie keeps the earlier entry.
    if (!best || better(w, bestWorth)) {
      best = p;
      bestWorth = w;
    }
  }
  return best;
}

}  // namespace

std::vector<int64_t> momentQuotas(const std::vector<Positions>& picksByMoment, const std::vector<double>& weights,
                                  int64_t count) {
  const size_t n = picksByMoment.size();
  double total = 0;
  for (size_t j = 0; j < n && j < weights.size(); ++j) total += weights[j];
  // Without any worth to go by, every pick weighs the same: moments share by their pick counts.
  const bool byCount = !(total > 0);
  if (byCount) {
    total = 0;
    for (const Positions& p : picksByMoment) total += static_cast<double>(p.size());
  }

  std::vector<int64_t> quota(n, 0);
  std::vector<double> remainder(n, 0);
  int64_t given = 0;
  for (size_t j = 0; j < n; ++j) {
    const double room = static_cast<double>(picksByMoment[j].size());
    const double weight = byCount ? room : (j < weights.size() ? weights[j] : 0);
    // The cap keeps a heavy moment from being promised more photos than it has picks; what it
    // cannot use is handed out in the loop below. With 3 and 5 picks, weights 3 and 1 and a count
    // of 7, the shares are 3 (cut from 5.25) and 1.75. The test of the total avoids a division by
    // zero when no moment has picks.
    const double share = total > 0 ? std::min(room, static_cast<double>(count) * weight / total) : 0;
    quota[j] = static_cast<int64_t>(std::floor(share));
    remainder[j] = share - static_cast<double>(quota[j]);
    given += quota[j];
  }
  // The rest go one by one to the largest remainders (the first on a tie); once those are used,
  // to the first moment that still has room.
  while (given < count) {
    std::optional<size_t> best;
    for (size_t j = 0; j < n; ++j) {
      if (quota[j] >= static_cast<int64_t>(picksByMoment[j].size())) continue;
      if (!best || remainder[j] > remainder[*best]) best = j;
    }
    // Every moment is full, so a count above the number of picks ends here with fewer given.
    if (!best) break;
    ++quota[*best];
    // A used remainder drops below the unused ones, which are 0 or more, so a moment gets a second
    // extra photo only after the others with room had one. Three shares of 2.67 for a count of 8
    // become 3 3 2.
    remainder[*best] = -1;
    ++given;
  }
  return quota;
}

double closeness(const Photos& photos, const Embeddings& pictures, const std::vector<int64_t>& groupOf, int64_t a,
                 int64_t b) {
  if (a == b || groupOf[static_cast<size_t>(a)] == groupOf[static_cast<size_t>(b)]) return 1;
  const auto& pa = pictures[static_cast<size_t>(a)];
  const auto& pb = pictures[static_cast<size_t>(b)];
  if (pa.empty() || pb.empty()) return 0;
  // Stretches a likeness of 0.7 to 1 onto 0 to 1: 0.85 gives 0.5, and 0.7 or less covers nothing.
  double s = (likeness(pa, pb) - 0.7) / 0.3;
  if (s <= 0) return 0;
  const photo::Photo& x = at(photos, a);
  const photo::Photo& y = at(photos, b);
  if (x.HasTime && y.HasTime) {
    // The absolute value makes the order of the two photos irrelevant. Ten minutes apart halve the
    // closeness, 40 minutes divide it by 5.
    double minutes = std::abs(static_cast<double>(y.TakenAt.sub_ns(x.TakenAt)) / 60e9);
    s /= 1 + minutes / 10;
  }
  // Only the photo itself and its group mates reach 1. The cap holds a photo of another group just
  // below them, even with an identical picture.
  return std::min(s, 0.99);
}

Positions coverPart(const Photos& photos, const WhoList& who, const Embeddings& pictures,
                    const std::vector<int64_t>& groupOf, const Positions& picks, const Positions& momentPhotos,
                    int64_t quota) {
  // Past this line the quota is below the number of picks, which is why the resize further down
  // only ever shortens the list.
  if (quota >= static_cast<int64_t>(picks.size())) return picks;
  if (quota <= 0) return {};
  size_t withPicture = 0;
  for (int64_t p : momentPhotos) withPicture += pictures[static_cast<size_t>(p)].empty() ? 0 : 1;
  // When half or more of the moment's photos lack a picture, closeness has too little to go on and
  // worth alone decides. Five photos with 2 pictures take this branch (5 >= 4); with 3 pictures
  // they do not.
  if (momentPhotos.size() >= 2 * withPicture) {
    Positions best = worthiestFirst(photos, who, picks);
    best.resize(static_cast<size_t>(quota));
    return best;
  }

  // Greedy coverage: each time take the pick that best covers what is not yet covered, its gain
  // weighed by its worth.
  const size_t np = picks.size(), nm = momentPhotos.size();
  // One row per pick and one column per photo of the moment, computed once because closeness
  // depends on the pair and not on the round.
  std::vector<double> table(np * nm);
  for (size_t i = 0; i < np; ++i) {
    for (size_t j = 0; j < nm; ++j) table[i * nm + j] = closeness(photos, pictures, groupOf, picks[i], momentPhotos[j]);
  }
  std::vector<double> worths(np);
  for (size_t i = 0; i < np; ++i) worths[i] = worth(photos, who, picks[i]);
  std::vector<double> covered(nm, 0);
  std::vector<bool> taken(np, false);
  Positions out;
  for (int64_t round = 0; round < quota; ++round) {
    std::optional<size_t> best;
    // Starting below 0 lets a pick without any gain still win, so the quota is filled even when
    // the moment is already fully covered.
    double bestScore = -1;
    for (size_t i = 0; i < np; ++i) {
      if (taken[i]) continue;
      double gain = 0;
      for (size_t j = 0; j < nm; ++j) gain += std::max(0.0, table[i * nm + j] - covered[j]);
      // The added 0.3 keeps a pick of worth 0 in the running through its gain.
      double score = gain * (0.3 + worths[i]);
      if (score > bestScore) {
        bestScore = score;
        best = i;
      }
    }
    if (!best) break;
    taken[*best] = true;
    out.push_back(picks[*best]);
    for (size_t j = 0; j < nm; ++j) covered[j] = std::max(covered[j], table[*best * nm + j]);
  }
  return out;
}

Positions fairShareByMoment(const Photos& photos, const WhoList& who, const Groups& groups, const Positions& picks,
                            int64_t count) {
  const std::vector<int64_t> moment = story::Moments(photos);
  // Starting at -1 makes an empty list give zero moments, since the sizes below are the last
  // moment number plus one.
  int64_t lastPickMoment = -1, lastMoment = -1;
  for (int64_t p : picks) lastPickMoment = std::max(lastPickMoment, moment[static_cast<size_t>(p)]);
  for (int64_t m : moment) lastMoment = std::max(lastMoment, m);

  // Reaches only to the last moment that has a pick. photosByMoment is at least as long, because
  // each pick is itself one of the photos, so one index serves both.
  std::vector<Positions> picksByMoment(static_cast<size_t>(lastPickMoment + 1));
  for (int64_t p : picks) picksByMoment[static_cast<size_t>(moment[static_cast<size_t>(p)])].push_back(p);
  std::vector<Positions> photosByMoment(static_cast<size_t>(lastMoment + 1));
  for (size_t i = 0; i < photos.size(); ++i) photosByMoment[static_cast<size_t>(moment[i])].push_back(static_cast<int64_t>(i));

  std::vector<double> weights(picksByMoment.size(), 0);
  for (size_t j = 0; j < picksByMoment.size(); ++j) {
    for (int64_t p : picksByMoment[j]) weights[j] += worth(photos, who, p);
  }
  const std::vector<int64_t> quotas = momentQuotas(picksByMoment, weights, count);
  const Embeddings pictures = picturesOf(photos);
  const std::vector<int64_t> groupOf = groupNumbers(groups, photos.size());

  Positions chosen;
  for (size_t j = 0; j < picksByMoment.size(); ++j) {
    const int64_t q = std::min(quotas[j], static_cast<int64_t>(picksByMoment[j].size()));
    Positions part = coverPart(photos, who, pictures, groupOf, picksByMoment[j], photosByMoment[j], q);
    // Moments follow in order, but within a moment the photos stand in the order coverPart took
    // them, which need not be ascending.
    chosen.insert(chosen.end(), part.begin(), part.end());
  }
  return chosen;
}

Positions everyMomentKept(const Photos& photos, const WhoList& who, const std::vector<std::string>& momentWords,
                          const Positions& picks, const Positions& chosen) {
  // Words of another length cannot be matched to positions, and the indexing below relies on one
  // word per photo.
  if (momentWords.size() != photos.size() || chosen.empty()) return chosen;
  auto wordOf = [&](int64_t p) -> const std::string& { return momentWords[static_cast<size_t>(p)]; };

  std::map<std::string, int64_t> inShoot, inChoice;
  for (const std::string& w : momentWords) {
    if (!w.empty()) ++inShoot[w];
  }
  for (int64_t p : chosen) ++inChoice[wordOf(p)];

  std::vector<std::pair<std::string, int64_t>> missing;
  for (const auto& [word, n] : inShoot) {
    if (n >= 2 && inChoice[word] == 0) missing.emplace_back(word, n);
  }
  // Most photos first; the map already gave equal counts in byte order of the word.
  std::stable_sort(missing.begin(), missing.end(), [](const auto& a, const auto& b) { return a.second > b.second; });

  std::vector<bool> isPick(photos.size(), false);
  for (int64_t p : picks) isPick[static_cast<size_t>(p)] = true;

  // The worthiest unrejected photo of the moment, among its picks first.
  auto bestOfMoment = [&](const std::string& word) {
    Positions picked, all;
    for (size_t i = 0; i < photos.size(); ++i) {
      if (momentWords[i] != word || photos[i].Rejected) continue;
      all.push_back(static_cast<int64_t>(i));
      if (isPick[i]) picked.push_back(static_cast<int64_t>(i));
    }
    auto higher = [](double a, double b) { return a > b; };
    // Photos outside the picks get a turn only when the moment has no unrejected pick. If all its
    // photos are rejected, the result is empty and the swap is skipped.
    if (auto best = firstBy(photos, who, picked, higher)) return best;
    return firstBy(photos, who, all, higher);
  };
  // The least worthy entry whose moment can spare it: no moment, or one still chosen twice.
  auto leastWorthSpare = [&](const Positions& working, const std::map<std::string, int64_t>& counts) {
    std::optional<size_t> best;
    double bestWorth = 0;
    for (size_t k = 0; k < working.size(); ++k) {
      const std::string& w = wordOf(working[k]);
      if (!w.empty()) {
        auto c = counts.find(w);
        // A moment chosen once is protected. That includes photos swapped in earlier, so one
        // rescue cannot undo another.
        if (c == counts.end() || c->second < 2) continue;
      }
      double v = worth(photos, who, working[k]);
      if (!best || v < bestWorth) {
        best = k;
        bestWorth = v;
      }
    }
    return best;
  };

  Positions working = chosen;
  for (const auto& [word, n] : missing) {
    std::optional<int64_t> add = bestOfMoment(word);
    std::optional<size_t> give = leastWorthSpare(working, inChoice);
    if (!add || !give) continue;
    // The counts must move with every swap, because leastWorthSpare reads them on the next round.
    // The new photo takes over the old one's slot, so the length stays the same but the order may
    // stop being ascending. It cannot be a duplicate, as its moment had a count of 0.
    --inChoice[wordOf(working[*give])];
    working[*give] = *add;
    ++inChoice[word];
  }
  return working;
}

}  // namespace pick

// The words a cover starts from: the couple's names and the day of the shoot.
#include <array>
#include <map>

#include <fmt/format.h>

#include "core/text.h"
#include "studio/edit/build.h"
#include "studio/edit/cover_designs.h"

namespace studio {

namespace {

constexpr std::array<const char*, 12> kMonths = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                                 "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

}  // namespace

std::string coupleNames(const session& sess, const editContext& ctx) {
  if (sess.projectID.empty()) return {};
  return coupleNames(ctx.record);
}

std::string shootDate(const std::vector<photo::Photo>& photos) {
  std::map<std::string, int> counts;
  std::string best;
  int most = 0;
  for (const photo::Photo& p : photos) {
    if (!p.HasTime) continue;
    auto c = p.TakenAt.civil();
    std::string day = std::to_string(c.day) + " " + kMonths[static_cast<size_t>(c.month - 1)] + " " +
                      fmt::format("{:04d}", c.year);
    // Strictly more: a later day that only draws level never takes the lead.
    if (int n = ++counts[day]; n > most) {
      most = n;
      best = day;
    }
  }
  return best;
}

std::string albumDate(const session& sess) {
  if (sess.design) {
    if (!sess.design->coverDate.empty()) return sess.design->coverDate;
    return shootDate(sess.design->photos);
  }
  return shootDate(sess.shoot);
}

}  // namespace studio

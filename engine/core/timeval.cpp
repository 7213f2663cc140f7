/*
 * Converts between moments, civil dates and RFC 3339 text. A Time keeps UTC seconds with the
 * offset beside them: from_civil subtracts the offset and civil() adds it back, both resting on
 * the pair of day-count functions. Formatting goes through civil(); parsing checks the fields
 * first and then calls from_civil, which checks nothing itself.
 */
#include "core/timeval.h"

#include <limits>

#include <fmt/format.h>

namespace core {

int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // Years run from March here, so a leap day comes last and shifts no other day. 2024-02-29 counts
  // as year 2023 with doy 337 + 29 - 1 = 365.
  y -= m <= 2;
  // Rounds down for negative years too: -1 gives era -1 and yoe 399, keeping the unsigned values
  // below in range.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civil_from_days(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. The last term matters on day 146096 alone,
  // which would otherwise give year 400 instead of 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

int64_t Time::sub_ns(const Time& o) const {
  // Nanoseconds since 1970 overflow 64 bits after about 292 years, and the zero time lies far
  // beyond that, hence the 128-bit sums.
  __int128 a = static_cast<__int128>(unix_sec) * 1000000000 + nsec;
  __int128 b = static_cast<__int128>(o.unix_sec) * 1000000000 + o.nsec;
  __int128 d = a - b;
  if (d > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
  if (d < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}

Time Time::add_ns(int64_t ns) const {
  Time t = *this;
  int64_t s = ns / 1000000000;
  int64_t r = ns % 1000000000;
  t.unix_sec += s;
  int64_t n = t.nsec + r;
  // The remainder has the sign of ns, so with nsec in range one borrow or carry is enough: 0 plus
  // -1 becomes 999999999 in the second before.
  if (n < 0) {
    n += 1000000000;
    t.unix_sec -= 1;
  } else if (n >= 1000000000) {
    n -= 1000000000;
    t.unix_sec += 1;
  }
  t.nsec = static_cast<int32_t>(n);
  return t;
}

Time Time::now() {
  auto d = std::chrono::system_clock::now().time_since_epoch();
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  Time t;
  t.unix_sec = ns / 1000000000;
  t.nsec = static_cast<int32_t>(ns % 1000000000);
  std::time_t now = static_cast<std::time_t>(t.unix_sec);
  std::tm tm{};
  localtime_r(&now, &tm);
  t.offset_sec = static_cast<int32_t>(tm.tm_gmtoff);
  return t;
}

Time Time::from_civil(int year, int month, int day, int hour, int min, int sec, int32_t nsec, int32_t offset_sec) {
  Time t;
  int64_t days = days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  t.unix_sec = days * 86400 + hour * 3600 + min * 60 + sec - offset_sec;
  t.nsec = nsec;
  t.offset_sec = offset_sec;
  return t;
}

Time::Civil Time::civil() const {
  int64_t local = unix_sec + offset_sec;
  // Rounds down before 1970: local -1 gives day -1 and 86399 seconds, which is 23:59:59.
  int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  int64_t secs = local - days * 86400;
  int64_t y;
  unsigned m, d;
  civil_from_days(days, y, m, d);
  return Civil{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d), static_cast<int>(secs / 3600),
               static_cast<int>(secs % 3600 / 60), static_cast<int>(secs % 60)};
}

std::string format_rfc3339(const Time& t) {
  Time::Civil c = t.civil();
  std::string s = fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}", c.year, c.month, c.day, c.hour, c.min, c.sec);
  if (t.nsec != 0) {
    // Nine digits keep the leading zeros: 1 stays "000000001", while 120000000 is cut to "12".
    std::string frac = fmt::format("{:09d}", t.nsec);
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    s += "." + frac;
  }
  if (t.offset_sec == 0) {
    s += "Z";
  } else {
    int off = t.offset_sec;
    char sign = off < 0 ? '-' : '+';
    if (off < 0) off = -off;
    s += fmt::format("{}{:02d}:{:02d}", sign, off / 3600, off / 60 % 60);
  }
  return s;
}

Result<Time> parse_rfc3339(std::string_view s) {
  auto bad = [&] { return fail(fmt::format("parsing time \"{}\": not an RFC 3339 time", s)); };
  auto digits = [&](size_t pos, size_t n, int& out) {
    if (pos + n > s.size()) return false;
    int v = 0;
    for (size_t i = pos; i < pos + n; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
  };
  int y, mo, d, h, mi, se;
  // The shortest form, with a plain Z, has 20 characters; checking that first keeps the fixed
  // indexes inside s.
  if (s.size() < 20 || !digits(0, 4, y) || s[4] != '-' || !digits(5, 2, mo) || s[7] != '-' || !digits(8, 2, d) ||
      (s[10] != 'T' && s[10] != 't') || !digits(11, 2, h) || s[13] != ':' || !digits(14, 2, mi) || s[16] != ':' ||
      !digits(17, 2, se)) {
    return bad();
  }
  static constexpr int mdays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // The month is checked before it indexes mdays. February allows 29 there, so the leap test has
  // to refuse it in other years; second 60 is refused too.
  if (mo < 1 || mo > 12 || d < 1 || d > mdays[mo - 1] || (mo == 2 && d == 29 && !leap) || h > 23 || mi > 59 || se > 59) {
    return bad();
  }
  size_t pos = 19;
  int32_t nsec = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    size_t start = pos;
    int64_t scale = 100000000;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      // Digits after the ninth are read but dropped, so the fraction is truncated, not rounded.
      if (pos - start < 9) {
        nsec += static_cast<int32_t>((s[pos] - '0') * scale);
        scale /= 10;
      }
      ++pos;
    }
    if (pos == start) return bad();
  }
  int32_t off = 0;
  if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
    ++pos;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    int oh, om;
    // digits checks its own bounds, but the colon is read directly and needs the test before it.
    if (!digits(pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' || !digits(pos + 4, 2, om) || oh > 23 ||
        om > 59) {
      return bad();
    }
    off = (oh * 3600 + om * 60) * (s[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return bad();
  }
  if (pos != s.size()) return bad();
  return Time::from_civil(y, mo, d, h, mi, se, nsec, off);
}

}  // namespace core

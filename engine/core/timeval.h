#pragma once
// A moment with the zone offset it was given in, as the records write it: RFC 3339 with the
// offset, fractional seconds only when not zero and without trailing zeros; the zero time is
// "0001-01-01T00:00:00Z".
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.h"

namespace core {

struct Time {
  static constexpr int64_t kZeroUnix = -62135596800;  // 0001-01-01T00:00:00Z
  int64_t unix_sec = kZeroUnix;  // seconds since 1970-01-01 UTC
  int32_t nsec = 0;              // 0 ..< 1e9
  int32_t offset_sec = 0;        // zone offset east of UTC

  bool is_zero() const { return unix_sec == kZeroUnix && nsec == 0; }
  // Same instant, whatever the zone.
  bool same_instant(const Time& o) const { return unix_sec == o.unix_sec && nsec == o.nsec; }
  bool operator==(const Time&) const = default;
  // Nanoseconds from o to this (this − o), saturating at the 64-bit range.
  int64_t sub_ns(const Time& o) const;
  Time add_ns(int64_t ns) const;
  bool before(const Time& o) const { return unix_sec < o.unix_sec || (unix_sec == o.unix_sec && nsec < o.nsec); }
  bool after(const Time& o) const { return o.before(*this); }

  static Time now();
  // A moment from a civil date and clock in the given offset.
  static Time from_civil(int year, int month, int day, int hour, int min, int sec, int32_t nsec, int32_t offset_sec);
  // Civil fields in this time's own offset.
  struct Civil {
    int year, month, day, hour, min, sec;
  };
  Civil civil() const;
};

std::string format_rfc3339(const Time& t);
Result<Time> parse_rfc3339(std::string_view s);

// Days since 1970-01-01 for a proleptic Gregorian date, and back.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d);
void civil_from_days(int64_t z, int64_t& y, unsigned& m, unsigned& d);

}  // namespace core

/*
 * Splits UTC seconds since 1970 into calendar fields by arithmetic alone and prints them, without
 * the C library's time zone functions.
 */
#include "inbox/utc_time.h"

#include <cstdint>
#include <cstdio>

namespace tyx::inbox {

namespace {

struct Civil {
  std::int64_t year;
  int month, day, hour, minute, second;
};

// The proleptic Gregorian calendar from a day count (days from civil, run
// backwards: eras of 400 years of 146097 days).
Civil CivilOf(UnixSeconds seconds) {
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  // Division rounds toward zero, so times before 1970 need this: -1 gives day 0 and rest -1, which
  // become day -1 and 86399, or 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Days now count from 1 March of year 0, so a leap day falls at the end of its year.
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months count from March as 0. For second 0, dayOfYear is 306 and shifted 10, giving 1 January
  // and a year one higher, 1970.
  const std::int64_t shifted = (5 * dayOfYear + 2) / 153;
  Civil civil{};
  civil.day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
  civil.month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
  civil.year = yearOfEra + era * 400 + (civil.month <= 2 ? 1 : 0);
  civil.hour = static_cast<int>(rest / 3600);
  civil.minute = static_cast<int>(rest % 3600 / 60);
  civil.second = static_cast<int>(rest % 60);
  return civil;
}

}  // namespace

std::string IsoTime(UnixSeconds seconds) {
  const Civil c = CivilOf(seconds);
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02dZ", static_cast<long long>(c.year), c.month, c.day,
                c.hour, c.minute, c.second);
  return text;
}

std::string ShortTime(UnixSeconds seconds) {
  const Civil c = CivilOf(seconds);
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d", static_cast<long long>(c.year), c.month, c.day,
                c.hour, c.minute);
  return text;
}

}  // namespace tyx::inbox

#pragma once
// Calendar dates and time stamps with microseconds and an optional UTC
// offset. All display forms go through the formatting helpers of the
// configuration; this type only knows ISO text and the strftime subset the
// system uses (%d %m %Y %y %H %M %S %f and %%).

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnek {

struct Date {
    int year = 1970;
    int month = 1;
    int day = 1;

    static bool valid(int y, int m, int d);
    static std::optional<Date> from_ymd(int y, int m, int d);
    static Date today();
    // Days since 0001-01-01 (proleptic Gregorian), and back.
    std::int64_t ordinal() const;
    static Date from_ordinal(std::int64_t ord);
    Date add_days(std::int64_t days) const { return from_ordinal(ordinal() + days); }
    // 0 = Monday ... 6 = Sunday.
    int weekday() const;

    std::string iso() const;  // YYYY-MM-DD
    std::string format(std::string_view fmt) const;

    auto operator<=>(const Date&) const = default;
};

struct DateTime {
    Date date;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0;
    // Minutes east of UTC when the time carries an offset.
    std::optional<int> utc_offset_minutes;

    static std::optional<DateTime> from_parts(int y, int mo, int d, int h = 0, int mi = 0, int s = 0,
                                              int us = 0);
    // Local wall-clock time, no offset.
    static DateTime now();
    static DateTime at_midnight(const Date& d) {
        DateTime out;
        out.date = d;
        return out;
    }

    // Seconds since 0001-01-01 00:00 ignoring the offset (naive arithmetic).
    std::int64_t naive_seconds() const;
    DateTime add_seconds(std::int64_t s) const;

    // ISO form: "YYYY-MM-DDTHH:MM:SS[.ffffff][+HH:MM]".
    std::string iso(char sep = 'T') const;
    std::string format(std::string_view fmt) const;

    bool operator==(const DateTime&) const = default;
    // Orders by the naive wall-clock value.
    std::strong_ordering operator<=>(const DateTime& o) const;
};

// ISO 8601 readers with the rules of Python's fromisoformat: extended or
// basic calendar dates, one separator character, hours with optional
// minutes, seconds and fraction, optional "Z" or UTC offset.
std::optional<Date> parse_iso_date(std::string_view text);
std::optional<DateTime> parse_iso_datetime(std::string_view text);

// strptime for the numeric fields %d %m %Y %H %M %S (one or two digits,
// four for the year); the whole text must match.
std::optional<DateTime> parse_with_format(std::string_view text, std::string_view fmt);

}  // namespace varnek

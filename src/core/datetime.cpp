/*
 * Implements calendar dates and date-times: validation, day numbers, formatting and parsing. Date
 * arithmetic goes through ordinal() and from_ordinal(), which turn a date into a running day count
 * and back; DateTime adds the seconds of the day on top. ISO parsing walks a text once from left
 * to right with Scanner, scan_date and scan_time taking their parts in turn, while
 * parse_with_format follows a pattern instead. Malformed text and dates that do not exist give no
 * value. An offset from UTC is carried along and printed, but the fields stay wall-clock time.
 */
#include "core/datetime.h"

#include <chrono>
#include <ctime>

#include "core/number_text.h"

namespace varnek {

namespace {

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table unchecked; Date::valid tests the month before calling
// this.
int days_in_month(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (m == 2 && is_leap(y)) ? 29 : kDays[m - 1];
}

std::string two(int v) { return number::padded(v, 2); }

std::string offset_text(int minutes) {
    // The sign is taken off first, since dividing a negative number would leave a negative
    // remainder: -330 is printed as "-05:30".
    char sign = minutes < 0 ? '-' : '+';
    int m = minutes < 0 ? -minutes : minutes;
    return std::string(1, sign) + two(m / 60) + ":" + two(m % 60);
}

// Formats the strftime subset shared by Date and DateTime.
std::string format_fields(std::string_view fmt, const Date& d, int h, int mi, int s, int us) {
    std::string out;
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != '%' || i + 1 >= fmt.size()) {
            out += fmt[i];
            continue;
        }
        char c = fmt[++i];
        switch (c) {
            case 'd': out += two(d.day); break;
            case 'm': out += two(d.month); break;
            case 'Y': out += number::padded(d.year, 4); break;
            case 'y': out += two(d.year % 100); break;
            case 'H': out += two(h); break;
            case 'M': out += two(mi); break;
            case 'S': out += two(s); break;
            case 'f': out += number::padded(us, 6); break;
            case '%': out += '%'; break;
            default: out += '%'; out += c; break;
        }
    }
    return out;
}

// Cursor over a text it does not own, so the text must outlive it. A failed digits() does not step
// back; callers give up the whole parse at that point. skip() does not check for the end, so look
// at done() or the current character first.
class Scanner {
public:
    explicit Scanner(std::string_view t) : t_(t) {}
    bool done() const { return i_ >= t_.size(); }
    char peek() const { return done() ? '\0' : t_[i_]; }
    std::size_t pos() const { return i_; }
    void skip() { ++i_; }
    bool eat(char c) {
        if (peek() != c) return false;
        ++i_;
        return true;
    }
    // Exactly n digits.
    std::optional<int> digits(int n) {
        int v = 0;
        for (int k = 0; k < n; ++k) {
            if (done() || t_[i_] < '0' || t_[i_] > '9') return std::nullopt;
            v = v * 10 + (t_[i_++] - '0');
        }
        return v;
    }
    bool at_digit() const { return !done() && t_[i_] >= '0' && t_[i_] <= '9'; }
    std::string_view rest() const { return t_.substr(i_); }

private:
    std::string_view t_;
    std::size_t i_ = 0;
};

std::optional<Date> scan_date(Scanner& sc) {
    auto y = sc.digits(4);
    if (!y) return std::nullopt;
    // The first hyphen decides the form: "2024-03-05" and "20240305" are read, "2024-0305" is not.
    // Text after the day is left for the caller.
    bool extended = sc.eat('-');
    auto m = sc.digits(2);
    if (!m) return std::nullopt;
    if (extended && !sc.eat('-')) return std::nullopt;
    auto d = sc.digits(2);
    if (!d) return std::nullopt;
    return Date::from_ymd(*y, *m, *d);
}

// Reads "HH[:MM[:SS[.ffffff]]]" or the basic "HH[MM[SS[.ffffff]]]".
bool scan_time(Scanner& sc, int& h, int& mi, int& s, int& us) {
    auto hh = sc.digits(2);
    if (!hh) return false;
    h = *hh;
    mi = s = us = 0;
    bool extended = false;
    if (sc.peek() == ':') {
        extended = true;
        sc.skip();
    }
    if (sc.at_digit()) {
        auto mm = sc.digits(2);
        if (!mm) return false;
        mi = *mm;
        // The extended form needs another colon before the seconds, the basic form just another
        // digit. In "10:3015" the "15" therefore stays unread, and the caller rejects the rest.
        bool more = extended ? sc.eat(':') : sc.at_digit();
        if (more) {
            auto ss = sc.digits(2);
            if (!ss) return false;
            s = *ss;
            if (sc.peek() == '.' || sc.peek() == ',') {
                sc.skip();
                int n = 0;
                int frac = 0;
                while (sc.at_digit()) {
                    int dgt = sc.peek() - '0';
                    sc.skip();
                    // Digits past the sixth are read but dropped, so the fraction is cut, not
                    // rounded, and frac cannot overflow.
                    if (n < 6) frac = frac * 10 + dgt;
                    ++n;
                }
                if (n == 0) return false;
                // Scales a short fraction to microseconds: ".5" is 5 after one digit and becomes
                // 500000.
                for (int k = n; k < 6; ++k) frac *= 10;
                us = frac;
            }
        }
    } else if (extended) {
        return false;
    }
    return h < 24 && mi < 60 && s < 60;
}

}  // namespace

bool Date::valid(int y, int m, int d) {
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= days_in_month(y, m);
}

std::optional<Date> Date::from_ymd(int y, int m, int d) {
    if (!valid(y, m, d)) return std::nullopt;
    return Date{y, m, d};
}

Date Date::today() { return DateTime::now().date; }

std::int64_t Date::ordinal() const {
    // Days before this year, then before this month, then the day.
    std::int64_t y = year - 1;
    // 0001-01-01 is day 1. For 2024-03-01 the 2023 full years give 738395 + 505 - 20 + 5 = 738885
    // days, January and February add 60 and the day adds 1, which makes 738946.
    std::int64_t days = y * 365 + y / 4 - y / 100 + y / 400;
    for (int m = 1; m < month; ++m) days += days_in_month(year, m);
    return days + day;
}

Date Date::from_ordinal(std::int64_t ord) {
    // Walk years from a 400-year cycle estimate; plain and exact.
    std::int64_t n = ord - 1;
    // Expects ord to be at least 1, as the divisions round toward zero. 146097, 36524 and 1461 are
    // the days in 400, 100 and 4 years of the Gregorian calendar.
    std::int64_t n400 = n / 146097;
    n %= 146097;
    std::int64_t n100 = n / 36524;
    n %= 36524;
    std::int64_t n4 = n / 1461;
    n %= 1461;
    std::int64_t n1 = n / 365;
    n %= 365;
    int year = static_cast<int>(n400 * 400 + n100 * 100 + n4 * 4 + n1 + 1);
    // The last day of a leap cycle yields a quotient of 4, one year too far. For 2024-12-31 the
    // remainder after the four-year step is 1460, 1460 / 365 is 4 and year comes out as 2025, so
    // the date is set directly.
    if (n1 == 4 || n100 == 4) return Date{year - 1, 12, 31};
    int month = 1;
    while (n >= days_in_month(year, month)) {
        n -= days_in_month(year, month);
        ++month;
    }
    return Date{year, month, static_cast<int>(n) + 1};
}

// Monday is 0 and Sunday 6: day 1 is a Monday, and (1 + 6) % 7 is 0.
int Date::weekday() const { return static_cast<int>((ordinal() + 6) % 7); }

std::string Date::iso() const { return format("%Y-%m-%d"); }

std::string Date::format(std::string_view fmt) const { return format_fields(fmt, *this, 0, 0, 0, 0); }

std::optional<DateTime> DateTime::from_parts(int y, int mo, int d, int h, int mi, int s, int us) {
    auto date = Date::from_ymd(y, mo, d);
    if (!date || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59 || us < 0 || us > 999999)
        return std::nullopt;
    return DateTime{*date, h, mi, s, us, std::nullopt};
}

DateTime DateTime::now() {
    using namespace std::chrono;
    auto tp = system_clock::now();
    std::time_t t = system_clock::to_time_t(tp);
    std::tm tm{};
    localtime_r(&t, &tm);
    int us = static_cast<int>(duration_cast<microseconds>(tp.time_since_epoch()).count() % 1000000);
    if (us < 0) us += 1000000;
    return DateTime{Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, tm.tm_hour, tm.tm_min, tm.tm_sec,
                    us, std::nullopt};
}

std::int64_t DateTime::naive_seconds() const {
    return date.ordinal() * 86400 + hour * 3600 + minute * 60 + second;
}

DateTime DateTime::add_seconds(std::int64_t s) const {
    // The day number is part of the total, so the quotient is directly the new ordinal. Adding 15
    // to 23:59:50 gives 86405 seconds within the day, which carries one day and leaves 00:00:05.
    // Microseconds and offset are copied unchanged.
    std::int64_t total = naive_seconds() + s;
    std::int64_t days = total / 86400;
    std::int64_t rem = total % 86400;
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    DateTime out = *this;
    out.date = Date::from_ordinal(days);
    out.hour = static_cast<int>(rem / 3600);
    out.minute = static_cast<int>(rem % 3600 / 60);
    out.second = static_cast<int>(rem % 60);
    return out;
}

std::string DateTime::iso(char sep) const {
    std::string out = date.iso() + sep + two(hour) + ":" + two(minute) + ":" + two(second);
    if (microsecond) {
        out += "." + number::padded(microsecond, 6);
    }
    if (utc_offset_minutes) out += offset_text(*utc_offset_minutes);
    return out;
}

std::string DateTime::format(std::string_view fmt) const {
    return format_fields(fmt, date, hour, minute, second, microsecond);
}

std::strong_ordering DateTime::operator<=>(const DateTime& o) const {
    if (auto c = naive_seconds() <=> o.naive_seconds(); c != 0) return c;
    return microsecond <=> o.microsecond;
}

std::optional<Date> parse_iso_date(std::string_view text) {
    Scanner sc(text);
    auto d = scan_date(sc);
    if (!d || !sc.done()) return std::nullopt;
    return d;
}

std::optional<DateTime> parse_iso_datetime(std::string_view text) {
    Scanner sc(text);
    auto d = scan_date(sc);
    if (!d) return std::nullopt;
    DateTime out = DateTime::at_midnight(*d);
    // A date alone counts as midnight. Once a separator follows, a time must too: "2024-03-05T"
    // gives no value.
    if (sc.done()) return out;
    sc.skip();  // any one separator character
    if (!scan_time(sc, out.hour, out.minute, out.second, out.microsecond)) return std::nullopt;
    if (sc.done()) return out;
    if (sc.eat('Z')) {
        if (!sc.done()) return std::nullopt;
        out.utc_offset_minutes = 0;
        return out;
    }
    char sign = sc.peek();
    if (sign != '+' && sign != '-') return std::nullopt;
    sc.skip();
    int oh = 0, om = 0, os = 0, ous = 0;
    if (!scan_time(sc, oh, om, os, ous) || !sc.done()) return std::nullopt;
    int minutes = oh * 60 + om;
    out.utc_offset_minutes = sign == '-' ? -minutes : minutes;
    return out;
}

std::optional<DateTime> parse_with_format(std::string_view text, std::string_view fmt) {
    // y starts at -1 to show that no %Y was read, and such a pattern gives no value; the other
    // fields default to 1 January at midnight.
    int y = -1, mo = 1, d = 1, h = 0, mi = 0, s = 0;
    std::size_t i = 0;
    // Reads greedily up to max_digits, so day and month may have one digit: "5.3.2024" fits
    // "%d.%m.%Y", whereas "5.3.24" fails because the year needs four.
    auto read_num = [&](int min_digits, int max_digits) -> std::optional<int> {
        int v = 0, n = 0;
        while (n < max_digits && i < text.size() && text[i] >= '0' && text[i] <= '9') {
            v = v * 10 + (text[i++] - '0');
            ++n;
        }
        if (n < min_digits) return std::nullopt;
        return v;
    };
    for (std::size_t f = 0; f < fmt.size(); ++f) {
        if (fmt[f] == '%' && f + 1 < fmt.size()) {
            char c = fmt[++f];
            std::optional<int> v;
            switch (c) {
                case 'Y': v = read_num(4, 4); if (v) y = *v; break;
                case 'm': v = read_num(1, 2); if (v) mo = *v; break;
                case 'd': v = read_num(1, 2); if (v) d = *v; break;
                case 'H': v = read_num(1, 2); if (v) h = *v; break;
                case 'M': v = read_num(1, 2); if (v) mi = *v; break;
                case 'S': v = read_num(1, 2); if (v) s = *v; break;
                default: return std::nullopt;
            }
            if (!v) return std::nullopt;
        } else {
            if (i >= text.size() || text[i] != fmt[f]) return std::nullopt;
            ++i;
        }
    }
    if (i != text.size() || y < 0) return std::nullopt;
    // from_parts checks the ranges, so "31.02.2024" matches its pattern but still gives no value.
    return DateTime::from_parts(y, mo, d, h, mi, s);
}

}  // namespace varnek

// The filter's build date and time as the compiler saw them, or as
// SOURCE_DATE_EPOCH fixes them for reproducible builds.
#pragma once

#include <array>
#include <cstdint>

namespace hgf {

// Builds, at compile time, the two strings that VwGetInfo hands out as build date and time. They
// come either from the compiler's own macros or from a count of seconds since 1970, which is split
// into days and a time of day without any time zone shift. Both routes fill the same fixed arrays
// in the same layout, closing zero included, so a reader can copy whole arrays without knowing
// which was used.
struct BuildStamp {
    std::array<char, 12> date;  // "Mmm dd yyyy" and a zero
    std::array<char, 9> time;   // "hh:mm:ss" and a zero
};

namespace detail {

// Takes values below 100. With a space as leading, 7 becomes " 7", the way __DATE__ pads its day;
// with '0' it becomes "07".
constexpr void PutTwo(char *out, unsigned value, char leading) {
    out[0] = value >= 10 ? static_cast<char>('0' + value / 10) : leading;
    out[1] = static_cast<char>('0' + value % 10);
}

// Calendar date of a count of days since 1970-01-01 (proleptic Gregorian).
constexpr void CivilFromDays(int64_t z, int64_t &y, unsigned &m, unsigned &d) {
    // Counts from 1 March of year 0 instead, so that a leap day is the last day of its year. Day 0
    // becomes 719468, which gives era 4, year 369 of the era, day 306 and mp 10, hence 1 January;
    // the final step turns 1969 into 1970.
    z += 719468;
    // An era is 400 years, or 146097 days. Division truncates towards zero, so negative counts are
    // shifted first to round down.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
}

}  // namespace detail

constexpr BuildStamp StampFromEpoch(int64_t seconds) {
    constexpr const char *kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    BuildStamp stamp{};
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // For -1 second the division gives day 0 and rest -1; this makes it day -1 and 86399, or
    // 23:59:59 on 31 December 1969.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int64_t year = 0;
    unsigned month = 1, day = 1;
    detail::CivilFromDays(days, year, month, day);
    for (int i = 0; i < 3; ++i) stamp.date[static_cast<size_t>(i)] = kMonths[(month - 1) * 3 + static_cast<unsigned>(i)];
    stamp.date[3] = ' ';
    detail::PutTwo(&stamp.date[4], day, ' ');
    stamp.date[6] = ' ';
    auto y = static_cast<unsigned>(year % 10000);
    stamp.date[7] = static_cast<char>('0' + y / 1000);
    stamp.date[8] = static_cast<char>('0' + y / 100 % 10);
    stamp.date[9] = static_cast<char>('0' + y / 10 % 10);
    stamp.date[10] = static_cast<char>('0' + y % 10);
    stamp.date[11] = '\0';
    auto secs = static_cast<unsigned>(rest);
    detail::PutTwo(&stamp.time[0], secs / 3600, '0');
    stamp.time[2] = ':';
    detail::PutTwo(&stamp.time[3], secs / 60 % 60, '0');
    stamp.time[5] = ':';
    detail::PutTwo(&stamp.time[6], secs % 60, '0');
    stamp.time[8] = '\0';
    return stamp;
}

constexpr BuildStamp CompilerStamp() {
    // The zero fill supplies both closing zeros, as the loops copy only the 11 and 8 visible
    // characters.
    BuildStamp stamp{};
    constexpr const char date[] = __DATE__;
    constexpr const char time[] = __TIME__;
    for (size_t i = 0; i < 11; ++i) stamp.date[i] = date[i];
    for (size_t i = 0; i < 8; ++i) stamp.time[i] = time[i];
    return stamp;
}

#ifdef HGF_SOURCE_DATE_EPOCH
inline constexpr BuildStamp kBuildStamp = StampFromEpoch(HGF_SOURCE_DATE_EPOCH);
#else
inline constexpr BuildStamp kBuildStamp = CompilerStamp();
#endif

}  // namespace hgf

#include "textio/NumberTexts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace lu::textio {
namespace numbertext {

using u128 = unsigned __int128;
static_assert(std::endian::native == std::endian::little, "digits are moved as little-endian words");

// 10^k for k = -60..60, for the general form of doubles.
const std::array<double, 121> kPowersOfTen = [] {
    std::array<double, 121> t{};
    for (int k = -60; k <= 60; ++k)
        t[static_cast<size_t>(k + 60)] = std::pow(10.0, k);
    return t;
}();
double PowerOfTen(int k) {
    return kPowersOfTen[static_cast<size_t>(k + 60)];
}

constexpr std::array<double, 10> kWholeTens = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr uint64_t kZeroChars = 0x3030303030303030ull;

// "00" to "99".
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> t{};
    for (int i = 0; i < 100; ++i) {
        t[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        t[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return t;
}();

inline int DigitCount(uint64_t n) {
    int count = 1;
    for (; n >= 10000; n /= 10000)
        count += 4;
    return count + (n >= 10) + (n >= 100) + (n >= 1000);
}

// The digits of a whole number, at least `minDigits` of them (zeros in front).
char* WriteDigits(char* p, uint64_t n, int minDigits) {
    const int count = std::max(DigitCount(n), minDigits);
    char* const end = p + count;
    char* at = end;
    while (n >= 100) {
        const size_t pair = static_cast<size_t>(n % 100) * 2;
        n /= 100;
        *--at = kDigitPairs[pair + 1];
        *--at = kDigitPairs[pair];
    }
    if (n >= 10) {
        *--at = kDigitPairs[static_cast<size_t>(n) * 2 + 1];
        *--at = kDigitPairs[static_cast<size_t>(n) * 2];
    } else {
        *--at = static_cast<char>('0' + n);
    }
    while (at > p)
        *--at = '0';
    return end;
}

// The eight decimal digits of x < 10^8 (zeros in front) as byte values 0 to 9, the first digit in the
// lowest byte: both halves of four digits, then the pairs of each, then the digits of each pair, split
// side by side in one word.
inline uint64_t EightDigitValues(uint64_t x) {
    uint64_t y = (x / 10000) | ((x % 10000) << 32);
    uint64_t z = ((y * 10486) >> 20) & 0x0000007F0000007Full; // / 100 of each half (below 10^4)
    y = z | ((y - z * 100) << 16);
    z = ((y * 103) >> 10) & 0x000F000F000F000Full; // / 10 of each pair (below 100)
    return z | ((y - z * 10) << 8);
}

// The digits of a whole number without zeros in front.
inline char* WriteWhole(char* p, uint64_t n) {
    if (n >= 100000000) return WriteDigits(p, n, 1);
    const int count = DigitCount(n);
    const uint64_t word = (EightDigitValues(n) | kZeroChars) >> (8 * (8 - count));
    std::memcpy(p, &word, 8);
    return p + count;
}

// Exactly `count` digits (1 to 9) of n < 10^count, zeros in front.
inline char* WriteDecimals(char* p, uint64_t n, int count) {
    if (count == 9) {
        *p++ = static_cast<char>('0' + n / 100000000);
        n %= 100000000;
        count = 8;
    }
    const uint64_t word = (EightDigitValues(n) | kZeroChars) >> (8 * (8 - count));
    std::memcpy(p, &word, 8);
    return p + count;
}

// n / 10^d for d = 1..9, with divisions by constants.
inline uint64_t DivideByTens(uint64_t n, int d) {
    switch (d) {
    case 1:
        return n / 10;
    case 2:
        return n / 100;
    case 3:
        return n / 1000;
    case 4:
        return n / 10000;
    case 5:
        return n / 100000;
    case 6:
        return n / 1000000;
    case 7:
        return n / 10000000;
    case 8:
        return n / 100000000;
    default:
        return n / 1000000000;
    }
}

// The value (0 <= scaled) rounded to a whole number when the product is far enough from a half for the
// rounding of the double product not to matter; false otherwise (the exact printer then writes it).
inline bool RoundSafely(double scaled, uint64_t& n) {
    if (!(scaled < 9.0e15)) return false;            // below 2^53: the truncation is exact
    const auto whole = static_cast<int64_t>(scaled); // signed: one instruction each way
    const double fraction = scaled - static_cast<double>(whole);
    const double margin = 1e-6 * (scaled > 1e9 ? scaled * 1e-9 : 1.0);
    if (fraction - 0.5 < margin && 0.5 - fraction < margin) return false;
    n = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    return true;
}

// The nine digits n (10^8 <= n < 10^9) of a value of decimal exponent e.
inline TNineDigits NineDigitsOf(uint64_t n, int e, bool negative) {
    TNineDigits d;
    const uint64_t values = EightDigitValues(n % 100000000);
    d.Rest = values | kZeroChars;
    d.First = static_cast<char>('0' + n / 100000000);
    // The last digit that is not a trailing zero: the highest byte of the eight that is not 0.
    d.Last = static_cast<uint8_t>(values == 0 ? 0 : 8 - std::countl_zero(values) / 8);
    d.Exponent = static_cast<int8_t>(e);
    d.Negative = negative;
    d.Known = true;
    return d;
}

// Nine significant digits of a finite double; null when the rounding is not clear.
char* WriteGeneral9Double(char* p, double v, char separator) {
    constexpr int kPrecision = 9;
    const double a = v < 0 ? -v : v;
    // a lies in [2^(k-1), 2^k): its decimal exponent is floor((k - 1) log10 2) or one more.
    uint64_t bits = 0;
    std::memcpy(&bits, &a, sizeof bits);
    const int k = static_cast<int>((bits >> 52) & 0x7FF) - 1022;
    int e = ((k - 1) * 78913) >> 18; // floor((k - 1) * log10(2)) for |k| < 1000, give or take one
    if (e < -50 || e > 50) return nullptr;
    if (a >= PowerOfTen(e + 1)) ++e;
    uint64_t n = 0;
    if (!RoundSafely(a * PowerOfTen(kPrecision - 1 - e), n)) return nullptr;
    if (n < 100000000ull || n >= 1000000000ull) { // the estimate was off, or the rounding carried
        e += n < 100000000ull ? -1 : 1;
        if (!RoundSafely(a * PowerOfTen(kPrecision - 1 - e), n)) return nullptr;
        if (n < 100000000ull || n >= 1000000000ull) return nullptr;
    }
    return WriteNineDigits(p, NineDigitsOf(n, e, v < 0), separator);
}

// Singles: a single is m 2^q with m below 2^24. Its decimal exponent is floor(log10 2 * (binary exponent))
// or one more, so the binary exponent alone chooses the power of ten that brings the value to nine or ten
// whole digits. The value times that power is formed as a fixed-point number of kSingleFractionBits
// fraction bits from one product of m with a 64-bit mantissa of the power: within 2^-28 of the exact
// value, so only values within that of a half of the last digit go to the exact printer.
constexpr int kSingleFractionBits = 29;

// 10^j as P 2^s with P in [2^63, 2^64), rounded to nearest; j from -30 to 53.
struct TTenMantissa {
    uint64_t P = 0;
    int S = 0;
};
constexpr TTenMantissa TenMantissa(int j) {
    if (j >= 0) { // 5^j 2^j, 5^j below 2^128
        u128 v = 1;
        for (int i = 0; i < j; ++i)
            v *= 5;
        int bits = 0;
        for (u128 t = v; t != 0; t >>= 1)
            ++bits;
        if (bits <= 64) return {static_cast<uint64_t>(v << (64 - bits)), j - (64 - bits)};
        const int drop = bits - 64;
        const u128 half = u128(1) << (drop - 1);
        u128 q = v >> drop;
        const u128 rest = v & ((u128(1) << drop) - 1);
        if (rest > half || (rest == half && (q & 1) != 0)) ++q;
        if ((q >> 64) != 0) return {static_cast<uint64_t>(q >> 1), j + drop + 1};
        return {static_cast<uint64_t>(q), j + drop};
    }
    u128 d = 1; // 2^j / 5^-j: 65 bits of 1 / 5^-j by long division, then rounded
    for (int i = 0; i < -j; ++i)
        d *= 5;
    u128 r = 1;
    int exponent = 0;
    while (r < d) {
        r <<= 1;
        --exponent;
    }
    u128 q = 0;
    for (int bit = 0; bit < 65; ++bit) {
        q <<= 1;
        if (r >= d) {
            q |= 1;
            r -= d;
        }
        r <<= 1;
    }
    u128 rounded = q >> 1;
    if ((q & 1) != 0 && (r != 0 || (rounded & 1) != 0)) ++rounded;
    int s = exponent - 63 + j;
    if ((rounded >> 64) != 0) {
        rounded >>= 1;
        ++s;
    }
    return {static_cast<uint64_t>(rounded), s};
}

struct TSingleScale {
    uint64_t P = 0;    // mantissa of the power of ten
    uint8_t Shift = 0; // of the product m P, to kSingleFractionBits fraction bits
    int8_t E0 = 0;     // the smaller decimal exponent of the binade
};
// By biased binary exponent from -22 (subnormals, normalised) to 254, at index exponent + 22.
constexpr int kLowestBinade = -22;
constexpr std::array<TSingleScale, 277> kSingleScales = [] {
    std::array<TSingleScale, 277> t{};
    for (int be = kLowestBinade; be <= 254; ++be) {
        const int e0 = ((be - 127) * 78913) >> 18; // floor((be - 127) log10 2)
        const TTenMantissa ten = TenMantissa(8 - e0);
        const int shift = 150 - be - ten.S - kSingleFractionBits;
        if (shift < 1 || shift > 127) throw std::logic_error("single scale out of range");
        t[static_cast<size_t>(be - kLowestBinade)] = {ten.P, static_cast<uint8_t>(shift),
                                                      static_cast<int8_t>(e0)};
    }
    return t;
}();

} // namespace numbertext

TNineDigits SingleNineDigits(uint32_t bits) {
    using namespace numbertext;
    const bool negative = (bits & 0x80000000u) != 0;
    bits &= 0x7FFFFFFFu;
    if (bits == 0) return TNineDigits{kZeroChars, '0', 0, 0, false, true};
    int be = static_cast<int>(bits >> 23);
    if (be == 0xFF) return {}; // not finite
    uint64_t m = bits & 0x7FFFFFu;
    if (be == 0) {
        const int lead = std::countl_zero(static_cast<uint32_t>(m)) - 8;
        m <<= lead;
        be = 1 - lead;
    } else {
        m |= 0x800000u;
    }
    const TSingleScale& scale = kSingleScales[static_cast<size_t>(be - kLowestBinade)];
    uint64_t x = static_cast<uint64_t>((static_cast<u128>(m) * scale.P) >> scale.Shift);
    // Ten whole digits: the larger exponent.
    constexpr uint64_t kTenDigits = 1000000000ull << kSingleFractionBits;
    const bool tenDigits = x >= kTenDigits;
    const uint64_t tenth = x / 10;
    x = tenDigits ? tenth : x;
    int e = scale.E0 + (tenDigits ? 1 : 0);
    constexpr uint64_t kHalf = 1ull << (kSingleFractionBits - 1);
    constexpr uint64_t kFraction = (1ull << kSingleFractionBits) - 1;
    constexpr uint64_t kDoubt = 4; // the fixed-point value is within 3 units of the exact one
    const uint64_t fraction = x & kFraction;
    if (fraction - (kHalf - kDoubt) <= 2 * kDoubt) return {};
    uint64_t n = (x >> kSingleFractionBits) + (fraction > kHalf ? 1 : 0);
    if (n == 1000000000ull) { // rounded up to the next power of ten
        n = 100000000ull;
        ++e;
    }
    return NineDigitsOf(n, e, negative);
}

TFixedDigits FixedDigits(double v, int decimals) {
    using namespace numbertext;
    TFixedDigits d;
    if (decimals < 0 || decimals > 9) return d;
    d.Known = RoundSafely((v < 0 ? -v : v) * kWholeTens[static_cast<size_t>(decimals)], d.Scaled);
    d.Negative = v < 0;
    return d;
}

char* WriteFixedDigits(char* p, const TFixedDigits& d, int decimals, char separator) {
    using namespace numbertext;
    if (d.Negative) *p++ = '-';
    if (decimals == 0) return WriteWhole(p, d.Scaled);
    const uint64_t whole = DivideByTens(d.Scaled, decimals);
    p = WriteWhole(p, whole);
    *p++ = separator;
    const auto tens = static_cast<uint64_t>(kWholeTens[static_cast<size_t>(decimals)]);
    return WriteDecimals(p, d.Scaled - whole * tens, decimals);
}

char* WriteNineDigits(char* p, const TNineDigits& d, char separator) {
    constexpr int kPrecision = 9;
    if (d.Negative) *p++ = '-';
    const int e = d.Exponent, last = d.Last;
    if (e < -4 || e >= kPrecision) {
        *p++ = d.First;
        if (last > 0) {
            *p++ = separator;
            std::memcpy(p, &d.Rest, 8);
            p += last;
        }
        *p++ = 'e';
        *p++ = e < 0 ? '-' : '+';
        return numbertext::WriteDigits(p, static_cast<uint64_t>(e < 0 ? -e : e), 2);
    }
    // The nine digits in sixteen bytes, moved whole.
    const numbertext::u128 all = static_cast<numbertext::u128>(d.Rest) << 8 | static_cast<uint8_t>(d.First);
    if (e < 0) {
        *p++ = '0';
        *p++ = separator;
        std::memcpy(p, "0000", 4);
        p += -e - 1;
        std::memcpy(p, &all, 16);
        return p + last + 1;
    }
    std::memcpy(p, &all, 16);
    p += e + 1;
    if (last > e) {
        *p++ = separator;
        const auto after = static_cast<uint64_t>(all >> (8 * (e + 1)));
        std::memcpy(p, &after, 8);
        p += last - e;
    }
    return p;
}

char* WriteNumberText(char* p, double v, bool general, int digits, char separator) {
    using namespace numbertext;
    if (!std::isfinite(v)) {
        const char* text = std::isnan(v) ? "NAN" : v < 0 ? "-INF" : "INF";
        while (*text)
            *p++ = *text++;
        return p;
    }
    if (v == 0) v = 0; // no "-0"
    char* end = nullptr;
    if (!general) {
        if (const TFixedDigits d = FixedDigits(v, digits); d.Known)
            end = WriteFixedDigits(p, d, digits, separator);
    } else if (digits == 9) {
        const auto single = static_cast<float>(v);
        if (static_cast<double>(single) != v) {
            end = WriteGeneral9Double(p, v, separator);
        } else if (const TNineDigits d = SingleNineDigits(std::bit_cast<uint32_t>(single)); d.Known) {
            end = WriteNineDigits(p, d, separator);
        }
    }
    if (end) return end;
    const auto r = general ? std::to_chars(p, p + kMaxNumberChars, v, std::chars_format::general, digits)
                           : std::to_chars(p, p + kMaxNumberChars, v, std::chars_format::fixed, digits);
    if (r.ec != std::errc()) return p;
    if (separator != '.')
        for (char* c = p; c != r.ptr; ++c)
            if (*c == '.') *c = separator;
    return r.ptr;
}

} // namespace lu::textio

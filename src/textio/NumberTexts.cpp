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

// The text of the nine significant digits n (10^8 <= n < 10^9) of a value of decimal exponent e
// (|e| < 100) in the general form, with trailing zeros dropped: fixed notation for -4 <= e < 9, else the
// exponent form. Up to 19 bytes are written at p; returns the length of the text (at most 15). The fixed
// notation is put together by overlapping stores chosen without jumps: magnitudes and signs mix in a column.
[[gnu::always_inline]] inline size_t GeneralNineText(char* p, uint64_t n, int e, bool negative,
                                                     char separator) {
    const uint64_t values = EightDigitValues(n % 100000000);
    // The first digit, the eight others as characters (the first of them lowest), and where the last
    // that is not a trailing zero stands (0 to 8): values << 1 | 1 has its highest bit one above that of
    // values (whose top bit is clear), bit 0 when values is 0.
    const auto first = static_cast<uint64_t>('0' + n / 100000000);
    const uint64_t rest = values | kZeroChars;
    const int last = (63 - std::countl_zero(values << 1 | 1) + 7) / 8;
    const auto sep = static_cast<uint64_t>(static_cast<uint8_t>(separator));
    const int sign = negative ? 1 : 0;
    *p = '-';
    p += sign;
    if (e >= -4 && e < 9) {
        // e < 0: "0", the separator, -e - 1 zeros and the digits; else the digits with the separator
        // after the first e + 1.
        const int below = e >> 31; // -1 when e < 0, else 0
        const int zeros = -e & below, whole = ((e + 1) & ~below) | (1 & below);
        const uint64_t prefix = (kZeroChars & ~uint64_t{0xFF00}) | sep << 8;
        std::memcpy(p, &prefix, 8);
        const int at = zeros - below; // of the first digit
        p[at] = static_cast<char>(first);
        std::memcpy(p + at + 1, &rest, 8);
        // What follows the separator, 8 bytes of it: e < 0: what the stores above left there; e >= 0: the
        // digits after the first e + 1 (none for e = 8).
        const int lead = (zeros - 1) & below; // zeros after the separator
        const uint64_t kept = (kZeroChars & ((uint64_t{1} << (8 * lead)) - 1)) | (first | rest << 8)
                                                                                     << (8 * lead);
        const uint64_t moved =
            (rest >> (8 * (e & 7))) & static_cast<uint64_t>(static_cast<int64_t>((e - 8) >> 31));
        const auto belowMask = static_cast<uint64_t>(static_cast<int64_t>(below));
        const uint64_t after = (kept & belowMask) | (moved & ~belowMask);
        p[whole] = separator;
        std::memcpy(p + whole + 1, &after, 8);
        const int end = last + zeros + 1;         // digits up to the last that is not a trailing zero
        const int fraction = (whole - end) >> 31; // -1 when digits follow the separator
        return static_cast<size_t>(sign + whole + ((end + 1 - whole) & fraction));
    }
    // d[.dddddddd]e+XX
    p[0] = static_cast<char>(first);
    p[1] = separator;
    std::memcpy(p + 2, &rest, 8);
    const int at = last == 0 ? 1 : last + 2;
    const int a = e < 0 ? -e : e;
    const uint32_t exponent = 'e' | (e < 0 ? '-' : '+') << 8 | ('0' + a / 10) << 16 | ('0' + a % 10) << 24;
    std::memcpy(p + at, &exponent, 4);
    return static_cast<size_t>(sign + at + 4);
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
    return p + GeneralNineText(p, n, e, v < 0, separator);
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
    int8_t E = 0;      // the decimal exponent of the values it serves
};
// By biased binary exponent from -22 (subnormals, normalised) to 254, at index 2 (exponent + 22): the scale
// of the smaller decimal exponent of the binade, then of the one above.
constexpr int kLowestBinade = -22;
constexpr std::array<TSingleScale, 2 * 277> kSingleScales = [] {
    std::array<TSingleScale, 2 * 277> t{};
    for (int be = kLowestBinade; be <= 254; ++be) {
        const int e0 = ((be - 127) * 78913) >> 18; // floor((be - 127) log10 2)
        for (int above = 0; above < 2; ++above) {
            const TTenMantissa ten = TenMantissa(8 - e0 - above);
            const int shift = 150 - be - ten.S - kSingleFractionBits;
            if (shift < 1 || shift > 127) throw std::logic_error("single scale out of range");
            t[static_cast<size_t>(2 * (be - kLowestBinade) + above)] = {ten.P, static_cast<uint8_t>(shift),
                                                                        static_cast<int8_t>(e0 + above)};
        }
    }
    return t;
}();

// The text of a single given by its bits as GeneralNineText writes it, "0" for a zero of either sign;
// 0 for a value that is not finite or too close to a half of its ninth digit.
[[gnu::always_inline]] inline size_t SingleNineText(char* p, uint32_t bits, char separator) {
    const uint32_t negative = bits >> 31;
    bits &= 0x7FFFFFFFu;
    if (bits == 0) {
        *p = '0';
        return 1;
    }
    int be = static_cast<int>(bits >> 23);
    if (be == 0xFF) return 0; // not finite
    uint64_t m = bits & 0x7FFFFFu;
    if (be == 0) {
        const int lead = std::countl_zero(static_cast<uint32_t>(m)) - 8;
        m <<= lead;
        be = 1 - lead;
    } else {
        m |= 0x800000u;
    }
    // The value times the power of ten of the smaller exponent tells whether it has ten whole digits, and
    // then the larger exponent serves (chosen without a jump: both are common in a column).
    const size_t index = static_cast<size_t>(2 * (be - kLowestBinade));
    const TSingleScale& smaller = kSingleScales[index];
    constexpr uint64_t kTenDigits = 1000000000ull << kSingleFractionBits;
    const bool tenDigits =
        static_cast<uint64_t>((static_cast<u128>(m) * smaller.P) >> smaller.Shift) >= kTenDigits;
    const TSingleScale& scale = kSingleScales[index + (tenDigits ? 1 : 0)];
    const uint64_t x = static_cast<uint64_t>((static_cast<u128>(m) * scale.P) >> scale.Shift);
    int e = scale.E;
    constexpr uint64_t kHalf = 1ull << (kSingleFractionBits - 1);
    constexpr uint64_t kFraction = (1ull << kSingleFractionBits) - 1;
    constexpr uint64_t kDoubt = 4; // the fixed-point value is within 2 units of the exact one
    const uint64_t fraction = x & kFraction;
    if (fraction - (kHalf - kDoubt) <= 2 * kDoubt) return 0;
    uint64_t n = (x >> kSingleFractionBits) + (fraction > kHalf ? 1 : 0);
    if (n == 1000000000ull) { // rounded up to the next power of ten
        n = 100000000ull;
        ++e;
    }
    return GeneralNineText(p, n, e, negative != 0, separator);
}

// 10^k for k = 0..19.
constexpr std::array<uint64_t, 20> kWholePowers = [] {
    std::array<uint64_t, 20> t{};
    uint64_t v = 1;
    for (auto& x : t) {
        x = v;
        v *= 10;
    }
    return t;
}();

// The number of digits of n (1 for 0), without jumps.
inline int DigitCountOf(uint64_t n) {
    n |= 1;                                                  // the same count
    const int t = ((64 - std::countl_zero(n)) * 1233) >> 12; // floor(log10 n) or one more
    return t + 1 - (n < kWholePowers[static_cast<size_t>(t)] ? 1 : 0);
}

// The value (scaled = |value| 10^decimals, rounded, below 10^16) in fixed notation; decimals from 0 to 9.
// At most 27 bytes of text, and at most 32 bytes are written from p. A whole part below 10^8 is written
// without jumps.
[[gnu::always_inline]] inline char* WriteFixed(char* p, uint64_t scaled, bool negative, int decimals,
                                               char separator) {
    *p = '-';
    p += negative ? 1 : 0;
    const uint64_t whole = decimals == 0 ? scaled : DivideByTens(scaled, decimals);
    if (whole < 100000000) {
        const int count = DigitCountOf(whole);
        const uint64_t chars = (EightDigitValues(whole) | kZeroChars) >> (8 * (8 - count));
        std::memcpy(p, &chars, 8);
        p += count;
    } else {
        p = WriteDigits(p, whole, 1);
    }
    if (decimals == 0) return p;
    *p++ = separator;
    return WriteDecimals(p, scaled - whole * kWholePowers[static_cast<size_t>(decimals)], decimals);
}

// The fixed column texts with a number of decimals known at compile time.
template <int Decimals>
void FixedTexts(const double* values, size_t count, char separator, char* slot, size_t stride,
                uint8_t* lengths) {
    constexpr double kScale = kWholeTens[Decimals];
    for (size_t k = 0; k < count; ++k, slot += stride) {
        const double v = values[k];
        uint64_t scaled = 0;
        // NaN and the infinities fail the range test of RoundSafely.
        if (!RoundSafely((v < 0 ? -v : v) * kScale, scaled)) {
            lengths[k] = 0;
            continue;
        }
        lengths[k] = static_cast<uint8_t>(WriteFixed(slot, scaled, v < 0, Decimals, separator) - slot);
    }
}

void PrepareSlots(TColumnTexts& texts, size_t count, size_t stride) {
    texts.Stride = stride;
    texts.Slots.resize(count * stride + kColumnSlack);
    texts.Lengths.resize(count);
}

} // namespace numbertext

void SingleColumnTexts(const uint8_t* first, size_t stride, size_t count, char separator,
                       TColumnTexts& texts) {
    using namespace numbertext;
    constexpr size_t kSlot = 16;
    PrepareSlots(texts, count, kSlot);
    char* slot = texts.Slots.data();
    uint8_t* lengths = texts.Lengths.data();
    for (size_t k = 0; k < count; ++k, first += stride, slot += kSlot) {
        uint32_t bits = 0;
        std::memcpy(&bits, first, 4);
        lengths[k] = static_cast<uint8_t>(SingleNineText(slot, bits, separator));
    }
}

void FixedColumnTexts(const double* values, size_t count, int decimals, char separator, TColumnTexts& texts) {
    using namespace numbertext;
    constexpr size_t kSlot = 32;
    PrepareSlots(texts, count, kSlot);
    char* slot = texts.Slots.data();
    uint8_t* lengths = texts.Lengths.data();
    switch (decimals) {
    case 0:
        return FixedTexts<0>(values, count, separator, slot, kSlot, lengths);
    case 1:
        return FixedTexts<1>(values, count, separator, slot, kSlot, lengths);
    case 2:
        return FixedTexts<2>(values, count, separator, slot, kSlot, lengths);
    case 3:
        return FixedTexts<3>(values, count, separator, slot, kSlot, lengths);
    case 4:
        return FixedTexts<4>(values, count, separator, slot, kSlot, lengths);
    case 5:
        return FixedTexts<5>(values, count, separator, slot, kSlot, lengths);
    case 6:
        return FixedTexts<6>(values, count, separator, slot, kSlot, lengths);
    case 7:
        return FixedTexts<7>(values, count, separator, slot, kSlot, lengths);
    case 8:
        return FixedTexts<8>(values, count, separator, slot, kSlot, lengths);
    case 9:
        return FixedTexts<9>(values, count, separator, slot, kSlot, lengths);
    default: // left to the exact printer
        std::fill(texts.Lengths.begin(), texts.Lengths.end(), uint8_t{0});
        return;
    }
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
    uint64_t scaled = 0;
    if (!general) {
        if (digits >= 0 && digits <= 9 &&
            RoundSafely((v < 0 ? -v : v) * kWholeTens[static_cast<size_t>(digits)], scaled))
            end = WriteFixed(p, scaled, v < 0, digits, separator);
    } else if (digits == 9) {
        const auto single = static_cast<float>(v);
        if (static_cast<double>(single) != v) {
            end = WriteGeneral9Double(p, v, separator);
        } else if (const size_t length = SingleNineText(p, std::bit_cast<uint32_t>(single), separator)) {
            end = p + length;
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

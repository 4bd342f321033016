#include "textio/NumberTexts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// AVX-512 code in functions compiled for it, chosen at run time where the processor has it.
#define LU_WIDE_VECTORS 1
#define LU_WIDE_TARGET [[gnu::target("avx512f,avx512vl,avx512bw,avx512dq,avx512cd")]]
#endif

namespace lu::textio {
namespace numbertext {

static_assert(std::endian::native == std::endian::little, "digits are moved as little-endian words");

// 10^k for k = -60..60, for the general form of doubles.
const std::array<double, 121> kPowersOfTen = [] {
    std::array<double, 121> t{};
    for (int k = -60; k <= 60; ++k)
        t[static_cast<size_t>(k + 60)] = std::pow(10.0, k);
    return t;
}();
inline double PowerOfTen(int k) {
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

// The same for the four digits of x < 10^4, in four bytes.
inline uint32_t FourDigitValues(uint32_t x) {
    const uint32_t hundreds = (x * 5243) >> 19; // x / 100
    const uint32_t y = hundreds | ((x - hundreds * 100) << 16);
    const uint32_t z = ((y * 103) >> 10) & 0x000F000Fu;
    return z | ((y - z * 10) << 8);
}
constexpr uint32_t kZeroChars4 = 0x30303030u;

// Exactly `count` digits (1 to 9) of n < 10^count, zeros in front.
inline char* WriteDecimals(char* p, uint64_t n, int count) {
    if (count <= 4) {
        const uint32_t word = (FourDigitValues(static_cast<uint32_t>(n)) | kZeroChars4) >> (8 * (4 - count));
        std::memcpy(p, &word, 4);
        return p + count;
    }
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

// Where the parts of a single's text in fixed notation go, by decimal exponent from -4 to 8.
struct TNotation {
    int First = 0;     // the first significant digit
    int Separator = 0; // where the separator is stored, with the digits after the whole ones behind it
    int Zeros = 0;     // zeros before the first significant digit
    int Whole = 0;     // whole digits
};
constexpr std::array<TNotation, 13> kNotations = [] {
    std::array<TNotation, 13> t{};
    for (int e = -4; e <= 8; ++e)
        t[static_cast<size_t>(e + 4)] = e < 0 ? TNotation{1 - e, 16, -e, 1} : TNotation{0, e + 1, 0, e + 1};
    return t;
}();

// The first of the nine digits of n (10^8 <= n < 10^9), and the eight others as EightDigitValues gives them.
inline uint64_t NineDigitValues(uint64_t n, uint64_t& first) {
    first = n / 100000000;
    return EightDigitValues(n - first * 100000000);
}

// The text of the nine significant digits (see NineDigitValues) of a value of decimal exponent e
// (|e| < 100) in the general form, with trailing zeros dropped: fixed notation for -4 <= e < 9, else the
// exponent form. Up to 26 bytes are written at p; returns the length of the text (at most 15). The fixed
// notation is put together by overlapping stores placed without jumps: magnitudes and signs mix in a column.
[[gnu::always_inline]] inline size_t GeneralNineText(char* p, uint64_t firstDigit, uint64_t values, int e,
                                                     bool negative, char separator) {
    // The first digit, the eight others as characters (the first of them lowest), and where the last
    // that is not a trailing zero stands (0 to 8): values << 1 | 1 has its highest bit one above that of
    // values (whose top bit is clear), bit 0 when values is 0.
    const uint64_t first = '0' + firstDigit;
    const uint64_t rest = values | kZeroChars;
    const int last = (63 - std::countl_zero(values << 1 | 1) + 7) / 8;
    const auto sep = static_cast<uint64_t>(static_cast<uint8_t>(separator));
    const int sign = negative ? 1 : 0;
    *p = '-';
    p += sign;
    if (e >= -4 && e < 9) {
        // e < 0: "0", the separator, -e - 1 zeros and the digits; else the digits with the separator after
        // the first e + 1, the digits after those moved behind it. For e < 0 that move goes past the text.
        const TNotation& at = kNotations[static_cast<size_t>(e + 4)];
        const uint64_t prefix = (kZeroChars & ~uint64_t{0xFF00}) | sep << 8;
        std::memcpy(p, &prefix, 8);
        p[at.First] = static_cast<char>(first);
        std::memcpy(p + at.First + 1, &rest, 8);
        p[at.Separator] = separator;
        const uint64_t moved = rest >> (8 * (e & 7)); // e = 8: none, and what is stored lies past the text
        std::memcpy(p + at.Separator + 1, &moved, 8);
        const int end = last + at.Zeros + 1;         // digits up to the last that is not a trailing zero
        const int fraction = (at.Whole - end) >> 31; // -1 when digits follow the separator
        return static_cast<size_t>(sign + at.Whole + ((end + 1 - at.Whole) & fraction));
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
    uint64_t first = 0;
    const uint64_t values = NineDigitValues(n, first);
    return p + GeneralNineText(p, first, values, e, v < 0, separator);
}

// Singles: a single is exact as a double, and a double's binary exponent tells its decimal exponent but
// for the one power of ten within its binade. The value times a power of ten, in double arithmetic, is
// within 3e-16 of its exact product relative to it: below 10^9, within 3e-7 of it, so only values within
// 1e-6 of a half of their ninth digit go to the exact printer.
struct TSingleBinade {
    double Next = 0;               // the power of ten above the smaller decimal exponent e0 of the binade
    std::array<double, 2> Scale{}; // 10^(8 - e0), 10^(7 - e0): bring the value to nine whole digits
    int E0 = 0;
};
// By the biased exponent of the double of a nonzero finite single, from that of 2^-149 to that of 2^127.
constexpr int kLowestSingleBinade = 1023 - 149;
const std::array<TSingleBinade, 277> kSingleBinades = [] {
    std::array<TSingleBinade, 277> t{};
    for (int k = 0; k < 277; ++k) {
        const int e0 = ((kLowestSingleBinade + k - 1023) * 78913) >> 18; // floor(binary exponent log10 2)
        t[static_cast<size_t>(k)] = {std::pow(10.0, e0 + 1), {PowerOfTen(8 - e0), PowerOfTen(7 - e0)}, e0};
    }
    return t;
}();

// The nine significant digits n of a single given by its bits, and its decimal exponent e. n is 0 for a
// zero of either sign, kLeftToPrinter for a value that is not finite or too close to a half of its ninth
// digit. The rounding adds 1.5 2^52, which leaves the whole number nearest in the low bits.
constexpr uint32_t kLeftToPrinter = 0xFFFFFFFFu;
[[gnu::always_inline]] inline uint32_t SingleNine(uint32_t bits, int& e) {
    constexpr double kRounder = 6755399441055744.0; // 1.5 2^52
    const uint32_t magnitude = bits & 0x7FFFFFFFu;
    e = 0;
    if (magnitude == 0) return 0;
    if (magnitude >= 0x7F800000u) return kLeftToPrinter; // not finite
    const double a = std::bit_cast<float>(magnitude);
    const auto& binade = kSingleBinades[(std::bit_cast<uint64_t>(a) >> 52) - kLowestSingleBinade];
    const int above = a >= binade.Next ? 1 : 0;
    e = binade.E0 + above;
    const double scaled = a * binade.Scale[static_cast<size_t>(above)];
    const double rounded = scaled + kRounder;
    if (std::fabs(scaled - (rounded - kRounder)) > 0.5 - 1e-6) return kLeftToPrinter;
    const auto n = static_cast<uint32_t>(std::bit_cast<uint64_t>(rounded));
    if (n - 100000000u < 900000000u) return n;
    if (n != 1000000000u) return kLeftToPrinter; // the exponent was one off (a power of ten rounded)
    ++e;                                         // rounded up to the next power of ten
    return 100000000u;
}

// The text of a single's nine digits n and exponent e (SingleNine) as GeneralNineText writes it, "0" for
// a zero; 0 for one left to the exact printer.
inline size_t SingleNineText(char* p, uint32_t n, int e, uint64_t first, uint64_t values, bool negative,
                             char separator) {
    if (n - 100000000u < 900000000u) return GeneralNineText(p, first, values, e, negative, separator);
    if (n != 0) return 0;
    *p = '0';
    return 1;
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
    if (whole < 10000) {
        const int count = DigitCountOf(whole);
        const uint32_t chars =
            (FourDigitValues(static_cast<uint32_t>(whole)) | kZeroChars4) >> (8 * (4 - count));
        std::memcpy(p, &chars, 4);
        p += count;
    } else if (whole < 100000000) {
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
    // Two short loops over a batch (the rounding, then the texts), so that the processor overlaps values.
    constexpr size_t kBatch = 128;
    constexpr uint64_t kNotRounded = ~uint64_t{0};
    std::array<uint64_t, kBatch> scaled{};
    for (size_t start = 0; start < count; start += kBatch) {
        const size_t batch = std::min(kBatch, count - start);
        for (size_t j = 0; j < batch; ++j) {
            const double v = values[start + j];
            // NaN and the infinities fail the range test of RoundSafely.
            if (!RoundSafely((v < 0 ? -v : v) * kScale, scaled[j])) scaled[j] = kNotRounded;
        }
        for (size_t j = 0; j < batch; ++j, slot += stride) {
            lengths[start + j] =
                scaled[j] == kNotRounded
                    ? 0
                    : static_cast<uint8_t>(
                          WriteFixed(slot, scaled[j], values[start + j] < 0, Decimals, separator) - slot);
        }
    }
}

void PrepareSlots(TColumnTexts& texts, size_t count, size_t stride) {
    texts.Stride = stride;
    // Grown only: the slots of a smaller chunk need no clearing.
    if (texts.Slots.size() < count * stride + kColumnSlack) texts.Slots.resize(count * stride + kColumnSlack);
    if (texts.Lengths.size() < count) texts.Lengths.resize(count);
}

#if defined(__SSE2__)
// Four products x m at once (32-bit lanes), each shifted right by `shift` (32 to 63) to 32 bits.
inline __m128i MultiplyHigh(__m128i x, uint32_t m, int shift) {
    const __m128i factor = _mm_set1_epi32(static_cast<int>(m));
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(x, factor), shift);
    const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(x, 32), factor), shift);
    return _mm_or_si128(even, _mm_slli_epi64(odd, 32));
}
// Four products x m at once, their low 32 bits.
inline __m128i MultiplyLow(__m128i x, uint32_t m) {
    const __m128i factor = _mm_set1_epi32(static_cast<int>(m));
    const __m128i even = _mm_shuffle_epi32(_mm_mul_epu32(x, factor), _MM_SHUFFLE(0, 0, 2, 0));
    const __m128i odd =
        _mm_shuffle_epi32(_mm_mul_epu32(_mm_srli_epi64(x, 32), factor), _MM_SHUFFLE(0, 0, 2, 0));
    return _mm_unpacklo_epi32(even, odd);
}
#endif

// NineDigitValues of `count` (a multiple of 4) numbers below 10^9, or the markers of SingleNine: four at
// a time in the vector registers where the processor has them (every x86-64 does). There the first digit
// is n / 10^8 by a multiplication, the rest splits into two halves of four digits, whose hundreds, tens
// and ones are taken in 16-bit lanes, then interleaved into the order of the digits.
void NineDigitValuesOfBatch(const uint32_t* nines, uint32_t* firsts, uint64_t* values, size_t count) {
#if defined(__SSE2__)
    for (size_t j = 0; j < count; j += 4) {
        const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nines + j));
        const __m128i first = MultiplyHigh(n, 2882303762u, 58); // n / 10^8
        const __m128i rest = _mm_sub_epi32(n, MultiplyLow(first, 100000000u));
        const __m128i high = MultiplyHigh(rest, 3518437209u, 45); // rest / 10^4
        const __m128i low = _mm_sub_epi32(rest, _mm_madd_epi16(high, _mm_set1_epi32(10000)));
        const __m128i halves = _mm_packs_epi32(high, low); // below 10^4 each
        const __m128i hundreds =
            _mm_srli_epi16(_mm_mulhi_epu16(halves, _mm_set1_epi16(static_cast<int16_t>(41944))), 6);
        const __m128i below = _mm_sub_epi16(halves, _mm_mullo_epi16(hundreds, _mm_set1_epi16(100)));
        const __m128i hundredsTens = _mm_mulhi_epu16(hundreds, _mm_set1_epi16(6554)); // / 10 below 100
        const __m128i belowTens = _mm_mulhi_epu16(below, _mm_set1_epi16(6554));
        const __m128i ten = _mm_set1_epi16(10);
        const __m128i pairsHigh = _mm_or_si128(
            hundredsTens, _mm_slli_epi16(_mm_sub_epi16(hundreds, _mm_mullo_epi16(hundredsTens, ten)), 8));
        const __m128i pairsLow =
            _mm_or_si128(belowTens, _mm_slli_epi16(_mm_sub_epi16(below, _mm_mullo_epi16(belowTens, ten)), 8));
        const __m128i groupsHigh = _mm_unpacklo_epi16(pairsHigh, pairsLow);
        const __m128i groupsLow = _mm_unpackhi_epi16(pairsHigh, pairsLow);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(values + j), _mm_unpacklo_epi32(groupsHigh, groupsLow));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(values + j + 2),
                         _mm_unpackhi_epi32(groupsHigh, groupsLow));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(firsts + j), first);
    }
#else
    for (size_t j = 0; j < count; ++j) {
        uint64_t first = 0;
        values[j] = NineDigitValues(nines[j], first);
        firsts[j] = static_cast<uint32_t>(first);
    }
#endif
}

// The digits of a batch of singles, worked out before their texts are laid out: SingleNine's n and e, the
// sign bit, and n split as NineDigitValues splits it.
struct TSingleBatch {
    static constexpr size_t kSize = 128; // a multiple of 16 (the step of the wide path)
    std::array<uint32_t, kSize> Nines{}, Signs{}, Firsts{};
    std::array<int32_t, kSize> Exponents{};
    std::array<uint64_t, kSize> Values{};
};

// The digits of `count` singles (at most a batch) from `first` on, `stride` bytes apart.
void SingleDigitsOfBatch(const uint8_t* first, size_t stride, size_t count, TSingleBatch& batch) {
    for (size_t j = 0; j < count; ++j, first += stride) {
        uint32_t bits = 0;
        std::memcpy(&bits, first, 4);
        batch.Signs[j] = bits >> 31;
        batch.Nines[j] = SingleNine(bits, batch.Exponents[j]);
    }
    NineDigitValuesOfBatch(batch.Nines.data(), batch.Firsts.data(), batch.Values.data(), TSingleBatch::kSize);
}

// The texts of `count` singles (at most a batch) into their slots (16 bytes apart) and their lengths, with
// the instructions every processor has; `batch` holds their digits meanwhile.
void SingleTextsOfBatch(const uint8_t* first, size_t stride, size_t count, char separator, char* slots,
                        uint8_t* lengths, TSingleBatch& batch) {
    SingleDigitsOfBatch(first, stride, count, batch);
    for (size_t j = 0; j < count; ++j, slots += 16)
        lengths[j] =
            static_cast<uint8_t>(SingleNineText(slots, batch.Nines[j], batch.Exponents[j], batch.Firsts[j],
                                                batch.Values[j], batch.Signs[j] != 0, separator));
}

#if defined(LU_WIDE_VECTORS)
bool HasWideVectors() {
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512cd");
}

// All lanes, for the forms of instructions with a mask: GCC 12 warns of an uninitialised value in some of
// those without.
constexpr __mmask8 kAllLanes = 0xFF;
constexpr __mmask16 kAllLanes16 = 0xFFFF;
constexpr __mmask32 kAllLanes32 = 0xFFFFFFFF;

// Sixteen products x m at once (32-bit lanes), each shifted right by `shift` (32 to 63) to 32 bits: the
// even lanes multiplied in place, the odd ones moved down, their product's high word left where it goes.
LU_WIDE_TARGET inline __m512i MultiplyHigh16(__m512i x, uint32_t m, unsigned shift) {
    const __m512i factor = _mm512_set1_epi64(m);
    const __m512i even =
        _mm512_maskz_srli_epi64(kAllLanes, _mm512_maskz_mul_epu32(kAllLanes, x, factor), shift);
    const __m512i odd = _mm512_maskz_srli_epi64(
        kAllLanes, _mm512_maskz_mul_epu32(kAllLanes, _mm512_maskz_srli_epi64(kAllLanes, x, 32), factor),
        shift - 32);
    return _mm512_mask_blend_epi32(0xAAAA, even, odd);
}

// The eight 32-bit lanes of one half of x (0 the lower) in 64-bit lanes, zeros above.
LU_WIDE_TARGET inline __m512i HalfWidened(__m512i x, size_t half) {
    return _mm512_maskz_cvtepu32_epi64(kAllLanes, half == 0
                                                      ? _mm512_maskz_extracti64x4_epi64(kAllLanes, x, 0)
                                                      : _mm512_maskz_extracti64x4_epi64(kAllLanes, x, 1));
}

// The two digits of each number below 100 in the 16-bit lanes: its tens in the low byte, its ones in the
// high one.
LU_WIDE_TARGET inline __m512i DigitPairs(__m512i x) {
    const __m512i tens = _mm512_mulhi_epu16(x, _mm512_set1_epi16(6554));
    const __m512i ones =
        _mm512_sub_epi16(x, _mm512_maskz_mullo_epi16(kAllLanes32, tens, _mm512_set1_epi16(10)));
    return _mm512_or_si512(tens, _mm512_maskz_slli_epi16(kAllLanes32, ones, 8));
}

// The eight decimal digits of each of sixteen numbers below 10^8 (32-bit lanes), as EightDigitValues gives
// them: those of the first eight numbers in digits[0], those of the last eight in digits[1]. The halves of
// four digits, their hundreds and the rest in 16-bit lanes, each split into its tens and ones, then the
// pairs interleaved; the numbers are first put in the order whose interleaving of 16-bit lanes leaves the
// digits of each number in the 64-bit lane of its place.
LU_WIDE_TARGET inline void EightDigitValues16(__m512i x, __m512i (&digits)[2]) {
    const __m512i splitOrder = _mm512_setr_epi32(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    const __m512i numbers = _mm512_maskz_permutexvar_epi32(kAllLanes16, splitOrder, x);
    const __m512i high = MultiplyHigh16(numbers, 3518437209u, 45); // / 10^4
    const __m512i low =
        _mm512_sub_epi32(numbers, _mm512_maskz_mullo_epi32(kAllLanes16, high, _mm512_set1_epi32(10000)));
    const __m512i halves = _mm512_or_si512(high, _mm512_maskz_slli_epi32(kAllLanes16, low, 16));
    const __m512i hundreds = _mm512_maskz_srli_epi16(
        kAllLanes32, _mm512_mulhi_epu16(halves, _mm512_set1_epi16(static_cast<int16_t>(41944))), 6);
    const __m512i below =
        _mm512_sub_epi16(halves, _mm512_maskz_mullo_epi16(kAllLanes32, hundreds, _mm512_set1_epi16(100)));
    const __m512i pairsHundreds = DigitPairs(hundreds);
    const __m512i pairsBelow = DigitPairs(below);
    digits[0] = _mm512_maskz_unpacklo_epi16(kAllLanes32, pairsHundreds, pairsBelow);
    digits[1] = _mm512_maskz_unpackhi_epi16(kAllLanes32, pairsHundreds, pairsBelow);
}

// The first factors of the singles' powers of ten 10^(8 - e0) = 10^(8q - 32) 10^r and 10^(7 - e0) =
// 10^(8q - 33) 10^r, where 40 - e0 = 8q + r (r = 0..7; kWholeTens gives 10^r, exact): 10^(8q - 32) and
// 10^(8q - 33) for q = 0..11, the rest only fill the sixteen lanes of two registers.
const std::array<std::array<double, 16>, 2> kEighthPowersOfTen = [] {
    std::array<std::array<double, 16>, 2> t{};
    for (int q = 0; q < 16; ++q) {
        t[0][static_cast<size_t>(q)] = PowerOfTen(std::min(8 * q - 32, 60));
        t[1][static_cast<size_t>(q)] = PowerOfTen(std::min(8 * q - 33, 60));
    }
    return t;
}();

// The wide path lays out each text by one byte shuffle of sixteen source bytes:
//   0-7 the eight digits after the first, 8 the first digit, 9 the exponent's sign, 10-11 its two digits,
//   12 the separator, 13 '-', 14 '0', 15 'e'.
// The shuffles, by form (0 to 12: fixed notation for e = -4 to 8, as GeneralNineText lays it out; 13 to 21:
// the exponent form with the last digit that is not a trailing zero at 0 to 8) times two, plus one for a
// sign. Bytes past the text are left zero.
constexpr size_t kSingleForms = 22;
constexpr std::array<std::array<uint8_t, 16>, 2 * kSingleForms> kSingleShuffles = [] {
    std::array<std::array<uint8_t, 16>, 2 * kSingleForms> t{};
    constexpr auto digit = [](int d) { return static_cast<uint8_t>(d == 0 ? 8 : d - 1); };
    constexpr uint8_t kExponent = 9, kSeparator = 12, kMinus = 13, kZero = 14, kE = 15;
    for (size_t form = 0; form < kSingleForms; ++form) {
        for (size_t sign = 0; sign < 2; ++sign) {
            auto& shuffle = t[2 * form + sign];
            shuffle.fill(0x80);
            size_t at = 0;
            if (sign) shuffle[at++] = kMinus;
            const int e = static_cast<int>(form) - 4;
            if (form >= 13) { // d[.dddddddd]e+XX
                const int last = static_cast<int>(form) - 13;
                shuffle[at++] = digit(0);
                if (last > 0) shuffle[at++] = kSeparator;
                for (int d = 1; d <= last; ++d)
                    shuffle[at++] = digit(d);
                for (const uint8_t b : {kE, kExponent, uint8_t{kExponent + 1}, uint8_t{kExponent + 2}})
                    shuffle[at++] = b;
            } else if (e < 0) { // 0.000ddddddddd
                shuffle[at++] = kZero;
                shuffle[at++] = kSeparator;
                for (int z = 0; z < -e - 1; ++z)
                    shuffle[at++] = kZero;
                for (int d = 0; d < 9; ++d)
                    shuffle[at++] = digit(d);
            } else { // the digits with the separator after the first e + 1
                for (int d = 0; d < 9; ++d) {
                    shuffle[at++] = digit(d);
                    if (d == e) shuffle[at++] = kSeparator;
                }
            }
        }
    }
    return t;
}();

// The texts of a whole batch of singles into their slots (16 bytes apart) and their lengths, sixteen singles
// at a time in AVX-512 registers: SingleNine's steps with masks for its jumps (the products in two halves of
// eight doubles), the split of NineDigitValuesOfBatch on all sixteen numbers at once, and each text laid
// out by a byte shuffle of kSingleShuffles. Gathers are slow on some processors, so the powers of ten come
// from permutations of registers: 10^(8 - e0) and 10^(7 - e0) for the binade's smaller decimal exponent e0,
// each the product of two table entries. With that one rounding more, the scaled value is within 4e-16 of
// its exact product relative to it, below 10^9 still well within the margin of 1e-6 that SingleNine leaves
// (the texts are the same; the product may differ from SingleNine's by the last bit). The value's exponent
// is e0 + 1 when the first product comes to 10^9 or more.
LU_WIDE_TARGET void SingleTextsOfBatchWide(const uint8_t* first, size_t stride, char separator, char* slots,
                                           uint8_t* lengths) {
    alignas(64) std::array<uint32_t, TSingleBatch::kSize> bitsOf;
    for (size_t j = 0; j < TSingleBatch::kSize; j += 4, first += 4 * stride) {
        std::memcpy(&bitsOf[j], first, 4);
        std::memcpy(&bitsOf[j + 1], first + stride, 4);
        std::memcpy(&bitsOf[j + 2], first + 2 * stride, 4);
        std::memcpy(&bitsOf[j + 3], first + 3 * stride, 4);
    }
    const __m512d tensBelow[] = {_mm512_loadu_pd(kEighthPowersOfTen[0].data()),
                                 _mm512_loadu_pd(kEighthPowersOfTen[0].data() + 8)};
    const __m512d tensAbove[] = {_mm512_loadu_pd(kEighthPowersOfTen[1].data()),
                                 _mm512_loadu_pd(kEighthPowersOfTen[1].data() + 8)};
    const __m512d ones = _mm512_loadu_pd(kWholeTens.data());
    // Three short loops over the batch (the rounding, the digits, the texts) rather than one long one: the
    // steps of each are short chains of instructions, which the processor overlaps. Between them, by single:
    // SingleNine's n (where a text is written), its first digit, e (0 for a zero) and the other digits as
    // NineDigitValues gives them; by step, the masks of the singles whose text is written and of the signs.
    alignas(64) std::array<uint32_t, TSingleBatch::kSize> nines, firsts;
    alignas(64) std::array<int32_t, TSingleBatch::kSize> exponents;
    alignas(64) std::array<uint64_t, TSingleBatch::kSize> values;
    std::array<__mmask16, TSingleBatch::kSize / 16> written, negative;
    for (size_t j = 0; j < TSingleBatch::kSize; j += 16) {
        const __m512i bits = _mm512_load_si512(bitsOf.data() + j);
        const __m512i magnitude = _mm512_and_si512(bits, _mm512_set1_epi32(0x7FFFFFFF));
        const __mmask16 zero = _mm512_testn_epi32_mask(magnitude, magnitude);
        const __mmask16 nonzero = _mm512_mask_cmplt_epu32_mask(static_cast<__mmask16>(~zero), magnitude,
                                                               _mm512_set1_epi32(0x7F800000)); // and finite
        negative[j / 16] = _mm512_movepi32_mask(bits) & nonzero;
        const __m512d a[] = {
            _mm512_maskz_cvtps_pd(
                kAllLanes, _mm256_castsi256_ps(_mm512_maskz_extracti64x4_epi64(kAllLanes, magnitude, 0))),
            _mm512_maskz_cvtps_pd(
                kAllLanes, _mm256_castsi256_ps(_mm512_maskz_extracti64x4_epi64(kAllLanes, magnitude, 1)))};

        // e0 from the binary exponents of the doubles (in their high words), and the lanes of the tables:
        // k + 32 = 40 - e0 for k = 8 - e0 and 7 - e0 alike.
        const __m512i highWords = _mm512_permutex2var_epi32(
            _mm512_castpd_si512(a[0]),
            _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31),
            _mm512_castpd_si512(a[1]));
        const __m512i binary =
            _mm512_sub_epi32(_mm512_maskz_srli_epi32(kAllLanes16, highWords, 20), _mm512_set1_epi32(1023));
        const __m512i e0 = _mm512_maskz_srai_epi32(
            kAllLanes16, _mm512_maskz_mullo_epi32(kAllLanes16, binary, _mm512_set1_epi32(78913)), 18);
        const __m512i tableLane = _mm512_sub_epi32(_mm512_set1_epi32(40), e0);
        __m256i ns[2];
        __mmask8 aboves[2], clears[2];
        for (size_t half = 0; half < 2; ++half) {
            const __m512i lane = HalfWidened(tableLane, half);
            const __m512i q = _mm512_maskz_srli_epi64(kAllLanes, lane, 3);
            const __m512d r = _mm512_maskz_permutexvar_pd(kAllLanes, lane, ones);
            const __m512d below = _mm512_mul_pd(
                a[half], _mm512_mul_pd(_mm512_permutex2var_pd(tensBelow[0], q, tensBelow[1]), r));
            aboves[half] = _mm512_cmp_pd_mask(below, _mm512_set1_pd(999999999.5), _CMP_GE_OQ);
            const __m512d scaled =
                _mm512_mask_mul_pd(below, aboves[half], a[half],
                                   _mm512_mul_pd(_mm512_permutex2var_pd(tensAbove[0], q, tensAbove[1]), r));
            // The distance to the nearest whole number (exact), and that number, rounded as SingleNine
            // rounds.
            const __m512d off =
                _mm512_abs_pd(_mm512_maskz_reduce_pd(kAllLanes, scaled, _MM_FROUND_TO_NEAREST_INT));
            clears[half] = _mm512_cmp_pd_mask(off, _mm512_set1_pd(0.5 - 1e-6), _CMP_LE_OQ);
            ns[half] = _mm512_maskz_cvt_roundpd_epi32(kAllLanes, scaled,
                                                      _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        }
        const __m512i n = _mm512_maskz_inserti64x4(kAllLanes, _mm512_castsi256_si512(ns[0]), ns[1], 1);
        const __mmask16 above = _mm512_kunpackb(aboves[1], aboves[0]);
        const __mmask16 clear = _mm512_kunpackb(clears[1], clears[0]);
        const __mmask16 nine = _mm512_cmplt_epu32_mask(_mm512_sub_epi32(n, _mm512_set1_epi32(100000000)),
                                                       _mm512_set1_epi32(900000000));
        written[j / 16] = (nonzero & clear & nine) | zero; // a zero is 0, its text "0"
        _mm512_store_si512(nines.data() + j, n);
        _mm512_store_si512(
            exponents.data() + j,
            _mm512_maskz_mov_epi32(nonzero, _mm512_mask_add_epi32(e0, above, e0, _mm512_set1_epi32(1))));
    }

    for (size_t j = 0; j < TSingleBatch::kSize; j += 16) {
        const __m512i n = _mm512_load_si512(nines.data() + j);
        // The first digit, and the eight others of each number in a 64-bit lane (as NineDigitValues gives
        // them).
        const __m512i firstDigits = MultiplyHigh16(n, 2882303762u, 58); // n / 10^8
        _mm512_store_si512(firsts.data() + j, firstDigits);
        __m512i digits[2];
        EightDigitValues16(_mm512_sub_epi32(n, _mm512_maskz_mullo_epi32(kAllLanes16, firstDigits,
                                                                        _mm512_set1_epi32(100000000))),
                           digits);
        _mm512_store_si512(values.data() + j, digits[0]);
        _mm512_store_si512(values.data() + j + 8, digits[1]);
    }

    // The texts' source bytes after the digits (see kSingleShuffles): the first digit, the exponent as
    // "+00", the separator, '-', '0', 'e'.
    const auto sep = static_cast<uint64_t>(static_cast<uint8_t>(separator));
    const __m512i tailBytes = _mm512_set1_epi64(
        static_cast<int64_t>(uint64_t{'0'} | uint64_t{'+'} << 8 | uint64_t{'0'} << 16 | uint64_t{'0'} << 24 |
                             sep << 32 | uint64_t{'-'} << 40 | uint64_t{'0'} << 48 | uint64_t{'e'} << 56));
    const auto* shuffleTable = reinterpret_cast<const uint8_t*>(kSingleShuffles.data());
    for (size_t j = 0; j < TSingleBatch::kSize; j += 16) {
        const __m512i digits[] = {_mm512_load_si512(values.data() + j),
                                  _mm512_load_si512(values.data() + j + 8)};
        const __m512i e = _mm512_load_si512(exponents.data() + j);

        // The layout, in the 32-bit lanes: the last digit that is not a trailing zero (as in GeneralNineText,
        // from the highest nonzero byte of the digits, 0 for none), the form, the length. A zero is the fixed
        // form of e = 0 without a sign: "0" of length 1. The forms stay within the table whatever the lane
        // holds (last within 0 to 8).
        const __m512i zerosAbove = _mm512_permutex2var_epi32(
            _mm512_lzcnt_epi64(digits[0]),
            _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30),
            _mm512_lzcnt_epi64(digits[1]));
        const __m512i last =
            _mm512_maskz_srli_epi32(kAllLanes16, _mm512_sub_epi32(_mm512_set1_epi32(71), zerosAbove), 3);
        const __m512i fixedForm = _mm512_add_epi32(e, _mm512_set1_epi32(4));
        const __mmask16 fixed = _mm512_cmplt_epu32_mask(fixedForm, _mm512_set1_epi32(13)); // -4 <= e <= 8
        const __m512i whole = _mm512_maskz_max_epi32(kAllLanes16, _mm512_add_epi32(e, _mm512_set1_epi32(1)),
                                                     _mm512_set1_epi32(1));
        const __m512i end = _mm512_sub_epi32(
            _mm512_add_epi32(last, _mm512_set1_epi32(1)),
            _mm512_maskz_min_epi32(kAllLanes16, e, _mm512_setzero_si512())); // past the zeros in front
        const __m512i fixedLength =
            _mm512_mask_add_epi32(whole, _mm512_cmpgt_epi32_mask(end, whole), end, _mm512_set1_epi32(1));
        const __m512i exponentLength = _mm512_mask_add_epi32(
            _mm512_set1_epi32(5), _mm512_test_epi32_mask(last, last), last, _mm512_set1_epi32(6));
        const __m512i withoutSign = _mm512_mask_blend_epi32(fixed, exponentLength, fixedLength);
        const __m512i length =
            _mm512_mask_add_epi32(withoutSign, negative[j / 16], withoutSign, _mm512_set1_epi32(1));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(lengths + j),
            _mm512_maskz_cvtepi32_epi8(kAllLanes16, _mm512_maskz_mov_epi32(written[j / 16], length)));
        const __m512i form =
            _mm512_mask_blend_epi32(fixed, _mm512_add_epi32(last, _mm512_set1_epi32(13)), fixedForm);
        alignas(64) std::array<uint32_t, 16> shuffleAt; // byte offsets into kSingleShuffles
        const __m512i at = _mm512_maskz_slli_epi32(kAllLanes16, form, 5);
        _mm512_store_si512(shuffleAt.data(),
                           _mm512_mask_add_epi32(at, negative[j / 16], at, _mm512_set1_epi32(16)));

        // The source bytes after the digits: the first digit, the exponent's sign and digits.
        const __m512i exponent = _mm512_maskz_abs_epi32(kAllLanes16, e); // below 100
        const __m512i tens = _mm512_maskz_srli_epi32(
            kAllLanes16, _mm512_maskz_mullo_epi32(kAllLanes16, exponent, _mm512_set1_epi32(103)), 10);
        const __m512i units =
            _mm512_sub_epi32(exponent, _mm512_maskz_mullo_epi32(kAllLanes16, tens, _mm512_set1_epi32(10)));
        __m512i tail = _mm512_add_epi32(_mm512_load_si512(firsts.data() + j),
                                        _mm512_or_si512(_mm512_maskz_slli_epi32(kAllLanes16, tens, 16),
                                                        _mm512_maskz_slli_epi32(kAllLanes16, units, 24)));
        tail = _mm512_mask_add_epi32(tail, _mm512_cmplt_epi32_mask(e, _mm512_setzero_si512()), tail,
                                     _mm512_set1_epi32(('-' - '+') << 8));
        // Unrolled: as loops, their counting and the indices worked out in them cost a good part of a step.
#pragma GCC unroll 2
        for (size_t half = 0; half < 2; ++half) {
            const __m512i head =
                _mm512_or_si512(digits[half], _mm512_set1_epi64(static_cast<int64_t>(kZeroChars)));
            const __m512i tails = _mm512_add_epi64(tailBytes, HalfWidened(tail, half));
#pragma GCC unroll 2
            for (size_t quarter = 0; quarter < 2; ++quarter) {
                const size_t k = 8 * half + 4 * quarter;
                const __m512i sources =
                    _mm512_permutex2var_epi64(head,
                                              _mm512_add_epi64(_mm512_setr_epi64(0, 8, 1, 9, 2, 10, 3, 11),
                                                               _mm512_set1_epi64(4 * quarter)),
                                              tails);
                const auto shuffleOf = [&](size_t i) {
                    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffleTable + shuffleAt[k + i]));
                };
                __m512i shuffle = _mm512_castsi128_si512(shuffleOf(0));
                shuffle = _mm512_inserti32x4(shuffle, shuffleOf(1), 1);
                shuffle = _mm512_inserti32x4(shuffle, shuffleOf(2), 2);
                shuffle = _mm512_inserti32x4(shuffle, shuffleOf(3), 3);
                _mm512_storeu_si512(slots + 16 * (j + k), _mm512_shuffle_epi8(sources, shuffle));
            }
        }
    }
}

// The number of zero bytes below the lowest nonzero byte of each 64-bit lane, 8 for a lane of zero.
LU_WIDE_TARGET inline __m512i LowZeroBytes8(__m512i x) {
    // The bits below the lowest one (all of them for 0), counted by the zeros above them.
    const __m512i lowest = _mm512_and_si512(x, _mm512_sub_epi64(_mm512_setzero_si512(), x));
    const __m512i below = _mm512_sub_epi64(lowest, _mm512_set1_epi64(1));
    return _mm512_maskz_srli_epi64(kAllLanes,
                                   _mm512_sub_epi64(_mm512_set1_epi64(64), _mm512_lzcnt_epi64(below)), 3);
}

// The texts of four values, one in each 128-bit lane: their sixteen digits (the first lowest) and their
// layout (in the low 64 bits of the lane: bytes 0 to 2 the step from a byte of the text to its digit, where
// the separator goes, the length of the sign).
template <int Decimals>
LU_WIDE_TARGET inline __m512i FixedTextsOfLanes(__m512i digits, __m512i layout, char separator) {
    const __m512i iota = _mm512_maskz_broadcast_i32x4(
        kAllLanes16, _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    const __m512i shift = _mm512_shuffle_epi8(layout, _mm512_setzero_si512());
    const __m512i separatorAt = _mm512_shuffle_epi8(layout, _mm512_set1_epi8(1));
    const __m512i sign = _mm512_shuffle_epi8(layout, _mm512_set1_epi8(2));
    const __m512i at = _mm512_add_epi8(iota, shift);
    const __m512i from =
        _mm512_mask_sub_epi8(at, _mm512_cmpgt_epi8_mask(iota, separatorAt), at, _mm512_set1_epi8(1));
    __m512i text = _mm512_shuffle_epi8(
        _mm512_or_si512(digits, _mm512_set1_epi64(static_cast<int64_t>(kZeroChars))), from);
    text = _mm512_mask_mov_epi8(text, _mm512_cmplt_epi8_mask(iota, sign), _mm512_set1_epi8('-'));
    if constexpr (Decimals > 0)
        text = _mm512_mask_mov_epi8(text, _mm512_cmpeq_epi8_mask(iota, separatorAt),
                                    _mm512_set1_epi8(separator));
    return text;
}

// n = 10^8 high + low for each n below 10^16 in the 64-bit lanes: the quotient from the double of n (exact)
// may be one off either way.
LU_WIDE_TARGET inline void SplitAtTenToEight(__m512i n, __m512i& high, __m512i& low) {
    high = _mm512_cvttpd_epi64(_mm512_mul_pd(_mm512_cvtepi64_pd(n), _mm512_set1_pd(1e-8)));
    low = _mm512_sub_epi64(n, _mm512_maskz_mul_epu32(kAllLanes, high, _mm512_set1_epi64(100000000)));
    const __mmask8 under = _mm512_cmplt_epi64_mask(low, _mm512_setzero_si512());
    const __mmask8 over = _mm512_cmpge_epi64_mask(low, _mm512_set1_epi64(100000000));
    high = _mm512_mask_sub_epi64(high, under, high, _mm512_set1_epi64(1));
    low = _mm512_mask_add_epi64(low, under, low, _mm512_set1_epi64(100000000));
    high = _mm512_mask_add_epi64(high, over, high, _mm512_set1_epi64(1));
    low = _mm512_mask_sub_epi64(low, over, low, _mm512_set1_epi64(100000000));
}

// The numbers of two registers of 64-bit lanes (each below 2^32) in the 32-bit lanes of one, those of
// `first` in the lower half.
LU_WIDE_TARGET inline __m512i Narrowed(__m512i first, __m512i second) {
    return _mm512_maskz_inserti64x4(kAllLanes,
                                    _mm512_castsi256_si512(_mm512_maskz_cvtepi64_epi32(kAllLanes, first)),
                                    _mm512_maskz_cvtepi64_epi32(kAllLanes, second), 1);
}

// The fixed column texts of FixedTexts for `count` values (a multiple of 16) into slots 32 bytes apart, in
// AVX-512 registers. Three short loops over a batch rather than one long one, so that the processor overlaps
// the short chains of instructions of their steps:
// - the rounding, eight values a step: RoundSafely's steps with masks for its jumps (the same comparisons of
//   the same numbers, so the same values go to the exact printer);
// - the digits, sixteen values a step: the rounded value (below 10^16) split into two halves of eight digits
//   (EightDigitValues16 on the two halves of eight values); where all sixteen are below 10^8, as in most
//   columns, the high halves are zero and the low ones of all sixteen are split at once;
// - the texts, eight values a step: each laid out by a byte shuffle of its sixteen digits that skips the
//   zeros in front and leaves room for the sign and the separator, which are put in by masks. Texts longer
//   than the sixteen bytes of a shuffle (of fifteen digits or more) are written by WriteFixed.
template <int Decimals>
LU_WIDE_TARGET void FixedTextsWide(const double* values, size_t count, char separator, char* slots,
                                   uint8_t* lengths) {
    constexpr int kSeparator = Decimals > 0 ? 1 : 0;
    constexpr size_t kBatch = 128;
    // Between the loops, by value: the rounded value (0 where the exact printer writes it) and its two
    // halves of eight digits; by step of eight, the masks of the rounded values and of the signs.
    alignas(64) std::array<uint64_t, kBatch> ns, lowDigits, highDigits;
    std::array<__mmask8, kBatch / 8> rounded, negative;
    for (size_t start = 0; start < count; start += kBatch) {
        const size_t batch = std::min(kBatch, count - start);
        const double* const v = values + start;
        for (size_t j = 0; j < batch; j += 8) {
            const __m512d value = _mm512_loadu_pd(v + j);
            const __m512d scaled = _mm512_mul_pd(_mm512_abs_pd(value), _mm512_set1_pd(kWholeTens[Decimals]));
            const __mmask8 inRange = _mm512_cmp_pd_mask(scaled, _mm512_set1_pd(9.0e15), _CMP_LT_OQ);
            // RoundSafely's test and rounding from the distance to the nearest whole number (exact): a half
            // less that distance is RoundSafely's |fraction - 0.5| (the same real number, so the same
            // double), and rounding to the nearest rounds as it does wherever the fraction is not a half.
            const __m512d fromHalf = _mm512_sub_pd(
                _mm512_set1_pd(0.5),
                _mm512_abs_pd(_mm512_maskz_reduce_pd(kAllLanes, scaled, _MM_FROUND_TO_NEAREST_INT)));
            const __m512d margin =
                _mm512_mul_pd(_mm512_set1_pd(1e-6),
                              _mm512_mask_mul_pd(_mm512_set1_pd(1.0),
                                                 _mm512_cmp_pd_mask(scaled, _mm512_set1_pd(1e9), _CMP_GT_OQ),
                                                 scaled, _mm512_set1_pd(1e-9)));
            rounded[j / 8] = _mm512_mask_cmp_pd_mask(inRange, fromHalf, margin, _CMP_NLT_UQ);
            negative[j / 8] = _mm512_cmp_pd_mask(value, _mm512_setzero_pd(), _CMP_LT_OQ);
            _mm512_store_si512(ns.data() + j,
                               _mm512_maskz_cvt_roundpd_epi64(rounded[j / 8], scaled,
                                                              _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
        }

        for (size_t j = 0; j < batch; j += 16) {
            const __m512i n[] = {_mm512_load_si512(ns.data() + j), _mm512_load_si512(ns.data() + j + 8)};
            const __m512i tenToEight = _mm512_set1_epi64(100000000);
            __m512i digits[2];
            if ((_mm512_cmpge_epu64_mask(n[0], tenToEight) | _mm512_cmpge_epu64_mask(n[1], tenToEight)) ==
                0) {
                EightDigitValues16(Narrowed(n[0], n[1]), digits);
                _mm512_store_si512(lowDigits.data() + j, digits[0]);
                _mm512_store_si512(lowDigits.data() + j + 8, digits[1]);
                _mm512_store_si512(highDigits.data() + j, _mm512_setzero_si512());
                _mm512_store_si512(highDigits.data() + j + 8, _mm512_setzero_si512());
                continue;
            }
            for (size_t half = 0; half < 2; ++half) {
                __m512i high, low;
                SplitAtTenToEight(n[half], high, low);
                EightDigitValues16(Narrowed(low, high), digits);
                _mm512_store_si512(lowDigits.data() + j + 8 * half, digits[0]);
                _mm512_store_si512(highDigits.data() + j + 8 * half, digits[1]);
            }
        }

        for (size_t j = 0; j < batch; j += 8) {
            const __m512i highDigitsOf = _mm512_load_si512(highDigits.data() + j);
            const __m512i lowDigitsOf = _mm512_load_si512(lowDigits.data() + j);
            // The layout: `skip` zeros in front left out (all but the whole digit before the separator), the
            // sign and the separator put in where the shuffle repeats a digit. The zeros in front are those
            // of the high half, and where it is zero, its eight and those of the low half.
            const __mmask8 highZero = _mm512_testn_epi64_mask(highDigitsOf, highDigitsOf);
            const __m512i zeros = LowZeroBytes8(_mm512_mask_blend_epi64(highZero, highDigitsOf, lowDigitsOf));
            const __m512i front = _mm512_mask_add_epi64(zeros, highZero, zeros, _mm512_set1_epi64(8));
            const __m512i skip = _mm512_maskz_min_epi64(kAllLanes, front, _mm512_set1_epi64(15 - Decimals));
            const __m512i sign = _mm512_maskz_set1_epi64(negative[j / 8], 1);
            const __m512i shift = _mm512_sub_epi64(skip, sign); // from a byte of the text to its digit
            const __mmask8 fits = _mm512_cmpge_epi64_mask(shift, _mm512_set1_epi64(kSeparator));
            const __m512i separatorAt =
                _mm512_add_epi64(sign, _mm512_sub_epi64(_mm512_set1_epi64(16 - Decimals), skip));
            const __m512i length = _mm512_maskz_add_epi64(rounded[j / 8] & fits, separatorAt,
                                                          _mm512_set1_epi64(kSeparator + Decimals));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(lengths + start + j),
                             _mm512_maskz_cvtepi64_epi8(kAllLanes, length));

            // Lanes of 128 bits: values 0, 2, 4, 6 in the even ones, 1, 3, 5, 7 in the odd ones.
            const __m512i layout =
                _mm512_or_si512(_mm512_or_si512(shift, _mm512_maskz_slli_epi64(kAllLanes, separatorAt, 8)),
                                _mm512_maskz_slli_epi64(kAllLanes, sign, 16));
            const __m512i even = FixedTextsOfLanes<Decimals>(
                _mm512_maskz_unpacklo_epi64(kAllLanes, highDigitsOf, lowDigitsOf),
                _mm512_maskz_unpacklo_epi64(kAllLanes, layout, layout), separator);
            const __m512i odd = FixedTextsOfLanes<Decimals>(
                _mm512_maskz_unpackhi_epi64(kAllLanes, highDigitsOf, lowDigitsOf),
                _mm512_maskz_unpackhi_epi64(kAllLanes, layout, layout), separator);
            char* const slot = slots + 32 * (start + j);
            _mm512_storeu_si512(slot,
                                _mm512_maskz_shuffle_i64x2(kAllLanes, even, odd, _MM_SHUFFLE(0, 0, 0, 0)));
            _mm512_storeu_si512(slot + 64,
                                _mm512_maskz_shuffle_i64x2(kAllLanes, even, odd, _MM_SHUFFLE(1, 1, 1, 1)));
            _mm512_storeu_si512(slot + 128,
                                _mm512_maskz_shuffle_i64x2(kAllLanes, even, odd, _MM_SHUFFLE(2, 2, 2, 2)));
            _mm512_storeu_si512(slot + 192,
                                _mm512_maskz_shuffle_i64x2(kAllLanes, even, odd, _MM_SHUFFLE(3, 3, 3, 3)));

            for (unsigned left = rounded[j / 8] & ~fits; left != 0; left &= left - 1) {
                const auto k = static_cast<size_t>(std::countr_zero(left));
                lengths[start + j + k] = static_cast<uint8_t>(
                    WriteFixed(slot + 32 * k, ns[j + k], v[j + k] < 0, Decimals, separator) -
                    (slot + 32 * k));
            }
        }
    }
}
#else
bool HasWideVectors() {
    return false;
}
#endif

} // namespace numbertext

void SingleColumnTexts(const uint8_t* first, size_t stride, size_t count, char separator, TColumnTexts& texts,
                       EVectorWidth width) {
    using namespace numbertext;
    constexpr size_t kSlot = 16;
    PrepareSlots(texts, count, kSlot);
    char* slot = texts.Slots.data();
    uint8_t* lengths = texts.Lengths.data();
    [[maybe_unused]] const bool wide = width == EVectorWidth::Widest && HasWideVectors();
    // Short loops over a batch (the digits, the texts) rather than one long one: the processor then works on
    // many values at once.
    TSingleBatch batch;
    for (size_t start = 0; start < count; start += TSingleBatch::kSize) {
        const size_t size = std::min(TSingleBatch::kSize, count - start);
#if defined(LU_WIDE_VECTORS)
        if (wide && size == TSingleBatch::kSize)
            SingleTextsOfBatchWide(first, stride, separator, slot, lengths + start);
        else
#endif
            SingleTextsOfBatch(first, stride, size, separator, slot, lengths + start, batch);
        first += size * stride;
        slot += size * kSlot;
    }
}

void FixedColumnTexts(const double* values, size_t count, int decimals, char separator, TColumnTexts& texts,
                      [[maybe_unused]] EVectorWidth width) {
    using namespace numbertext;
    constexpr size_t kSlot = 32;
    PrepareSlots(texts, count, kSlot);
    char* slot = texts.Slots.data();
    uint8_t* lengths = texts.Lengths.data();
    if (decimals < 0 || decimals > 9) {
        // left to the exact printer
        std::fill(texts.Lengths.begin(), texts.Lengths.end(), uint8_t{0});
        return;
    }
    // One writer per count of decimals, the count known at compile time.
    size_t done = 0;
#if defined(LU_WIDE_VECTORS)
    if (width == EVectorWidth::Widest && HasWideVectors()) {
        constexpr auto wideWriters = []<size_t... D>(std::index_sequence<D...>) {
            return std::array{&FixedTextsWide<static_cast<int>(D)>...};
        }
        (std::make_index_sequence<10>());
        done = count - count % 16;
        wideWriters[static_cast<size_t>(decimals)](values, done, separator, slot, lengths);
    }
#endif
    constexpr auto writers = []<size_t... D>(std::index_sequence<D...>) {
        return std::array{&FixedTexts<static_cast<int>(D)>...};
    }
    (std::make_index_sequence<10>());
    writers[static_cast<size_t>(decimals)](values + done, count - done, separator, slot + done * kSlot, kSlot,
                                           lengths + done);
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
        } else {
            const auto bits = std::bit_cast<uint32_t>(single);
            int e = 0;
            const uint32_t n = SingleNine(bits, e);
            uint64_t first = 0;
            const uint64_t values = NineDigitValues(n, first);
            if (const size_t length = SingleNineText(p, n, e, first, values, (bits >> 31) != 0, separator))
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

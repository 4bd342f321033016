#pragma once
// Sums of past values against fixed weights, formed while the values are being worked out one after the
// other (as the CV engine's currents are):
//
//     S(m) = sum over i = 1 .. m-1 of x[i] w[m - i]
//
// for one or two pairs of a series x and its weights w (two pairs share each transform). The plain sums cost
// m products at every step, n^2 / 2 in all. Here the pairs (i, m) are split by their distance d = m - i:
//
//     d  1 ....... B-1 | B ..... 2B-1 | 2B .......... 4B-1 | ...
//        every step    | blocks of B  | blocks of 2B        |
//
// distances below B are summed at each step; the band [L, 2L) of larger distances is added block by block:
// as soon as the values x[qL .. qL+L-1] are all known, their products with w[L .. 2L-1] are added to the sums
// of m = qL+L .. qL+3L-2, which all lie ahead. Short blocks multiply directly, long ones through a Fourier
// transform of 2L points, so the whole costs O(n log^2 n) and agrees with the plain sums within rounding.
// Plain C++, no state beyond the object.
#include <array>
#include <vector>

namespace lu::simulation {

class TOnlineConvolution {
public:
    static constexpr int kMaxPairs = 2;
    struct TPair {
        const std::vector<double>* X = nullptr; // the series; x[0] is never used
        const std::vector<double>* W = nullptr; // the weights; w[0] unused, values past the end taken as 0
    };

    // One or two pairs (more are ignored). Each x is read up to m - 1 by SumsAt(m): x[i] must be final once
    // a sum of an m > i has been asked for. n: the largest m asked for + 1. Keeps the pairs' references.
    TOnlineConvolution(const std::vector<TPair>& pairs, int n);

    // The sums at m, one per pair, into sums[0 ..]; m grows from one call to the next (1 <= m < n).
    void SumsAt(int m, double* sums);

private:
    struct TBand {
        int L = 0;
        bool Fourier = false;
        // Direct: w[L .. 2L-1] of each pair in Re; Fourier: their transforms of 2L points.
        std::array<std::vector<double>, kMaxPairs> Re, Im;
    };
    void Take(int i);
    void AddBlockDirect(const TBand& band, int start);
    void AddBlockFourier(const TBand& band, int start);
    void Transform(double* re, double* im, int size) const;

    std::vector<TPair> Pairs;
    int N = 0;
    int Taken = 1;                                     // x[1 .. Taken-1] copied into Values
    std::array<std::vector<double>, kMaxPairs> Values; // x, with x[0] = 0
    std::array<std::vector<double>, kMaxPairs> Near;   // w[0 .. B-1]
    std::array<std::vector<double>, kMaxPairs> Far;    // the band sums added so far, by m
    std::vector<TBand> Bands;
    // Twiddles of the transforms: for a stage of half-length h, entries h .. 2h-1 hold exp(-i pi j / h).
    std::vector<double> TwRe, TwIm;
    std::vector<double> WorkRe, WorkIm, MixRe, MixIm;
};

} // namespace lu::simulation

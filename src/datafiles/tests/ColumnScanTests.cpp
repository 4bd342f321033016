#include "datafiles/ColumnScan.h"
#include "datafiles/DataModule.h"
#include "datafiles/LeBytes.h"
#include "datafiles/VarCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace lu::datafiles;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A scan runs four values a step and finishes one by one: what it finds must not depend on where
// in that pattern a value lies, nor on whether it was asked about the order.
TEST(ScanValues, FindsExtremesNaNAndDescentsAnywhere) {
    for (size_t n : {1u, 2u, 4u, 5u, 7u, 8u, 9u, 33u}) {
        std::vector<double> v(n);
        for (size_t i = 0; i < n; ++i)
            v[i] = double(i);
        SCOPED_TRACE(n);
        for (bool order : {true, false}) {
            SCOPED_TRACE(order ? "order asked" : "order not asked");
            TColumnScan s = ScanValues(v.data(), n, order);
            EXPECT_FALSE(s.NaN);
            EXPECT_TRUE(s.Rising);
            EXPECT_EQ(s.Lo, 0);
            EXPECT_EQ(s.Hi, double(n - 1));
            for (size_t at = 0; at < n; ++at) {
                SCOPED_TRACE(at);
                std::vector<double> w = v;
                w[at] = -5; // the lowest, and a descent unless it is the first
                s = ScanValues(w.data(), n, order);
                EXPECT_EQ(s.Lo, -5);
                EXPECT_EQ(s.Hi, n > 1 ? double(n - 1) - (at == n - 1) : -5);
                EXPECT_EQ(s.Rising, !order || at == 0);
                w[at] = 1e9;
                s = ScanValues(w.data(), n, order);
                EXPECT_EQ(s.Hi, 1e9);
                EXPECT_EQ(s.Lo, n == 1 ? 1e9 : at == 0 ? 1 : 0);
                EXPECT_EQ(s.Rising, !order || at == n - 1);
                w[at] = kNaN;
                EXPECT_TRUE(ScanValues(w.data(), n, order).NaN);
            }
        }
    }
    const std::vector<double> flat(9, 2.5); // equal values in a row still rise
    EXPECT_TRUE(ScanValues(flat.data(), flat.size(), true).Rising);
}

// Decoding a column and scanning it in one pass gives the values and the findings of decoding it
// and scanning it apart: singles and doubles, any length, any alignment of the output, NaN and a
// descent anywhere.
TEST(ColumnScan, DecodingWhileScanningMatchesDecodingThenScanning) {
    for (bool doubles : {false, true}) {
        for (size_t n : {1u, 2u, 3u, 6u, 17u, 40u}) {
            for (size_t shift : {0u, 1u}) {
                for (int fault = 0; fault < 3; ++fault) { // none, a descent, a NaN
                    SCOPED_TRACE(::testing::Message() << (doubles ? "doubles" : "singles") << " n " << n
                                                      << " shift " << shift << " fault " << fault);
                    const int stride = 12; // a time (double), then the value
                    std::vector<uint8_t> points(n * stride, 0xAB);
                    for (size_t i = 0; i < n; ++i) {
                        double v = 0.25 * double(i) - 3;
                        if (fault == 1 && i == n / 2 && i > 0) v = -100;
                        if (fault == 2 && i == n - 1) v = kNaN;
                        if (doubles)
                            PutF64(points.data() + i * stride + 4, v);
                        else
                            PutF32(points.data() + i * stride + 4, static_cast<float>(v));
                    }
                    TFieldDecoder d;
                    d.Offset = 4;
                    d.Width = doubles ? 8 : 4;
                    d.Type = doubles ? kVarDouble : kVarSingle;
                    std::vector<double> apart(n), together(n + 1);
                    d.DecodeColumn(points.data(), stride, int(n), apart.data());
                    const TColumnScan expected = ScanValues(apart.data(), n, true);
                    const TColumnScan got =
                        d.DecodeColumn(points.data(), stride, int(n), together.data() + shift, true);
                    for (size_t i = 0; i < n; ++i)
                        EXPECT_TRUE(apart[i] == together[i + shift] ||
                                    (std::isnan(apart[i]) && std::isnan(together[i + shift])));
                    EXPECT_EQ(got.NaN, expected.NaN);
                    EXPECT_EQ(got.NaN, fault == 2);
                    if (!got.NaN) {
                        EXPECT_EQ(got.Lo, expected.Lo);
                        EXPECT_EQ(got.Hi, expected.Hi);
                        EXPECT_EQ(got.Rising, expected.Rising);
                        EXPECT_EQ(got.Rising, fault != 1 || n < 2);
                    }
                }
            }
        }
    }
}

} // namespace

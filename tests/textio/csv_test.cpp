#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>

#include "textio/csv.h"

namespace {

TEST(Csv, ShortestDecimals)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double v;
        const char* want;
    };
    const Case cases[] = {
        {0.1, "0.1"},
        {1.0, "1"},
        {-0.25, "-0.25"},
        {1.0 / 3.0, "0.3333333333333333"},
        {1e6, "1e+06"},  // two values of a million never run together
        {123456.0, "123456"},
        {1e-5, "1e-05"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-0.0, "-0"},
        {DBL_MAX, "1.7976931348623157e+308"},
        {DBL_TRUE_MIN, "5e-324"},
        {inf, "inf"},
        {-inf, "-inf"},
        {nan, "nan"},
        {-nan, "nan"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shortestDecimal(c.v), c.want) << c.want;
}

// Every finite double, whatever its bits, reads back as itself.
TEST(Csv, EveryFiniteBitPatternReadsBack)
{
    std::mt19937_64 bits(20261220);
    for (int k = 0; k < 200000; ++k) {
        const double v = std::bit_cast<double>(bits());
        if (!std::isfinite(v))
            continue;
        const std::string text = shortestDecimal(v);
        char* end = nullptr;
        const double back = std::strtod(text.c_str(), &end);
        ASSERT_EQ(*end, '\0') << text;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v)) << text;
    }
}

TEST(Csv, MatrixLinesAndSeparators)
{
    TraitMatrix m;
    m(1, 1) = 1.5;
    m(1, 2) = -2.0;
    m(2, 1) = 1e6;
    m(2, 2) = 0.1;
    m(3, 3) = 99.0;  // outside the block written
    EXPECT_EQ(matrixCsv(m, 1), "1.5\n");
    EXPECT_EQ(matrixCsv(m, 2), "1.5,-2\n1e+06,0.1\n");
}

}  // namespace

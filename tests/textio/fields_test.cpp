#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "textio/fields.h"

namespace {

struct FixedCase {
    double value;
    int w, d;
    const char* want;
};

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

const FixedCase fixedCases[] = {
    // Ties on the stored binary value: 0.125 is exact, 2.675 lies below.
    {0.125, 5, 2, " 0.13"},
    {2.675, 5, 2, " 2.67"},
    {0.15, 5, 1, "  0.1"},
    {0.05, 5, 1, "  0.1"},
    {-0.125, 6, 2, " -0.13"},
    // No sign for zero or a value that rounds to zero.
    {-0.0, 12, 4, "      0.0000"},
    {-0.004, 8, 2, "    0.00"},
    {-0.005, 8, 2, "   -0.01"},
    // The optional leading 0 only where it fits.
    {0.25, 5, 3, "0.250"},
    {0.25, 4, 3, ".250"},
    {-0.25, 5, 3, "-.250"},
    {-0.25, 6, 3, "-0.250"},
    {0.0, 4, 3, ".000"},
    {0.25, 8, 2, "    0.25"},
    // Carries and overflow of the field.
    {0.9996, 5, 3, "1.000"},
    {1.0, 5, 3, "1.000"},
    {9.9996, 5, 3, "*****"},
    {123.456789, 12, 4, "    123.4568"},
    {1.0e8, 12, 4, "************"},
    {9999999.9999999, 14, 6, "**************"},
    {-1.0e-3, 14, 6, "     -0.001000"},
    {0.25, 6, 3, " 0.250"},
    {0.5, 5, 1, "  0.5"},
    // Not finite: left-aligned letters, a minus for a set sign bit.
    {inf, 12, 4, "Inf         "},
    {-inf, 12, 4, "-Inf        "},
    {nan, 8, 2, "NaN     "},
    {-nan, 8, 2, "-NaN    "},
    {inf, 2, 0, "**"},
    // Beyond 16 significant digits the positions are written as 0.
    {123456789012345678.0, 22, 1, "  123456789012345700.0"},
    {0.1, 22, 20, "0.10000000000000000000"},
    // The smallest and largest doubles keep their exact expansion.
    {5e-324, 6, 3, " 0.000"},
    {1.7976931348623157e308, 5, 1, "*****"},
};

TEST(FixedField, RoundsOnTheStoredValueAndLaysOutTheDigits)
{
    for (const FixedCase& c : fixedCases)
        EXPECT_EQ(formatFixed(c.value, c.w, c.d), c.want) << c.value << " in fixed " << c.w << "." << c.d;
}

TEST(IntField, RightAlignsOrFillsWithAsterisks)
{
    EXPECT_EQ(formatInt(7, 2), " 7");
    EXPECT_EQ(formatInt(-5, 2), "-5");
    EXPECT_EQ(formatInt(100, 2), "**");
    EXPECT_EQ(formatInt(0, 3), "  0");
    EXPECT_EQ(formatInt(-2147483647 - 1, 11), "-2147483648");
}

TEST(CharsField, PadsOnTheLeftOrCuts)
{
    EXPECT_EQ(formatChars("abcdefghij", 15), "     abcdefghij");
    std::string title(80, 'x');
    title[78] = 'y';
    EXPECT_EQ(formatChars(title, 79), std::string(78, 'x') + "y");
    EXPECT_EQ(formatChars("ab  ", 4), "ab  ");
}

}  // namespace

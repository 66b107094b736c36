// The replacements for std::from_chars and std::to_chars that the
// WebAssembly build uses (textio/charconv_fallback.h), compiled here beside
// the C++ library's own and held to them on a million values and texts:
// the same text written, the same bits, end and error read.
#include <gtest/gtest.h>

#if TEXTIO_FALLBACK_HEADERS

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "textio/charconv_fallback.h"

namespace {

std::string written(double v, bool fallback)
{
    char text[512];
    const std::to_chars_result r = fallback ? textio::fallback::writeShortest(text, text + sizeof text, v)
                                            : std::to_chars(text, text + sizeof text, v);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(text, r.ptr);
}

// Doubles of every kind: any bits, short decimals, integers about 2^53 and
// beyond, powers of ten and their neighbours, subnormals.
std::vector<double> values(std::size_t count)
{
    std::mt19937_64 bits(20270102);
    std::vector<double> v = {0.0, -0.0, 1.0, -1.0, 0.1, 1e-5, 1e-4, 1e15, 1e16, 1e17, 1e21, 1e22, 1e23,
                             123456789012345678901234567890.0, 9007199254740993.0,
                             std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (int e = -324; e <= 308; ++e) {
        const double p = std::pow(10.0, e);
        v.insert(v.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, INFINITY)});
    }
    while (v.size() < count) {
        switch (bits() % 5) {
        case 0: v.push_back(std::bit_cast<double>(bits())); break;
        case 1: v.push_back(static_cast<double>(static_cast<std::int64_t>(bits() % 2000001) - 1000000) /
                            std::pow(10.0, static_cast<int>(bits() % 12))); break;
        case 2: v.push_back(std::ldexp(static_cast<double>(bits() >> 11), static_cast<int>(bits() % 80))); break;
        case 3: v.push_back(std::bit_cast<double>(bits() & 0x800fffffffffffffULL)); break;  // subnormal or 0
        default: v.push_back(std::ldexp(static_cast<double>(bits() >> 11) / 9007199254740992.0,
                                        static_cast<int>(bits() % 2100) - 1050));
        }
    }
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
    return v;
}

}  // namespace

TEST(CharconvFallback, WritesWhatToCharsWrites)
{
    for (const double v : values(1000000)) {
        const std::string want = written(v, false);
        ASSERT_EQ(written(v, true), want) << std::bit_cast<std::uint64_t>(v);
    }
    char nan[8];
    const std::to_chars_result r = textio::fallback::writeShortest(nan, nan + sizeof nan, std::nan(""));
    EXPECT_EQ(std::string(nan, r.ptr), "nan");
    char small[4];
    EXPECT_EQ(textio::fallback::writeShortest(small, small + sizeof small, 0.125).ec, std::errc::value_too_large);
}

TEST(CharconvFallback, ReadsWhatFromCharsReads)
{
    std::mt19937_64 bits(20270103);
    std::vector<std::string> texts = {"0", "-0", ".5", "5.", "-.5", "1e5", "1E-5", "1e", "e5", "+1", "1.2.3", "0x1p3",
                                      "inf", "-inf", "Infinity", "nan", "-nan", "nan(1)", "1e400", "-1e400",
                                      "1e-400", "0e999", "0.000e-999", "2.4703282292062327e-324",
                                      "2.4703282292062328e-324", "1.7976931348623158e308",
                                      "1.7976931348623159e308", "", "-", ".", "1,5", " 1", "1 ", "00012.50"};
    char text[64];
    for (const double v : values(500000)) {
        texts.emplace_back(text, std::to_chars(text, text + sizeof text, v).ptr);
        std::snprintf(text, sizeof text, "%.17g", v);
        texts.emplace_back(text);
    }
    // Long and odd digit strings, halfway cases among them, with every exponent.
    while (texts.size() < 1000000) {
        std::string t = bits() % 4 == 0 ? "-" : "";
        const int digits = 1 + static_cast<int>(bits() % 40);
        const int point = static_cast<int>(bits() % (digits + 2));
        for (int i = 0; i < digits; ++i) {
            if (i == point)
                t += '.';
            t += static_cast<char>('0' + bits() % 10);
        }
        if (bits() % 3 == 0)
            t += "5000000000000000000000001";
        if (bits() % 2 == 0) {
            // Appended in two steps: g++ 12 warns falsely (-Wrestrict) on
            // "e" + std::to_string(...) at -O3.
            t += 'e';
            t += std::to_string(static_cast<int>(bits() % 800) - 400);
        }
        texts.push_back(t);
    }
    for (const std::string& t : texts) {
        const char* first = t.data();
        const char* last = first + t.size();
        double want = -7.25;
        double got = -7.25;
        const std::from_chars_result w = std::from_chars(first, last, want);
        const std::from_chars_result g = textio::fallback::readDouble(first, last, got);
        ASSERT_EQ(g.ec, w.ec) << t;
        ASSERT_EQ(g.ptr - first, w.ptr - first) << t;
        if (std::isnan(want))
            ASSERT_TRUE(std::isnan(got)) << t;
        else
            ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << t;
    }
}

#else

TEST(CharconvFallback, NeedsItsHeaders)
{
    GTEST_SKIP() << "fast_float's and fmt's headers not found (Debian's libfast-float-dev and libfmt-dev)";
}

#endif

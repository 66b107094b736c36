// Reading and writing doubles where the C++ library has no floating-point
// std::from_chars and std::to_chars (the libc++ of the WebAssembly build):
// the same results as those, from fast_float's reader (correctly rounded)
// and fmt's Dragonbox (the shortest digits that read back as the same
// double), both used from their headers alone. number_chars.h picks these
// only where the library lacks its own; the native unit test compiles them
// to compare them with the library on a million values.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#include <fast_float/fast_float.h>
#ifndef FMT_HEADER_ONLY
#define FMT_HEADER_ONLY
#endif
#include <fmt/format.h>

namespace textio::fallback {

// As std::from_chars(first, last, value) for a double in the general
// format: a value beyond the range of double (to an infinity, or to 0 from
// digits that are not all 0) is result_out_of_range, `value` unchanged.
inline std::from_chars_result readDouble(const char* first, const char* last, double& value)
{
    double read = 0;
    const fast_float::from_chars_result r = fast_float::from_chars(first, last, read);
    if (r.ec != std::errc())
        return {r.ptr, r.ec};
    const char* p = first;
    if (p != r.ptr && *p == '-')
        ++p;
    const bool word = p != r.ptr && (*p == 'i' || *p == 'I' || *p == 'n' || *p == 'N');
    if (!word && std::isinf(read))
        return {r.ptr, std::errc::result_out_of_range};
    if (!word && read == 0) {
        // 0 from a mantissa with a digit other than 0 is an underflow.
        for (const char* q = p; q != r.ptr && *q != 'e' && *q != 'E'; ++q)
            if (*q >= '1' && *q <= '9')
                return {r.ptr, std::errc::result_out_of_range};
    }
    value = read;
    return {r.ptr, std::errc()};
}

// As std::to_chars(first, last, value): the shortest digits that read back
// as `value`, in fixed or scientific form, whichever is shorter (fixed on
// a tie); a fixed integer beyond those digits is written exactly, as printf
// writes it; "inf", "nan", with a minus where the sign bit is set.
inline std::to_chars_result writeShortest(char* first, char* last, double value)
{
    char text[400];  // the longest fixed form, of the largest double, has 309 digits
    char* out = text;
    if (std::signbit(value))
        *out++ = '-';
    const double a = std::fabs(value);
    const auto put = [&out](const char* s) {
        const std::size_t n = std::strlen(s);
        std::memcpy(out, s, n);
        out += n;
    };
    if (std::isnan(a)) {
        put("nan");
    } else if (std::isinf(a)) {
        put("inf");
    } else if (a == 0) {
        put("0");
    } else {
        const auto decimal = fmt::detail::dragonbox::to_decimal(a);
        std::uint64_t significand = decimal.significand;
        int exponent = decimal.exponent;
        while (significand % 10 == 0) {
            significand /= 10;
            ++exponent;
        }
        char digits[24];
        int k = 0;
        for (std::uint64_t s = significand; s > 0; s /= 10)
            digits[k++] = static_cast<char>('0' + s % 10);
        for (int i = 0; i < k / 2; ++i)
            std::swap(digits[i], digits[k - 1 - i]);
        const int x = exponent + k - 1;  // a = d.ddd times 10 to the x
        const int ax = x < 0 ? -x : x;
        const int exponentDigits = ax >= 100 ? 3 : 2;
        const int scientificLength = k + (k > 1 ? 1 : 0) + 2 + exponentDigits;
        const int fixedLength = x >= 0 ? (k <= x + 1 ? x + 1 : k + 1) : 2 + (-x - 1) + k;
        if (fixedLength <= scientificLength) {
            if (x >= 0 && k <= x + 1) {
                if (k == x + 1) {
                    std::memcpy(out, digits, static_cast<std::size_t>(k));
                    out += k;
                } else {
                    // An integer with more digits than the shortest: exact.
                    out = fmt::format_to(out, "{:.0f}", a);
                }
            } else if (x >= 0) {
                std::memcpy(out, digits, static_cast<std::size_t>(x + 1));
                out += x + 1;
                *out++ = '.';
                std::memcpy(out, digits + x + 1, static_cast<std::size_t>(k - x - 1));
                out += k - x - 1;
            } else {
                *out++ = '0';
                *out++ = '.';
                for (int i = 0; i < -x - 1; ++i)
                    *out++ = '0';
                std::memcpy(out, digits, static_cast<std::size_t>(k));
                out += k;
            }
        } else {
            *out++ = digits[0];
            if (k > 1) {
                *out++ = '.';
                std::memcpy(out, digits + 1, static_cast<std::size_t>(k - 1));
                out += k - 1;
            }
            *out++ = 'e';
            *out++ = x < 0 ? '-' : '+';
            if (exponentDigits == 3)
                *out++ = static_cast<char>('0' + ax / 100);
            *out++ = static_cast<char>('0' + ax / 10 % 10);
            *out++ = static_cast<char>('0' + ax % 10);
        }
    }
    const std::size_t n = static_cast<std::size_t>(out - text);
    if (static_cast<std::size_t>(last - first) < n)
        return {last, std::errc::value_too_large};
    std::memcpy(first, text, n);
    return {first + n, std::errc()};
}

}  // namespace textio::fallback

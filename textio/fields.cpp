// Field formatting. `fixed` rounds on the exact decimal expansion of the
// stored double (every finite double has a finite one), so halfway cases are
// decided on the binary value: 0.125 is a true tie and goes away from zero,
// 2.675 is stored just below its tie and goes down.
#include "fields.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// Enough for the largest double's integer part (309 digits) and the longest
// exact fraction (1074 digits).
constexpr int ExactDigits = 1100;
constexpr int SignificantLimit = 16;

std::string asterisks(int w) { return std::string(w > 0 ? w : 0, '*'); }

std::string rightAligned(const std::string& s, int w)
{
    if (static_cast<int>(s.size()) > w)
        return asterisks(w);
    return std::string(w - s.size(), ' ') + s;
}

// Adds one unit at the last position of a string of decimal digits.
void incrementDigits(std::string& digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

}  // namespace

std::string formatFixed(double v, int w, int d)
{
    if (w <= 0)
        return {};
    if (d < 0)
        d = 0;
    if (std::isinf(v) || std::isnan(v)) {
        std::string s = std::signbit(v) ? "-" : "";
        s += std::isinf(v) ? "Inf" : "NaN";
        if (static_cast<int>(s.size()) > w)
            return asterisks(w);
        return s + std::string(w - s.size(), ' ');
    }

    // Point and decimals alone are too wide already.
    if (d + 1 > w)
        return asterisks(w);

    // The exact expansion of |v|: integer digits, then ExactDigits decimals.
    char buffer[320 + ExactDigits];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(v), std::chars_format::fixed, ExactDigits);
    std::string expansion(buffer, result.ptr);
    std::size_t point = expansion.find('.');
    std::string all = expansion.substr(0, point) + expansion.substr(point + 1);
    int intDigits = static_cast<int>(point);

    // Keep `keep` digits of `all`: d decimals, or fewer when that would pass
    // the 16th significant digit; positions after those are written as 0.
    std::size_t firstSignificant = all.find_first_not_of('0');
    int keep = intDigits + d;
    if (firstSignificant != std::string::npos) {
        int significantEnd = static_cast<int>(firstSignificant) + SignificantLimit;
        if (keep > significantEnd)
            keep = significantEnd;
    }
    std::string kept = all.substr(0, keep);
    // Ties away from zero: the first dropped digit alone decides.
    bool roundUp = keep < static_cast<int>(all.size()) && all[keep] >= '5';
    if (roundUp)
        incrementDigits(kept);
    if (static_cast<int>(kept.size()) > keep)
        ++intDigits;  // a carry out of the leading digit
    kept.resize(intDigits + d, '0');

    std::string intPart = kept.substr(0, intDigits);
    std::string decimals = kept.substr(intDigits);
    std::size_t nonZero = intPart.find_first_not_of('0');
    intPart = nonZero == std::string::npos ? "" : intPart.substr(nonZero);
    bool roundedZero = intPart.empty() && decimals.find_first_not_of('0') == std::string::npos;
    std::string sign = (std::signbit(v) && !roundedZero) ? "-" : "";

    std::string body = sign + intPart + "." + decimals;
    // The single 0 before the point only where the field has room for it.
    if (intPart.empty() && w > static_cast<int>(sign.size()) + 1 + d)
        body = sign + "0." + decimals;
    return rightAligned(body, w);
}

std::string formatInt(int v, int w)
{
    if (w <= 0)
        return {};
    return rightAligned(std::to_string(v), w);
}

std::string formatChars(std::string_view s, int w)
{
    if (w <= 0)
        return {};
    if (static_cast<int>(s.size()) >= w)
        return std::string(s.substr(0, w));
    return std::string(w - s.size(), ' ') + std::string(s);
}

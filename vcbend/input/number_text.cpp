// The grammar is checked here and the conversion left to std::from_chars
// (through textio/number_chars.h), which rounds correctly in time linear
// in the field's length. A value out of the range of double goes to strtod
// for its infinity, zero or subnormal, the same way the free-form reader of
// the legacy files does.
#include "vcbend/input/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

#include "textio/number_chars.h"

namespace vcbend {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool equalsIgnoringCase(std::string_view s, std::string_view lowerWord)
{
    if (s.size() != lowerWord.size())
        return false;
    for (std::size_t k = 0; k < s.size(); ++k) {
        char c = s[k];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerWord[k])
            return false;
    }
    return true;
}

}  // namespace

NumberText readNumber(std::string_view field, bool decimalComma)
{
    if (field == "NA")
        return {NumberKind::Missing, 0};
    // The common field, a plain decimal such as other software writes:
    // where from_chars takes all of it and it starts with a digit or a
    // point (after a minus), it is a number of the grammar below, and no
    // infinity or not-a-number, so the grammar need not be walked first.
    {
        const std::size_t first = !field.empty() && field[0] == '-' ? 1 : 0;
        if (first < field.size() && (isDigit(field[first]) || field[first] == '.')) {
            double value = 0;
            const char* end = field.data() + field.size();
            const std::from_chars_result r = textio::readDouble(field.data(), end, value);
            if (r.ec == std::errc() && r.ptr == end && std::isfinite(value))
                return {NumberKind::Finite, value};
        }
    }
    std::size_t k = 0;
    bool negative = false;
    if (k < field.size() && (field[k] == '+' || field[k] == '-'))
        negative = field[k++] == '-';
    const std::string_view magnitude = field.substr(k);
    if (equalsIgnoringCase(magnitude, "nan"))
        return {NumberKind::NotANumber, 0};
    if (equalsIgnoringCase(magnitude, "inf") || equalsIgnoringCase(magnitude, "infinity"))
        return {NumberKind::Infinity, 0};

    // The grammar first. from_chars takes the field as it is unless it has a
    // plus sign or a decimal comma, which it does not read.
    const std::size_t signEnd = k;
    bool digits = false;
    bool mark = false;
    std::size_t commaAt = std::string_view::npos;
    for (; k < field.size(); ++k) {
        const char c = field[k];
        if (isDigit(c)) {
            digits = true;
        } else if ((c == '.' || (decimalComma && c == ',')) && !mark) {
            mark = true;
            if (c == ',')
                commaAt = k;
        } else {
            break;
        }
    }
    if (!digits)
        return {};
    if (k < field.size()) {
        if (field[k] != 'e' && field[k] != 'E')
            return {};
        ++k;
        if (k < field.size() && (field[k] == '+' || field[k] == '-'))
            ++k;
        if (k == field.size())
            return {};
        for (; k < field.size(); ++k)
            if (!isDigit(field[k]))
                return {};
    }

    std::string normal;
    std::string_view text = field;
    if (commaAt != std::string_view::npos || (signEnd > 0 && field[0] == '+')) {
        normal = negative ? "-" : "";
        normal += field.substr(signEnd);
        if (commaAt != std::string_view::npos)
            normal[commaAt - signEnd + (negative ? 1 : 0)] = '.';
        text = normal;
    }
    double value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    const std::from_chars_result r = textio::readDouble(first, last, value);
    if (r.ec != std::errc() || r.ptr != last)
        value = std::strtod(std::string(text).c_str(), nullptr);
    if (!std::isfinite(value))
        return {NumberKind::TooLarge, 0};
    return {NumberKind::Finite, value};
}

}  // namespace vcbend

// Free-form reading in the list-directed manner: values separated by blanks,
// tabs, commas and line ends, with null values, repeat counts and the slash.
// A read always starts on a fresh line and drops the rest of the line that
// held its last value, so matrices in a file never share a line.
#include "reader.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "textio/number_chars.h"

bool StringLines::nextLine(std::string& line)
{
    if (next >= lines.size())
        return false;
    line = lines[next++];
    ++number;
    return true;
}

std::vector<Target> lowerTriangleTargets(TraitMatrix& m, int n)
{
    std::vector<Target> targets;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j)
            targets.push_back(realTarget(m(i, j)));
    return targets;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool endsToken(char c) { return isBlank(c) || c == ',' || c == '/'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view s, std::string_view word)
{
    if (s.size() != word.size())
        return false;
    for (std::size_t k = 0; k < s.size(); ++k)
        if (lower(s[k]) != word[k])
            return false;
    return true;
}

// An optional sign, digits with at most one point, an optional exponent
// (E, D or Q and a signed whole number, or a sign straight after the digits);
// or Inf or NaN with an optional sign.
bool parseReal(std::string_view s, double& value)
{
    std::size_t k = 0;
    bool negative = false;
    if (k < s.size() && (s[k] == '+' || s[k] == '-'))
        negative = s[k++] == '-';
    std::string_view rest = s.substr(k);
    if (equalsIgnoringCase(rest, "inf")) {
        value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    if (equalsIgnoringCase(rest, "nan")) {
        value = std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
        return true;
    }

    // One allocation of the token's length (it gains at most an 'e'): a token
    // may be as long as a line, and a string grown by doubling would hold
    // twice that at its last step.
    std::string normal;
    normal.reserve(s.size() + 1);
    if (negative)
        normal += '-';
    bool digits = false;
    bool point = false;
    for (; k < s.size(); ++k) {
        if (isDigit(s[k])) {
            digits = true;
            normal += s[k];
        } else if (s[k] == '.' && !point) {
            point = true;
            normal += '.';
        } else {
            break;
        }
    }
    if (!digits)
        return false;
    if (k < s.size()) {
        char c = lower(s[k]);
        if (c == 'e' || c == 'd' || c == 'q')
            ++k;
        else if (c != '+' && c != '-')
            return false;
        normal += 'e';
        if (k < s.size() && (s[k] == '+' || s[k] == '-'))
            normal += s[k++];
        if (k == s.size())
            return false;
        for (; k < s.size(); ++k) {
            if (!isDigit(s[k]))
                return false;
            normal += s[k];
        }
    }
    // The correctly rounded double, by the C++ library's own conversion: its
    // time grows with the token's length alone, where some systems' strtod
    // takes minutes for a number of a megabyte. A value beyond the range of
    // double is left to strtod, for its infinity, zero or subnormal. (The C
    // locale is never changed, so strtod's point is a point.)
    const char* first = normal.data();
    const char* last = first + normal.size();
    std::from_chars_result r = textio::readDouble(first, last, value);
    if (r.ec != std::errc() || r.ptr != last)
        value = std::strtod(normal.c_str(), nullptr);
    return true;
}

// An optional sign and digits only, within 32 bits.
bool parseWhole(std::string_view s, int& value)
{
    std::size_t k = 0;
    bool negative = false;
    if (k < s.size() && (s[k] == '+' || s[k] == '-'))
        negative = s[k++] == '-';
    if (k == s.size())
        return false;
    long long v = 0;
    for (; k < s.size(); ++k) {
        if (!isDigit(s[k]))
            return false;
        v = v * 10 + (s[k] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

ReadResult bad(std::string_view token, const char* why)
{
    constexpr std::size_t Shown = 40;
    std::string shown(token.substr(0, Shown));
    if (token.size() > Shown)
        shown += "...";
    return {ReadStatus::BadToken, shown, why};
}

ReadResult endOf(const LineSource& source)
{
    return {source.failed() ? ReadStatus::ReadError : ReadStatus::EndOfSource, {}, {}};
}

ReadResult store(const Target& target, std::string_view token)
{
    if (target.real) {
        if (!parseReal(token, *target.real))
            return bad(token, "is not a valid number");
    } else if (target.whole) {
        if (!parseWhole(token, *target.whole))
            return bad(token, "is not a valid whole number");
    }
    return {};
}

ReadResult stoppedAt(ReadResult r, std::size_t next)
{
    r.at = next;
    return r;
}

// The rest of the line from position k holds, before any slash, more than
// separators.
bool textBeforeSlash(const std::string& line, std::size_t k)
{
    for (; k < line.size() && line[k] != '/'; ++k)
        if (!isBlank(line[k]) && line[k] != ',' && line[k] != '\r')
            return true;
    return false;
}

// The last variable filled from the token that ends before position k:
// notes a comma straight after the number and a digit straight after it.
ReadResult filledAll(const std::string& line, std::size_t k, std::size_t count)
{
    ReadResult r;
    r.at = count;
    r.commaDigitAfterLast = k + 1 < line.size() && line[k] == ',' && isDigit(line[k + 1]);
    r.textAfterLast = textBeforeSlash(line, k);
    return r;
}

}  // namespace

ReadResult readFreeForm(LineSource& source, std::span<const Target> targets)
{
    std::size_t next = 0;
    // At the start of the values and after a comma, another comma is a null.
    bool commaIsNull = true;
    std::string line;
    while (next < targets.size()) {
        if (!source.nextLine(line))
            return stoppedAt(endOf(source), next);
        std::size_t k = 0;
        while (k < line.size() && next < targets.size()) {
            char c = line[k];
            if (isBlank(c)) {
                ++k;
                continue;
            }
            if (c == ',') {
                if (commaIsNull)
                    ++next;
                commaIsNull = true;
                ++k;
                continue;
            }
            if (c == '/')
                return stoppedAt({}, next);
            std::size_t start = k;
            while (k < line.size() && !endsToken(line[k]))
                ++k;
            std::string_view token(line.data() + start, k - start);
            if (token.find_first_of("'\"") != std::string_view::npos)
                return stoppedAt(bad(token, "is a quoted text where a number is expected"), next);
            commaIsNull = false;

            std::size_t star = token.find('*');
            if (star == std::string_view::npos) {
                if (ReadResult r = store(targets[next], token); r.status != ReadStatus::Ok)
                    return stoppedAt(r, next);
                ++next;
                if (next == targets.size())
                    return filledAll(line, k, next);
                continue;
            }
            // r*v stands for r values v, r* for r null values.
            std::string_view count = token.substr(0, star);
            std::string_view value = token.substr(star + 1);
            std::size_t repeat = 0;
            for (char d : count) {
                if (!isDigit(d))
                    return stoppedAt(bad(token, "has a repeat count that is not a whole number"), next);
                repeat = repeat * 10 + static_cast<std::size_t>(d - '0');
                if (repeat > targets.size())
                    repeat = targets.size() + 1;  // more than can be used
            }
            if (count.empty() || repeat == 0)
                return stoppedAt(bad(token, "has a repeat count that is not a whole number"), next);
            for (std::size_t r = 0; r < repeat && next < targets.size(); ++r, ++next)
                if (!value.empty())
                    if (ReadResult res = store(targets[next], value); res.status != ReadStatus::Ok)
                        return stoppedAt(res, next);
            if (next == targets.size() && !value.empty())
                return filledAll(line, k, next);
        }
        // The last variables were null values, from commas or a repeat count.
        if (next == targets.size()) {
            ReadResult r = stoppedAt({}, next);
            r.textAfterLast = textBeforeSlash(line, k);
            return r;
        }
    }
    return stoppedAt({}, next);
}

ReadResult readAnswerChars(LineSource& source, int w, std::string& answer)
{
    std::string line;
    if (!source.nextLine(line))
        return endOf(source);
    answer = line.substr(0, static_cast<std::size_t>(w));
    answer.resize(static_cast<std::size_t>(w), ' ');
    return {};
}

ReadResult readAnswerInt(LineSource& source, int w, int& answer)
{
    std::string field;
    if (ReadResult r = readAnswerChars(source, w, field); r.status != ReadStatus::Ok)
        return r;
    std::string packed;
    for (char c : field)
        if (c != ' ')
            packed += c;
    if (packed.empty()) {
        answer = 0;
        return {};
    }
    if (!parseWhole(packed, answer))
        return bad(field, "is not a whole number");
    return {};
}

ReadResult readTitle(LineSource& source, std::string& title)
{
    std::string field;
    if (ReadResult r = readAnswerChars(source, 79, field); r.status != ReadStatus::Ok)
        return r;
    title = field + ' ';
    return {};
}

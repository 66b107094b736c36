// The summary's figures and its two forms.
#include "vcbend/summary.h"

#include <cmath>
#include <cstdio>

#include "textio/csv.h"
#include "textio/printable.h"

namespace vcbend {

void measureChanges(const Eigen::MatrixXd& before, const Eigen::MatrixXd& after, Summary& s)
{
    const Eigen::Index n = before.rows();
    s.varianceChange = 0;
    s.varianceTrait = n > 0 ? 0 : -1;
    for (Eigen::Index i = 0; i < n; ++i) {
        const double was = before(i, i);
        const double is = after(i, i);
        double change = 0;
        if (is != was)
            change = was == 0 ? INFINITY : std::abs(is - was) / std::abs(was);
        if (change > s.varianceChange) {
            s.varianceChange = change;
            s.varianceTrait = i;
        }
    }
    s.correlationChange = 0;
    s.correlationRow = s.correlationColumn = -1;
    // Each standard deviation once, not once a pair.
    const Eigen::VectorXd sdBefore = before.diagonal().cwiseMax(0.0).cwiseSqrt();
    const Eigen::VectorXd sdAfter = after.diagonal().cwiseMax(0.0).cwiseSqrt();
    for (Eigen::Index j = 0; j < n; ++j) {
        for (Eigen::Index i = j + 1; i < n; ++i) {
            if (!(before(i, i) > 0 && before(j, j) > 0 && after(i, i) > 0 && after(j, j) > 0))
                continue;
            const double was = before(i, j) / sdBefore(i) / sdBefore(j);
            const double is = after(i, j) / sdAfter(i) / sdAfter(j);
            const double change = std::abs(is - was);
            if (s.correlationRow < 0 || change > s.correlationChange) {
                s.correlationChange = change;
                // Named in the order of the traits: the earlier one first.
                s.correlationRow = j;
                s.correlationColumn = i;
            }
        }
    }
}

std::string traitLabel(const std::vector<std::string>& names, long i)
{
    if (i >= 0 && static_cast<std::size_t>(i) < names.size())
        return names[static_cast<std::size_t>(i)];
    return "trait " + std::to_string(i + 1);
}

namespace {

std::string general(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

std::string jsonNumber(double v)
{
    return std::isfinite(v) ? shortestDecimal(v) : "null";
}

// The length of the valid UTF-8 sequence at text[at], or 0 when there is
// none (a stray continuation byte, an overlong form, a surrogate, a
// sequence cut short).
std::size_t utf8Length(const std::string& text, std::size_t at)
{
    const auto byte = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    const unsigned lead = byte(at);
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xbf;  // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(at + k) < 0x80 || byte(at + k) > 0xbf)
            return 0;
    return length;
}

// Valid UTF-8 whatever the names' bytes: a byte that is not part of a
// valid sequence (a Latin-1 name from a Western European spreadsheet) is
// the Latin-1 character it is, written as \u00XX.
std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x80) {
            if (const std::size_t length = c >= 0x80 ? utf8Length(text, at) : 0) {
                out.append(text, at, length);
                at += length;
                continue;
            }
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
        ++at;
    }
    return out + "\"";
}

}  // namespace

std::string summaryText(const Summary& s, const std::vector<std::string>& names)
{
    std::string text = "method " + s.method;
    if (!s.reference.empty())
        text += " towards " + (s.reference == "identity" || s.reference == "diagonal" ? s.reference : quotedName(s.reference));
    text += ", on the " + s.scale + " scale, " + std::to_string(s.n) + (s.n == 1 ? " trait" : " traits");
    if (s.factor)
        text += ": factor " + general(*s.factor);
    if (s.iterations)
        text += std::string(s.factor ? " after " : ": ") + std::to_string(*s.iterations) +
                " " + (*s.iterations == 1 ? s.step : s.steps);
    if (s.converged)
        text += *s.converged ? ", converged" : ", not converged";
    if (s.distance)
        text += ", distance " + general(*s.distance);
    text += "\nsmallest eigenvalue " + general(s.smallestBefore) + " before, " + general(s.smallestAfter) +
            " after, " +
            (s.provenSmallest ? "proved at least " + general(*s.provenSmallest) : std::string("not proved")) +
            " (required " + general(s.required) + ")\n";
    if (s.varianceTrait >= 0)
        text += "largest relative change of a variance " + general(s.varianceChange) + " (" +
                printable(traitLabel(names, s.varianceTrait)) + ")\n";
    if (s.correlationRow >= 0)
        text += "largest absolute change of a correlation " + general(s.correlationChange) + " (" +
                printable(traitLabel(names, s.correlationRow)) + ", " +
                printable(traitLabel(names, s.correlationColumn)) + ")\n";
    return text;
}

std::string summaryJson(const Summary& s, const std::vector<std::string>& names)
{
    std::string j = "{";
    j += "\"method\": " + jsonString(s.method);
    j += ", \"scale\": " + jsonString(s.scale);
    j += ", \"reference\": " + (s.reference.empty() ? std::string("null") : jsonString(s.reference));
    j += ", \"n\": " + std::to_string(s.n);
    j += ", \"required\": " + jsonNumber(s.required);
    j += ", \"reached\": " + std::string(s.reached ? "true" : "false");
    j += ", \"factor\": " + (s.factor ? jsonNumber(*s.factor) : std::string("null"));
    j += ", \"iterations\": " + (s.iterations ? std::to_string(*s.iterations) : std::string("null"));
    j += ", \"converged\": " + (s.converged ? std::string(*s.converged ? "true" : "false") : std::string("null"));
    j += ", \"distance\": " + (s.distance ? jsonNumber(*s.distance) : std::string("null"));
    j += ", \"smallest_eigenvalue_before\": " + jsonNumber(s.smallestBefore);
    j += ", \"smallest_eigenvalue_after\": " + jsonNumber(s.smallestAfter);
    j += ", \"proven_smallest_eigenvalue\": " +
         (s.provenSmallest ? jsonNumber(*s.provenSmallest) : std::string("null"));
    j += ", \"largest_variance_change\": ";
    if (s.varianceTrait >= 0)
        j += "{\"relative\": " + jsonNumber(s.varianceChange) +
             ", \"trait\": " + jsonString(traitLabel(names, s.varianceTrait)) + "}";
    else
        j += "null";
    j += ", \"largest_correlation_change\": ";
    if (s.correlationRow >= 0)
        j += "{\"absolute\": " + jsonNumber(s.correlationChange) + ", \"traits\": [" +
             jsonString(traitLabel(names, s.correlationRow)) + ", " +
             jsonString(traitLabel(names, s.correlationColumn)) + "]}";
    else
        j += "null";
    return j + "}\n";
}

}  // namespace vcbend

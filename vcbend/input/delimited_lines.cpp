// Fields are separated by one separator character each (so an empty field
// between two commas is a field, as an empty corner cell must be), or by
// runs of blanks and tabs in a blank-separated file. Quotes follow the
// common CSV rule: a field that starts with a double quote runs to the
// closing quote, and two quotes inside it stand for one.
#include "vcbend/input/delimited_lines.h"

#include <algorithm>

namespace vcbend {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isBlankOrComment(std::string_view line)
{
    for (char c : line) {
        if (isBlank(c))
            continue;
        return c == '#';
    }
    return true;
}

char separatorChar(Separator s)
{
    switch (s) {
    case Separator::Semicolon:
        return ';';
    case Separator::Tab:
        return '\t';
    case Separator::Comma:
        return ',';
    case Separator::Blanks:
        break;
    }
    return ' ';
}

}  // namespace

std::vector<DataLine> dataLines(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    std::vector<DataLine> lines;
    long number = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        // The line feed by the library's fast search, then a carriage
        // return before it, which ends the line sooner (CR LF, or CR alone).
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        const std::size_t cr = bytes.substr(start, end - start).find('\r');
        if (cr != std::string_view::npos)
            end = start + cr;
        ++number;
        const std::string_view text = bytes.substr(start, end - start);
        if (!isBlankOrComment(text))
            lines.push_back({text, number});
        start = end;
        if (start < bytes.size() && bytes[start] == '\r') {
            ++start;
            if (start < bytes.size() && bytes[start] == '\n')
                ++start;
        } else if (start < bytes.size()) {
            ++start;  // a line feed
        }
    }
    return lines;
}

Separator findSeparator(const std::vector<DataLine>& lines)
{
    bool seen[3] = {false, false, false};  // semicolon, tab, comma
    for (const DataLine& line : lines) {
        if (line.text.find('"') == std::string_view::npos) {
            // The common case, by the library's fast search.
            seen[0] = seen[0] || line.text.find(';') != std::string_view::npos;
            seen[1] = seen[1] || line.text.find('\t') != std::string_view::npos;
            seen[2] = seen[2] || line.text.find(',') != std::string_view::npos;
            continue;
        }
        bool inQuotes = false;
        for (char c : line.text) {
            if (c == '"')
                inQuotes = !inQuotes;  // two quotes inside a field toggle twice
            else if (!inQuotes && c == ';')
                seen[0] = true;
            else if (!inQuotes && c == '\t')
                seen[1] = true;
            else if (!inQuotes && c == ',')
                seen[2] = true;
        }
    }
    if (seen[0])
        return Separator::Semicolon;
    if (seen[1])
        return Separator::Tab;
    if (seen[2])
        return Separator::Comma;
    return Separator::Blanks;
}

std::vector<DataLine> withoutEmptyRows(std::vector<DataLine> lines, Separator s)
{
    if (s == Separator::Blanks)
        return lines;  // a row of blanks is a blank line, already left out
    const char sep = separatorChar(s);
    std::erase_if(lines, [&](const DataLine& line) {
        return std::all_of(line.text.begin(), line.text.end(), [&](char c) { return c == sep || isBlank(c); });
    });
    return lines;
}

const char* separatorName(Separator s)
{
    switch (s) {
    case Separator::Semicolon:
        return "semicolons";
    case Separator::Tab:
        return "tabs";
    case Separator::Comma:
        return "commas";
    case Separator::Blanks:
        break;
    }
    return "blanks";
}

std::optional<std::string> splitFields(std::string_view line, Separator s, std::vector<Field>& fields)
{
    fields.clear();
    const bool blanks = s == Separator::Blanks;
    const char sep = separatorChar(s);
    auto isSeparator = [&](char c) { return blanks ? isBlank(c) : c == sep; };
    // Blanks around a field are dropped; in a tab-separated file the tab
    // is the separator, so only blanks are.
    auto isPadding = [&](char c) { return c == ' ' || (c == '\t' && s != Separator::Tab); };

    std::size_t k = 0;
    const std::size_t size = line.size();
    while (true) {
        while (k < size && isPadding(line[k]))
            ++k;
        if (blanks && k == size)
            break;  // trailing blanks end the line, they open no field
        Field& field = fields.emplace_back();
        field.quoted = false;
        field.unescaped.clear();
        if (k < size && line[k] == '"') {
            field.quoted = true;
            const std::size_t open = ++k;
            bool escapes = false;
            while (true) {
                const std::size_t close = line.find('"', k);
                if (close == std::string_view::npos)
                    return "the quote that opens field " + std::to_string(fields.size()) + " is not closed on its line";
                field.unescaped.append(line.substr(k, close - k));
                k = close + 1;
                if (k < size && line[k] == '"') {
                    escapes = true;
                    field.unescaped += '"';
                    ++k;
                    continue;
                }
                break;
            }
            field.text = line.substr(open, k - 1 - open);
            if (!escapes)
                field.unescaped.clear();
            if (!blanks)
                while (k < size && isPadding(line[k]))
                    ++k;
            if (k < size && !isSeparator(line[k]))
                return "field " + std::to_string(fields.size()) + " has text after its closing quote";
        } else {
            const std::size_t start = k;
            if (blanks) {
                while (k < size && !isSeparator(line[k]))
                    ++k;
            } else {
                k = std::min(line.find(sep, k), size);
            }
            std::size_t end = k;
            while (end > start && isPadding(line[end - 1]))
                --end;
            field.text = line.substr(start, end - start);
        }
        if (k == size)
            break;
        ++k;  // the separator
        if (blanks)
            while (k < size && isBlank(line[k]))
                ++k;
    }
    while (!fields.empty() && fields.back().text.empty() && !fields.back().quoted)
        fields.pop_back();
    // Only now that the vector no longer grows: a string moved with it may
    // have moved its characters.
    for (Field& f : fields)
        if (!f.unescaped.empty())
            f.text = f.unescaped;
    return std::nullopt;
}

}  // namespace vcbend

#include "file_lines.h"

#include <algorithm>
#include <cerrno>

bool FileLines::nextLine(std::string& line)
{
    line.clear();
    if (stream == nullptr || error)
        return false;
    int c;
    bool any = false;
    while ((c = std::getc(stream)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        // A carriage return after the longest line still belongs to its end.
        if (line.size() >= LongestLine && !(c == '\r' && line.size() == LongestLine)) {
            error = true;
            overlong = true;
            line.clear();
            return false;
        }
        // The buffer grows by doubling up to the limit and no further.
        if (line.size() == line.capacity())
            line.reserve(std::min(LongestLine + 1, std::max<std::size_t>(2 * line.capacity(), 256)));
        line += static_cast<char>(c);
    }
    if (!any) {
        error = std::ferror(stream) != 0;
        savedErrno = errno;
        return false;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    ++number;
    return true;
}

#include "file_lines.h"

#include <cerrno>

bool FileLines::nextLine(std::string& line)
{
    line.clear();
    if (stream == nullptr)
        return false;
    int c;
    bool any = false;
    while ((c = std::getc(stream)) != EOF) {
        any = true;
        if (c == '\n')
            break;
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

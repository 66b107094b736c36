// Lines of a C stream: the console's answers or the input file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "reader.h"

// Lines up to LongestLine bytes; a carriage return before the line feed
// belongs to the line end. A longer line is not read on: nextLine gives
// false, failed() and tooLong() true, so no line holds more memory than
// that. Reads nothing before a stream is attached.
class FileLines : public LineSource {
public:
    static constexpr std::size_t LongestLine = std::size_t{16} << 20;

    void attach(std::FILE* f) { stream = f; }
    bool nextLine(std::string& line) override;
    bool failed() const override { return error; }
    // errno of the failed read, 0 when it gave none.
    int readErrno() const { return savedErrno; }
    // The line after lineNumber() is longer than LongestLine.
    bool tooLong() const { return overlong; }

private:
    std::FILE* stream = nullptr;
    bool error = false;
    bool overlong = false;
    int savedErrno = 0;
};

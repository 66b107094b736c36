// Lines of a C stream: the console's answers or the input file.
#pragma once

#include <cstdio>
#include <string>

#include "reader.h"

// Lines of any length; a carriage return before the line feed belongs to the
// line end. Reads nothing before a stream is attached.
class FileLines : public LineSource {
public:
    void attach(std::FILE* f) { stream = f; }
    bool nextLine(std::string& line) override;
    bool failed() const override { return error; }
    // errno of the failed read, 0 when it gave none.
    int readErrno() const { return savedErrno; }

private:
    std::FILE* stream = nullptr;
    bool error = false;
    int savedErrno = 0;
};

// A file that a run writes for its user to keep, such as the report. It is
// opened during the dialog, written as the run goes on, and settled once at
// the end: committed after a regular end, discarded after any other, so the
// decision of what the user finds is made in one place.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

class ReplacedFile {
public:
    ReplacedFile() = default;
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;
    ~ReplacedFile() { discard(); }

    // Opens `name` for writing; `role` names the file in diagnostics
    // ("report file"). False, with error() set, when it cannot be opened.
    bool open(const std::string& name, const char* role);
    bool isOpen() const { return file != nullptr; }
    // False, with error() set, when the bytes cannot be written.
    bool write(std::string_view bytes);
    // The regular end: what was written becomes the whole file. False, with
    // error() set, when that fails.
    bool commit();
    // Any other end: the file is closed without being completed.
    void discard();

    const std::string& name() const { return path; }
    const char* role() const { return what; }
    // errno of the last failure.
    int error() const { return savedErrno; }

private:
    std::FILE* file = nullptr;
    std::string path;
    const char* what = "file";
    long long bytes = 0;
    int savedErrno = 0;
};

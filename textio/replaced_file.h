// A file that a run writes for its user to keep, such as the report: it is
// replaced whole or not at all. When it is opened (during the dialog, so
// that a name that cannot be written is refused at once) a temporary file is
// made beside it and written as the run goes on. A regular end commits it:
// flushed, synced to the disk and renamed over the file's name in one step.
// Any other end discards it: the temporary file is removed and the file's
// name is left as it was, so an old file keeps every byte and a new name
// gets no file at all. An interrupt, termination or hang-up removes the
// temporary file too (platform.h).
//
// A name that is a symbolic link replaces the file the link leads to and
// keeps the link; an existing file keeps its permission bits. A name that is
// not a regular file (a device, a pipe, /dev/stdout) or lies in a folder
// where no file can be made is written in place instead: from its first
// byte, and cut after the last at a regular end.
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
    // ("report file"). False, with error() set, when it cannot be written.
    bool open(const std::string& name, const char* role);
    bool isOpen() const { return file != nullptr; }
    // False, with error() set, when the bytes cannot be written.
    bool write(std::string_view bytes);
    // The regular end: what was written becomes the whole file. False, with
    // error() set and the file's name left as it was, when that fails.
    bool commit();
    // Any other end: the file's name is left as it was.
    void discard();

    const std::string& name() const { return path; }
    const char* role() const { return what; }
    // errno of the last failure.
    int error() const { return savedErrno; }

private:
    bool openInPlace();
    bool commitInPlace(std::FILE* f);
    bool commitReplacement(std::FILE* f);
    void dropTemporary();

    std::FILE* file = nullptr;
    bool inPlace = false;
    std::string path;  // the name as given
    std::string target;  // the file that is replaced, links followed
    std::string temporary;  // written instead of target until the commit
    int temporarySlot = -1;
    const char* what = "file";
    long long bytes = 0;
    int savedErrno = 0;
};

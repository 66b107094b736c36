// A file that a run writes for its user to keep, such as the report: it is
// replaced whole or not at all. When it is opened (during the dialog, so
// that a name that cannot be written is refused at once) a temporary file is
// made beside it and written as the run goes on: on Linux a file without a
// name, which nothing can leave behind, not even SIGKILL; elsewhere, or on a
// file system that makes no such file, one named after it. A regular end
// commits it: flushed, synced to the disk and put in the file's place in one
// step (renamed, or linked in under a temporary name and renamed). Any other
// end discards it: the temporary file is removed and the file's name is left
// as it was, so an old file keeps every byte and a new name gets no file at
// all. A signal that ends the process removes a named temporary file too
// (platform.h).
//
// A name that is a symbolic link replaces the file the link leads to and
// keeps the link; an existing file keeps its permission bits (and its group
// where the user may set it). What no temporary file can stand in for is
// written in place: a device, a pipe, a name in a folder where no file can
// be made, a file that the rename may not replace (another user's file in a
// sticky folder), the process's own standard output or error (opened by
// openThrough), and any other of its open descriptors named as /dev/fd/N
// or /proc/self/fd/N (through links too). Its bytes are held in memory and
// written in one go at the commit, from the first byte (a file then cut
// after the last) or, for a standard stream or a descriptor, where the
// stream stands (a descriptor's file then cut after the last byte unless it
// appends); a discard writes nothing there. A named pipe is opened only
// then, so that only a run that succeeds waits for its reader; a discard
// lets a reader that already waits go with the end of the file.
//
// A set of files is committed all or nothing in three steps, each over all
// the files before the next: prepare (every temporary file flushed, synced
// and, when it has a name, closed), writeHeld (the files written in place),
// finish (the renames, a file without a name linked in first, with the
// ending signals held from the first to the last, and the folders
// synced after the last; OutputSet does this). A failure in the first two
// leaves every name as it was.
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
    // `name` is the process's own open `stream` (standard output or error
    // by another name): written through the stream at the commit.
    void openThrough(const std::string& name, const char* role, std::FILE* stream);
    bool isOpen() const { return way != Way::Closed; }
    // Whether the commit writes into the file itself rather than renaming a
    // temporary file over it.
    bool inPlace() const { return way == Way::InPlace || way == Way::Stream || way == Way::Descriptor; }
    // Whether a temporary file by a name of its own stands beside the
    // target until the commit (none where the system makes files without a
    // name).
    bool temporaryNamed() const { return way == Way::Replaced && !unnamed; }
    // The file that finish() renames the temporary file over (links
    // followed), or "" when nothing is renamed.
    std::string renamedTarget() const { return way == Way::Replaced ? target : std::string(); }
    // False, with error() set, when the bytes cannot be written.
    bool write(std::string_view bytes);
    // Room for about `bytes` more of a file written in place, whose bytes
    // are held until the commit: a long text written in pieces then grows
    // without copies of itself. Nothing for any other file, nor where the
    // room is not there (the pieces then make it as they come).
    void reserve(std::size_t bytes);

    // The three steps of the commit (see above); each false, with error()
    // set, when it fails, and the caller then discards every file of the set
    // not yet finished.
    bool prepare();
    bool writeHeld();
    bool finish();
    // All three for this file alone, and its folder synced; the file is
    // discarded when one fails.
    bool commit();
    // Any other end: the file's name is left as it was.
    void discard();

    const std::string& name() const { return path; }
    const char* role() const { return what; }
    // errno of the last failure.
    int error() const { return savedErrno; }

private:
    enum class Way { Closed, Replaced, InPlace, Stream, Descriptor };

    bool openInPlace(bool onDisk);
    bool openDescriptor(int fd);
    void dropTemporary();
    bool fail(int error);

    Way way = Way::Closed;
    std::FILE* file = nullptr;  // the temporary file, the file in place, or the stream
    bool prepared = false;
    bool unnamed = false;  // Replaced by a temporary file without a name
    bool appends = false;  // Descriptor: it appends (O_APPEND)
    bool awaitingReader = false;  // InPlace: a named pipe, opened at the commit
    std::string held;  // the bytes of a file written in place
    std::string path;  // the name as given
    std::string target;  // the file that is replaced, links followed
    std::string temporary;  // written instead of target until the commit
    int temporarySlot = -1;
    const char* what = "file";
    int savedErrno = 0;
};

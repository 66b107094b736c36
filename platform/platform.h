// Every call the programs make that differs between operating systems:
// file identity and kind, the temporary file beside a file that is replaced,
// syncing and renaming it into place, the standard streams and the signals
// that must not leave a temporary file behind. platform_posix.cpp implements
// it; a Windows build uses platform_windows.cpp. Errors come back as errno
// values, which std::strerror turns into the words of a diagnostic.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// Once, before anything else is opened: every standard stream that is
// closed is opened on the null device, so that no file opened later takes
// its place; a write to a pipe whose reader is gone, or beyond the file-size
// limit, fails with an error instead of ending the process; every other
// signal whose default action ends the process (an interrupt, termination,
// hang-up, quit, an alarm, the user signals, a CPU limit, an abort, ...)
// removes the registered temporary files (below) and then ends the process
// as it would have. A signal that was ignored when the program started
// stays ignored, and one that already has a handler keeps it. Where the system translates line ends, the
// standard streams are put in binary mode, so that bytes pass as they are.
// Says which standard streams were closed: a file meant for one of them
// would go to the null device, which is no success.
struct ClosedStreams {
    bool stream[3] = {false, false, false};  // input, output, error
};
ClosedStreams prepareProcess();

// The standard stream (0 input, 1 output, 2 error) that `path` reaches
// through the names the system gives the process's own open files
// (/dev/stdout, /dev/fd/1, /proc/self/fd/1, links to them), or -1 for any
// other name. Names, not identities: once a closed stream is on the null
// device, /dev/null is the same file as /dev/stdout but another name.
int standardStreamNamed(const std::string& path);
// The same for any of the process's open descriptors: the number N that
// `path` reaches through /dev/fd/N, /proc/self/fd/N and the like (and links
// to them, and other spellings of those folders), or -1 for any other name.
// -1 where the system has no such names.
int descriptorNamed(const std::string& path);

// A stream that writes through a duplicate of the process's descriptor
// `fd`, sharing its place in the file and its mode: bytes go where the
// descriptor stands, and to the end of the file where it appends (a
// shell's >>), which `appends` says. Null, with `error` set, when `fd` is
// not open for writing (EBADF).
std::FILE* openDescriptor(int fd, bool& appends, int& error);

// While one lives, the signals that end the process wait: a set of files
// is renamed into place from the first to the last without an end between
// two renames. A signal that came meanwhile is delivered when it ends, and
// ends the process as that signal asks.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    // The signal mask before (a sigset_t on POSIX systems).
    alignas(16) unsigned char before[256];
};

// std::fopen by name, for the modes "rb", "r+b", "w+b" and "wb" (write
// only: a pipe's writer waits for its reader, as a shell's > does); errno says why
// when it fails. On Windows the name is UTF-8 and reaches the system as wide
// characters, and a folder opens for reading as it does on POSIX systems.
std::FILE* openFile(const std::string& path, const char* mode);

// Whether `path` is a named pipe, which an open for writing waits at until
// a reader comes.
bool waitsForReader(const std::string& path);
// Whether the permission bits let the running user write to `path`, asked
// without opening it (which a named pipe would wait at).
bool allowedToWrite(const std::string& path, int& error);
// A reader already waiting at the named pipe `path` gets the end of the
// file; nothing waits when none is there.
void releaseReader(const std::string& path);

// What a name stands for, symbolic links followed.
enum class FileKind {
    Missing,  // nothing by that name (or a link that leads nowhere)
    Regular,
    Folder,
    Other,  // a device, a pipe, a socket
    Unknown,  // the name cannot be looked at (errno says why)
};
FileKind kindOf(const std::string& path, int& error);
FileKind kindOf(std::FILE* f);
// The folder a file name lies in, as a name kindOf can look at: "." for a
// bare name. Windows takes a backslash as well as a slash, and a drive.
std::string folderPart(const std::string& path);

// Device and file number: two names with the same id are the same file.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const FileId&) const = default;
};
bool idOf(std::FILE* f, FileId& id);
// Links followed; false when there is no such file.
bool idOf(const std::string& path, FileId& id);

// What a name stands for, so that two spellings of one file compare equal
// even before the file exists: an existing file (links followed) by its id
// alone; a name still to be made by the id of the folder it would be made
// in and its last name (links followed, so a link that leads nowhere is
// the name it leads to). False when neither can be looked at.
struct FileIdentity {
    FileId file;
    std::string lastName;  // empty for an existing file
    bool operator==(const FileIdentity&) const = default;
};
bool identityOf(const std::string& path, FileIdentity& identity);
bool identityOf(std::FILE* f, FileIdentity& identity);

// The file that a chain of symbolic links ends at (which need not exist);
// the name itself when it is not a link. Empty when the chain passes through
// links that the system makes for open files (/dev/stdout, /dev/fd/1 lead
// to one): they do not name a file that could be replaced.
std::string linkTarget(const std::string& path);

// Whether the running user may open the existing file `path` for writing,
// by that name: links followed as a program writing to it would, with the
// system's protections of links in shared folders. Nothing is written.
bool mayWrite(const std::string& path, int& error);

// Whether renaming a file of the same folder over the existing file
// `target` is allowed: not in a sticky folder where the user owns neither
// the file nor the folder.
bool mayReplace(const std::string& target);

// A new, empty file in the folder of `target`, open for writing in binary
// mode, to take target's place at the end. Where the system makes files
// without a name (Linux, O_TMPFILE), it has none: `created` is left empty,
// and nothing of it stays behind whatever ends the process, SIGKILL too,
// until placeUnnamed links it in. Elsewhere, or where the file system
// refuses such a file, its name is target's name followed by ".tmp-" and a
// unique suffix (target's name cut short when the whole would be too long
// a name), given in `created`, and it is registered as a temporary file
// (`slot`, as registerTemporary gives it; the signals that remove temporary
// files wait until it is). It has the permission bits and, where the user
// may, the owner and group of `target` when that exists (the group alone
// when only that can be kept), else the bits of any new file. Null, with
// `error` set, when no file can be made there.
std::FILE* createBeside(const std::string& target, std::string& created, int& slot, int& error);
// The file without a name that createBeside made for `target` (flushed and
// synced) takes target's place in one step, replacing what `target` was:
// linked into the folder under a temporary name and renamed over `target`,
// the ending signals held from the one to the other. The stream stays
// open; closing it is the caller's.
bool placeUnnamed(std::FILE* f, const std::string& target, int& error);

// After a flush: the file's bytes are on the disk.
bool syncToDisk(std::FILE* f, int& error);
// `from` takes the place of `to` in one step, replacing what `to` was.
bool replace(const std::string& from, const std::string& to, int& error);
// The entries of the folder `path` lies in are on the disk: after the
// renames of a set, once for each folder.
void syncFolderOf(const std::string& path);
bool removeFile(const std::string& path);
// Cuts the open file after `size` bytes.
bool cutAt(std::FILE* f, long long size, int& error);
// After a flush: cuts the open file where the stream stands, so that
// nothing of what it held before follows the last byte written.
bool cutHere(std::FILE* f, int& error);

// Whether the stream is an interactive terminal.
bool isInteractive(std::FILE* f);

// Temporary files that a signal removes before the process ends (see
// prepareProcess) are registered by createBeside: a few at once; the slot
// is -1 when all places are taken, and the file is then only removed at
// the regular ends. A file renamed into place or removed is unregistered.
void unregisterTemporary(int slot);

}  // namespace platform

// The platform calls on Windows. Names are UTF-8 (or, when they are not
// valid UTF-8, in the console's code page, as typed in a console window) and
// reach the system as wide characters, so a name holding non-ASCII
// characters opens the file it names. The standard streams are binary, so
// the console gets the same bytes as on every other system: a line feed is
// not turned into a carriage return and line feed.
#include "platform.h"

#include <windows.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <string>

namespace platform {

namespace {

// The one piece of global mutable state in the programs: the temporary files
// that a signal or console handler must remove, since a handler can reach
// nothing else. The wide paths are written outside any handler, and a place
// counts as taken (`taken` set) only once its path is complete.
constexpr int Places = 8;
constexpr std::size_t LongestPath = 4096;
wchar_t temporaryPath[Places][LongestPath];
volatile std::sig_atomic_t taken[Places];

void removeTemporaries()
{
    for (int k = 0; k < Places; ++k)
        if (taken[k])
            DeleteFileW(temporaryPath[k]);
}

// While EndingSignalsHeld lives, a signal is kept here and delivered when
// it ends; the handler runs on its own thread for Ctrl+C, so both are
// atomic in the C sense.
volatile std::sig_atomic_t holding;
volatile std::sig_atomic_t heldSignal;

extern "C" void removeTemporariesAndEnd(int signal);

// Ctrl+C, Ctrl+Break and termination: the files removed, then the signal
// again with its default action, which ends the process as it would have.
// The runtime resets a handler to the default as it calls it, so a signal
// kept for later needs the handler back.
extern "C" void removeTemporariesAndEnd(int signal)
{
    if (holding) {
        heldSignal = signal;
        std::signal(signal, removeTemporariesAndEnd);
        return;
    }
    removeTemporaries();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The console window closed, the user logging off, the system shutting
// down: the process ends when this returns.
BOOL WINAPI removeTemporariesOnClose(DWORD event)
{
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        removeTemporaries();
    return FALSE;
}

void cleanUpOn(int signal)
{
    auto old = std::signal(signal, removeTemporariesAndEnd);
    if (old == SIG_IGN)
        std::signal(signal, SIG_IGN);
}

int errnoOf(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_CURRENT_DIRECTORY:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    default:
        return EIO;
    }
}

// UTF-8 when the bytes are valid UTF-8, else the console's input code page
// (a name typed in a console window), else the system's.
std::wstring wide(const std::string& name)
{
    if (name.empty())
        return {};
    const int length = static_cast<int>(name.size());
    UINT page = CP_UTF8;
    DWORD flags = MB_ERR_INVALID_CHARS;
    int count = MultiByteToWideChar(page, flags, name.data(), length, nullptr, 0);
    if (count == 0) {
        page = GetConsoleCP() != 0 ? GetConsoleCP() : CP_ACP;
        flags = 0;
        count = MultiByteToWideChar(page, flags, name.data(), length, nullptr, 0);
    }
    std::wstring w(static_cast<std::size_t>(count), L'\0');
    if (count > 0)
        MultiByteToWideChar(page, flags, name.data(), length, w.data(), count);
    return w;
}

std::string utf8(const std::wstring& w)
{
    if (w.empty())
        return {};
    const int length = static_cast<int>(w.size());
    int count = WideCharToMultiByte(CP_UTF8, 0, w.data(), length, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(count), '\0');
    if (count > 0)
        WideCharToMultiByte(CP_UTF8, 0, w.data(), length, s.data(), count, nullptr, nullptr);
    return s;
}

int registerPath(const std::string& path)
{
    const std::wstring name = wide(path);
    if (name.size() >= LongestPath)
        return -1;
    for (int k = 0; k < Places; ++k) {
        if (!taken[k]) {
            std::memcpy(temporaryPath[k], name.c_str(), (name.size() + 1) * sizeof(wchar_t));
            taken[k] = 1;
            return k;
        }
    }
    return -1;
}

HANDLE handleOf(std::FILE* f)
{
    const int fd = _fileno(f);
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

FileKind kindOfHandle(HANDLE h)
{
    switch (GetFileType(h)) {
    case FILE_TYPE_DISK: {
        BY_HANDLE_FILE_INFORMATION info {};
        if (!GetFileInformationByHandle(h, &info))
            return FileKind::Unknown;
        return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Folder : FileKind::Regular;
    }
    case FILE_TYPE_CHAR:
    case FILE_TYPE_PIPE:
        return FileKind::Other;
    default:
        return FileKind::Unknown;
    }
}

bool idOfHandle(HANDLE h, FileId& id)
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info))
        return false;
    id = {info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}

// A handle that only looks at the file (or folder, or device), links
// followed; the file stays free for others to read, write and rename.
HANDLE lookAt(const std::wstring& path)
{
    return CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// A closed standard stream, or none at all (a program started without a
// console), is opened on the null device; true when it was.
bool reopenOnNullDevice(std::FILE* stream, const char* mode)
{
    const int fd = _fileno(stream);
    if (fd >= 0 && _get_osfhandle(fd) != -1)
        return false;
    std::freopen("NUL", mode, stream);
    return true;
}

}  // namespace

EndingSignalsHeld::EndingSignalsHeld()
{
    before[0] = static_cast<unsigned char>(holding);
    holding = 1;
}

EndingSignalsHeld::~EndingSignalsHeld()
{
    holding = before[0];
    if (!holding && heldSignal != 0) {
        const int signal = heldSignal;
        heldSignal = 0;
        removeTemporariesAndEnd(signal);
    }
}

// Windows has no names for the process's own open files.
int standardStreamNamed(const std::string&) { return -1; }
int descriptorNamed(const std::string&) { return -1; }

std::FILE* openDescriptor(int, bool& appends, int& error)
{
    appends = false;
    error = EBADF;
    return nullptr;
}

// A pipe here has a name of its own kind (\\.\pipe\...) and is opened
// as it is; no file name waits for a reader.
bool waitsForReader(const std::string&) { return false; }
bool allowedToWrite(const std::string&, int&) { return true; }
void releaseReader(const std::string&) {}

ClosedStreams prepareProcess()
{
    ClosedStreams closed;
    closed.stream[0] = reopenOnNullDevice(stdin, "rb");
    closed.stream[1] = reopenOnNullDevice(stdout, "wb");
    closed.stream[2] = reopenOnNullDevice(stderr, "wb");
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    cleanUpOn(SIGINT);
    cleanUpOn(SIGTERM);
    cleanUpOn(SIGBREAK);
    cleanUpOn(SIGABRT);
    SetConsoleCtrlHandler(removeTemporariesOnClose, TRUE);
    return closed;
}

std::FILE* openFile(const std::string& path, const char* mode)
{
    const std::wstring name = wide(path);
    if (std::strcmp(mode, "rb") == 0) {
        // As on POSIX systems, a folder opens for reading, so that the
        // caller can say what it is rather than that access was denied.
        HANDLE h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            errno = errnoOf(GetLastError());
            return nullptr;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
        if (fd < 0) {
            CloseHandle(h);
            errno = EMFILE;
            return nullptr;
        }
        std::FILE* f = _fdopen(fd, "rb");
        if (f == nullptr)
            _close(fd);
        return f;
    }
    const std::wstring wideMode = wide(mode);
    std::FILE* f = _wfopen(name.c_str(), wideMode.c_str());
    if (f == nullptr && errno == EACCES) {
        // The runtime says "permission denied" for a folder too.
        DWORD attributes = GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            errno = EISDIR;
    }
    return f;
}

FileKind kindOf(const std::string& path, int& error)
{
    HANDLE h = lookAt(wide(path));
    if (h == INVALID_HANDLE_VALUE) {
        error = errnoOf(GetLastError());
        return error == ENOENT ? FileKind::Missing : FileKind::Unknown;
    }
    FileKind kind = kindOfHandle(h);
    CloseHandle(h);
    if (kind == FileKind::Unknown)
        error = EIO;
    return kind;
}

std::string folderPart(const std::string& path)
{
    // "C:m.csv" lies in the current folder of drive C, "C:\m.csv" in its root.
    const bool drive = path.size() >= 2 && path[1] == ':';
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return drive ? path.substr(0, 2) + "." : ".";
    if (slash == 0 || (drive && slash == 2))
        return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

FileKind kindOf(std::FILE* f) { return kindOfHandle(handleOf(f)); }

bool idOf(std::FILE* f, FileId& id) { return idOfHandle(handleOf(f), id); }

bool idOf(const std::string& path, FileId& id)
{
    HANDLE h = lookAt(wide(path));
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = idOfHandle(h, id);
    CloseHandle(h);
    return ok;
}

bool identityOf(const std::string& path, FileIdentity& identity)
{
    if (idOf(path, identity.file)) {
        identity.lastName.clear();
        return true;
    }
    // A name still to be made: its folder and its last name, the letters
    // compared as the system compares them (without regard to case).
    const std::string target = linkTarget(path);
    const std::size_t slash = target.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    if (!idOf(folder, identity.file))
        return false;
    std::wstring last = wide(slash == std::string::npos ? target : target.substr(slash + 1));
    if (!last.empty())
        CharUpperBuffW(last.data(), static_cast<DWORD>(last.size()));
    identity.lastName = utf8(last);
    return true;
}

bool identityOf(std::FILE* f, FileIdentity& identity)
{
    identity.lastName.clear();
    return idOf(f, identity.file);
}

std::string linkTarget(const std::string& path)
{
    const std::wstring name = wide(path);
    DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return path;
    // The file the chain of links ends at, as the system resolves it; a
    // link that leads nowhere is replaced itself.
    HANDLE h = lookAt(name);
    if (h == INVALID_HANDLE_VALUE)
        return path;
    std::wstring final(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    if (length >= final.size()) {
        final.resize(length);
        length = GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    }
    CloseHandle(h);
    if (length == 0 || length >= final.size())
        return path;
    final.resize(length);
    return utf8(final);
}

bool mayWrite(const std::string& path, int& error)
{
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = errnoOf(GetLastError());
        return false;
    }
    CloseHandle(h);
    return true;
}

// No sticky folders here; a file that MoveFileExW cannot replace shows at
// the rename.
bool mayReplace(const std::string&) { return true; }

std::FILE* createBeside(const std::string& target, std::string& created, int& slot, int& error)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // A name of at most 255 characters (the limit of NTFS and FAT): the
    // target's name is cut short where its suffix would not fit.
    static constexpr std::size_t Suffix = sizeof ".tmp-XXXXXX" - 1;
    static constexpr std::size_t LongestName = 255;
    std::string stem = target;
    {
        const std::size_t slash = target.find_last_of("/\\");
        const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
        std::wstring last = wide(target.substr(start));
        if (last.size() + Suffix > LongestName) {
            last.resize(LongestName - Suffix);
            stem = target.substr(0, start) + utf8(last);
        }
    }
    // A name no other file has: the suffix is drawn afresh until the
    // system makes a new file under it.
    unsigned long long draw = GetTickCount64() ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 20);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem + ".tmp-";
        for (int k = 0; k < 6; ++k) {
            draw = draw * 6364136223846793005ULL + 1442695040888963407ULL;
            name += letters[(draw >> 33) % 36];
        }
        HANDLE h = CreateFileW(wide(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            DWORD code = GetLastError();
            if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
                continue;
            error = errnoOf(code);
            return nullptr;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
        std::FILE* f = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
        if (f == nullptr) {
            error = EMFILE;
            if (fd >= 0)
                _close(fd);
            else
                CloseHandle(h);
            DeleteFileW(wide(name).c_str());
            return nullptr;
        }
        created = name;
        slot = registerPath(name);
        return f;
    }
    error = EEXIST;
    return nullptr;
}

// createBeside makes no file without a name here.
bool placeUnnamed(std::FILE*, const std::string&, int& error)
{
    error = ENOSYS;
    return false;
}

bool syncToDisk(std::FILE* f, int& error)
{
    if (FlushFileBuffers(handleOf(f)))
        return true;
    error = errnoOf(GetLastError());
    return false;
}

bool replace(const std::string& from, const std::string& to, int& error)
{
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    error = errnoOf(GetLastError());
    return false;
}

// MOVEFILE_WRITE_THROUGH has put each rename on the disk already.
void syncFolderOf(const std::string&) {}

bool removeFile(const std::string& path) { return DeleteFileW(wide(path).c_str()) != 0; }

bool cutAt(std::FILE* f, long long size, int& error)
{
    const errno_t failure = _chsize_s(_fileno(f), size);
    if (failure == 0)
        return true;
    error = failure;
    return false;
}

bool cutHere(std::FILE* f, int& error)
{
    const long long at = _telli64(_fileno(f));
    if (at < 0) {
        error = errno;
        return false;
    }
    return cutAt(f, at, error);
}

// A console window, not merely a character device: the null device is one
// too, and nobody would answer a wait there.
bool isInteractive(std::FILE* f)
{
    DWORD mode = 0;
    return GetConsoleMode(handleOf(f), &mode) != 0;
}

void unregisterTemporary(int slot)
{
    if (slot >= 0 && slot < Places)
        taken[slot] = 0;
}

}  // namespace platform

// The platform calls on POSIX systems.
#include "platform.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <climits>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// The one piece of global mutable state in the programs: what a signal
// handler must reach, since it can reach nothing else: the temporary files
// it removes (here) and whether a set of files is being renamed (below). The paths are written outside any handler, and a place counts as
// taken (`taken` set) only once its path is complete.
constexpr int Places = 8;
constexpr std::size_t LongestPath = 4096;
char temporaryPath[Places][LongestPath];
volatile std::sig_atomic_t taken[Places];

// Every signal whose default action ends the process, besides SIGKILL and
// SIGSTOP, which nothing can catch; SIGPIPE and SIGXFSZ are ignored instead
// (prepareProcess). The real-time signals are added by number.
constexpr int EndingSignals[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2, SIGALRM,
    SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

void addEndingSignals(sigset_t& set)
{
    sigemptyset(&set);
    for (int signal : EndingSignals)
        sigaddset(&set, signal);
#ifdef SIGRTMIN
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        sigaddset(&set, signal);
#endif
}

// Only async-signal-safe calls: unlink, then the signal again with its
// default action (restored first; the signal is blocked until the handler
// returns, and then ends the process). The other ending
// signals are blocked while the handler runs, so none cuts it short.
//
// Other threads (the linear algebra library starts its own at load time,
// before main) do not share the mask that EndingSignalsHeld sets, so a
// signal sent to the process may reach one of them while a set of files is
// being renamed. Such a signal is kept until the hold ends, unless it is a
// fault, which would only come again where the handler returned.
volatile std::sig_atomic_t holding = 0;  // EndingSignalsHeld objects alive
volatile std::sig_atomic_t pending = 0;  // a signal kept meanwhile, or 0

bool isFault(int signal)
{
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE || signal == SIGTRAP ||
           signal == SIGSYS || signal == SIGABRT;
}

extern "C" void removeTemporariesAndEnd(int signal)
{
    if (holding > 0 && !isFault(signal)) {
        pending = signal;
        return;
    }
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigaction(signal, &defaultAction, nullptr);
    for (int k = 0; k < Places; ++k)
        if (taken[k])
            unlink(temporaryPath[k]);
    raise(signal);
}

// Only a signal with its default action: one that was ignored when the
// program started stays ignored, and one that already has a handler (a
// sanitizer's, a debugger's) keeps it.
void cleanUpOn(int signal, const sigset_t& during)
{
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL)
        return;
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndEnd;
    action.sa_mask = during;
    action.sa_flags = 0;
    sigaction(signal, &action, nullptr);
}

}  // namespace

// The ending signals blocked, the mask before kept to be restored; a
// blocked signal is delivered when the mask is restored.
EndingSignalsHeld::EndingSignalsHeld()
{
    static_assert(sizeof(sigset_t) <= sizeof before, "a signal mask fits in EndingSignalsHeld");
    sigset_t all;
    addEndingSignals(all);
    holding = holding + 1;
    sigprocmask(SIG_BLOCK, &all, reinterpret_cast<sigset_t*>(before));
}

// This thread's held signals arrive as the mask is restored; one that
// another thread kept is sent again here, to end the process as it asks.
EndingSignalsHeld::~EndingSignalsHeld()
{
    sigprocmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(before), nullptr);
    holding = holding - 1;
    if (holding == 0 && pending != 0) {
        const int signal = pending;
        pending = 0;
        raise(signal);
    }
}

namespace {

int registerPath(const std::string& path)
{
    if (path.size() >= LongestPath)
        return -1;
    for (int k = 0; k < Places; ++k) {
        if (!taken[k]) {
            std::memcpy(temporaryPath[k], path.c_str(), path.size() + 1);
            taken[k] = 1;
            return k;
        }
    }
    return -1;
}

// True when the stream was closed.
bool reopenOnNullDevice(int fd)
{
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
        return false;
    // The lower numbers are open by now, so open gives this one.
    int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
        dup2(opened, fd);
        close(opened);
    }
    return true;
}

// The number after `prefix` when `name` is prefix and digits alone, else -1.
int numberAfter(const std::string& name, const std::string& prefix)
{
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    int n = 0;
    for (std::size_t k = prefix.size(); k < name.size(); ++k) {
        if (name[k] < '0' || name[k] > '9')
            return -1;
        n = n * 10 + (name[k] - '0');
    }
    return n;
}

// The stream a name of the process's own open files stands for, or -1.
int ownStreamName(const std::string& name)
{
    if (name == "/dev/stdin")
        return 0;
    if (name == "/dev/stdout")
        return 1;
    if (name == "/dev/stderr")
        return 2;
    for (const std::string& prefix : {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
                                      std::string("/proc/thread-self/fd/"),
                                      "/proc/" + std::to_string(getpid()) + "/fd/"}) {
        const int fd = numberAfter(name, prefix);
        if (fd >= 0)
            return fd;
    }
    return -1;
}

std::string lastNameOf(const std::string& path);
std::string folderOf(const std::string& path);

// Whether `folder`, resolved, is a folder of the process's own open files:
// /proc/PID/fd or /proc/PID/task/TID/fd (what /dev/fd, /proc/self/fd and
// /proc/thread-self/fd lead to).
bool isOwnDescriptorFolder(const std::string& folder)
{
    char* resolved = realpath(folder.c_str(), nullptr);
    if (resolved == nullptr)
        return false;
    const std::string at(resolved);
    std::free(resolved);
    const std::string own = "/proc/" + std::to_string(getpid());
    if (at == own + "/fd")
        return true;
    const std::string task = own + "/task/";
    if (at.size() <= task.size() + 3 || at.compare(0, task.size(), task) != 0 ||
        at.compare(at.size() - 3, 3, "/fd") != 0)
        return false;
    for (std::size_t k = task.size(); k < at.size() - 3; ++k)
        if (at[k] < '0' || at[k] > '9')
            return false;
    return true;
}

// The descriptor that `name` itself (no link of its own followed) stands
// for, or -1.
int descriptorOfName(const std::string& name)
{
    const int fd = ownStreamName(name);
    if (fd >= 0)
        return fd;
    const std::string last = lastNameOf(name);
    if (last.empty() || last.size() > 6 || last.find_first_not_of("0123456789") != std::string::npos ||
        name.find('/') == std::string::npos || !isOwnDescriptorFolder(folderOf(name)))
        return -1;
    int number = 0;
    for (char digit : last)
        number = number * 10 + (digit - '0');
    return number;
}

FileKind kindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    return FileKind::Other;
}

std::string folderOf(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastNameOf(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The longest name the folder takes (255 on most file systems).
std::size_t longestNameIn(const std::string& folder)
{
    errno = 0;
    long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : 255;
}

// The name of the temporary file for `target`: the target's name and
// ".tmp-XXXXXX", its name cut short where the whole would be longer than
// the folder takes (or the path longer than the system takes), so that
// every name that can be written can be replaced.
std::string temporaryTemplate(const std::string& target)
{
    static constexpr std::size_t Suffix = sizeof ".tmp-XXXXXX" - 1;
    static constexpr std::size_t LongestWholePath = PATH_MAX - 1;
    const std::string folder = folderOf(target);
    const std::string last = lastNameOf(target);
    const std::size_t prefix = target.size() - last.size();
    std::size_t room = longestNameIn(folder);
    if (prefix + room > LongestWholePath)
        room = LongestWholePath > prefix ? LongestWholePath - prefix : 0;
    std::size_t keep = last.size();
    if (keep + Suffix > room)
        keep = room > Suffix ? room - Suffix : 0;
    return target.substr(0, prefix + keep) + ".tmp-XXXXXX";
}

}  // namespace

ClosedStreams prepareProcess()
{
    ClosedStreams closed;
    for (int fd = 0; fd <= 2; ++fd)
        closed.stream[fd] = reopenOnNullDevice(fd);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    sigset_t ending;
    addEndingSignals(ending);
    for (int signal : EndingSignals)
        cleanUpOn(signal, ending);
#ifdef SIGRTMIN
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        cleanUpOn(signal, ending);
#endif
    return closed;
}

int standardStreamNamed(const std::string& path)
{
    const int fd = descriptorNamed(path);
    return fd <= 2 ? fd : -1;
}

int descriptorNamed(const std::string& path)
{
    std::string at = path;
    for (int hop = 0; hop < 40; ++hop) {
        const int fd = descriptorOfName(at);
        if (fd >= 0)
            return fd;
        struct stat st {};
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return -1;
        std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t length = readlink(at.c_str(), buffer.data(), buffer.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size())
            return -1;
        std::string next(buffer.data(), static_cast<std::size_t>(length));
        at = next[0] == '/' || at.find('/') == std::string::npos ? next : folderOf(at) + "/" + next;
    }
    return -1;
}

std::FILE* openDescriptor(int fd, bool& appends, int& error)
{
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
        error = EBADF;
        return nullptr;
    }
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (copy < 0) {
        error = errno;
        return nullptr;
    }
    // "w" cuts nothing here: the descriptor is open already. (An "a" would
    // set O_APPEND on the descriptor it shares with whoever opened it.)
    std::FILE* f = fdopen(copy, "wb");
    if (f == nullptr) {
        error = errno;
        close(copy);
        return nullptr;
    }
    appends = (flags & O_APPEND) != 0;
    return f;
}

std::FILE* openFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool waitsForReader(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

bool allowedToWrite(const std::string& path, int& error)
{
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0)
        return true;
    error = errno;
    return false;
}

// Opened without waiting: a reader that waits is let through, and the
// close then gives it the end of the file; with none there the open fails
// at once (ENXIO).
void releaseReader(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0)
        close(fd);
}

FileKind kindOf(const std::string& path, int& error)
{
    struct stat st {};
    if (stat(path.c_str(), &st) == 0)
        return kindOfMode(st.st_mode);
    error = errno;
    return errno == ENOENT ? FileKind::Missing : FileKind::Unknown;
}

std::string folderPart(const std::string& path) { return folderOf(path); }

FileKind kindOf(std::FILE* f)
{
    struct stat st {};
    if (fstat(fileno(f), &st) != 0)
        return FileKind::Unknown;
    return kindOfMode(st.st_mode);
}

bool idOf(std::FILE* f, FileId& id)
{
    struct stat st {};
    if (fstat(fileno(f), &st) != 0)
        return false;
    id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return true;
}

bool idOf(const std::string& path, FileId& id)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return false;
    id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return true;
}

bool identityOf(const std::string& path, FileIdentity& identity)
{
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        identity = {{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)}, {}};
        return true;
    }
    // A name still to be made: its folder and its last name, links followed.
    const std::string target = linkTarget(path);
    if (target.empty() || stat(folderOf(target).c_str(), &st) != 0)
        return false;
    identity = {{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)}, lastNameOf(target)};
    return true;
}

bool identityOf(std::FILE* f, FileIdentity& identity)
{
    identity.lastName.clear();
    return idOf(f, identity.file);
}

std::string linkTarget(const std::string& path)
{
    std::string at = path;
    // As many links as the system itself follows before it gives up.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return at;
        // /proc/self/fd/1, /dev/fd/1 and the like: what they read as is
        // no path.
        if (at.rfind("/proc/", 0) == 0 || at.rfind("/dev/fd/", 0) == 0 || descriptorOfName(at) >= 0)
            return {};
        std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t length = readlink(at.c_str(), buffer.data(), buffer.size());
        if (length < 0 || static_cast<std::size_t>(length) >= buffer.size())
            return at;
        std::string next(buffer.data(), static_cast<std::size_t>(length));
        if (next.empty())
            return at;
        at = next[0] == '/' || at.find('/') == std::string::npos ? next : folderOf(at) + "/" + next;
    }
    return at;
}

bool mayWrite(const std::string& path, int& error)
{
    // Opened, not only asked about (access), so that the kernel's
    // protections of links in shared folders apply as to any writer; no
    // byte is changed, and a pipe does not wait for its reader.
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    close(fd);
    return true;
}

bool mayReplace(const std::string& target)
{
    struct stat file {};
    struct stat folder {};
    if (stat(target.c_str(), &file) != 0 || stat(folderOf(target).c_str(), &folder) != 0)
        return true;
    // In a sticky folder (/tmp) only the owner of a file or of the folder
    // may rename over it; a privileged user may anyway, as the rename
    // itself will show.
    const uid_t me = geteuid();
    return (folder.st_mode & S_ISVTX) == 0 || me == 0 || file.st_uid == me || folder.st_uid == me;
}

namespace {

// The owner and group of the file being replaced where the user may set
// them, else the group alone; the bits after, since a change of owner may
// clear some. A new file gets the bits any new file gets (the file was
// made for its owner alone).
void takeOwnerAndBits(int fd, bool existing, const struct stat& st, mode_t mask)
{
    if (existing) {
        if ((st.st_uid != geteuid() || st.st_gid != getegid()) && fchown(fd, st.st_uid, st.st_gid) != 0)
            (void)!fchown(fd, static_cast<uid_t>(-1), st.st_gid);
        fchmod(fd, st.st_mode & 07777);
    } else {
        fchmod(fd, 0666 & ~mask);
    }
}

std::string ownDescriptorName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A file without a name in `folder`, or -1 where the system or the file
// system makes none (EOPNOTSUPP; EISDIR from a kernel that predates them)
// or where /proc, through which it is linked in at the end, is not there.
int unnamedFileIn(const std::string& folder)
{
#ifdef O_TMPFILE
    const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (lstat(ownDescriptorName(fd).c_str(), &st) != 0) {
        close(fd);
        return -1;
    }
    return fd;
#else
    (void)folder;
    return -1;
#endif
}

}  // namespace

std::FILE* createBeside(const std::string& target, std::string& created, int& slot, int& error)
{
    std::string name = temporaryTemplate(target);
    struct stat st {};
    const bool existing = stat(target.c_str(), &st) == 0;
    mode_t mask = umask(0);
    umask(mask);
    // Nothing to remove after any end, so nothing to register.
    if (const int unnamed = unnamedFileIn(folderOf(target)); unnamed >= 0) {
        takeOwnerAndBits(unnamed, existing, st, mask);
        std::FILE* f = fdopen(unnamed, "wb");
        if (f == nullptr) {
            error = errno;
            close(unnamed);
            return nullptr;
        }
        created.clear();
        slot = -1;
        return f;
    }
    int fd = -1;
    {
        EndingSignalsHeld held;
        fd = mkstemp(name.data());
        if (fd < 0) {
            error = errno;
            return nullptr;
        }
        slot = registerPath(name);
        takeOwnerAndBits(fd, existing, st, mask);
    }
    std::FILE* f = fdopen(fd, "wb");
    if (f == nullptr) {
        error = errno;
        close(fd);
        unlink(name.c_str());
        unregisterTemporary(slot);
        slot = -1;
        return nullptr;
    }
    created = name;
    return f;
}

bool placeUnnamed(std::FILE* f, const std::string& target, int& error)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const std::string pattern = temporaryTemplate(target);
    const std::string self = ownDescriptorName(fileno(f));
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t draw = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                         (static_cast<std::uint64_t>(getpid()) << 12);
    // The name exists only from the link to the rename: no ending signal
    // comes between (SIGKILL aside, for these few microseconds).
    EndingSignalsHeld held;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = pattern;
        for (std::size_t k = name.size() - 6; k < name.size(); ++k) {
            draw = draw * 6364136223846793005ULL + 1442695040888963407ULL;
            name[k] = Letters[(draw >> 33) % 36];
        }
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST)
                continue;
            error = errno;
            return false;
        }
        if (std::rename(name.c_str(), target.c_str()) != 0) {
            error = errno;
            unlink(name.c_str());
            return false;
        }
        return true;
    }
    error = EEXIST;
    return false;
}

bool syncToDisk(std::FILE* f, int& error)
{
    if (fsync(fileno(f)) == 0)
        return true;
    error = errno;
    return false;
}

bool replace(const std::string& from, const std::string& to, int& error)
{
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        error = errno;
        return false;
    }
    return true;
}

// A folder that cannot be synced has still been renamed in.
void syncFolderOf(const std::string& path)
{
    int folder = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
}

bool removeFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool cutAt(std::FILE* f, long long size, int& error)
{
    if (ftruncate(fileno(f), static_cast<off_t>(size)) == 0)
        return true;
    error = errno;
    return false;
}

bool cutHere(std::FILE* f, int& error)
{
    const off_t at = lseek(fileno(f), 0, SEEK_CUR);
    if (at >= 0 && ftruncate(fileno(f), at) == 0)
        return true;
    error = errno;
    return false;
}

bool isInteractive(std::FILE* f) { return isatty(fileno(f)) == 1; }

void unregisterTemporary(int slot)
{
    if (slot >= 0 && slot < Places)
        taken[slot] = 0;
}

}  // namespace platform

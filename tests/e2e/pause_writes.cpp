// Preloaded into a program by files_test.py: the PAUSE_AT-th fwrite to a
// file other than the standard streams first creates the file PAUSE_MARK and
// then waits PAUSE_SECONDS (30 when not set), so that a signal or a second
// run comes at a known moment in the middle of writing the report. With
// PAUSE_AT=fchmod the first fchmod pauses the same way: the moment just after
// a temporary file is made; with PAUSE_AT=rename the first rename, once it
// is done: the moment between the renames of a set.
//
// With REFUSE_UNNAMED=1 every open of a file without a name (O_TMPFILE) is
// refused as a file system that makes none refuses it (EOPNOTSUPP), so that
// a case sees the named temporary files the programs fall back to.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void markAndWait()
{
    if (const char* mark = std::getenv("PAUSE_MARK")) {
        int fd = open(mark, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
            close(fd);
    }
    const char* seconds = std::getenv("PAUSE_SECONDS");
    long tenths = 10 * (seconds != nullptr ? std::atol(seconds) : 30);
    for (long k = 0; k < tenths; ++k)
        usleep(100000);
}

bool refusedUnnamed(int flags)
{
#ifdef O_TMPFILE
    const char* refuse = std::getenv("REFUSE_UNNAMED");
    return (flags & O_TMPFILE) == O_TMPFILE && refuse != nullptr && std::strcmp(refuse, "1") == 0;
#else
    (void)flags;
    return false;
#endif
}

mode_t modeOf(int flags, va_list modes)
{
#ifdef O_TMPFILE
    if ((flags & O_TMPFILE) == O_TMPFILE)
        return static_cast<mode_t>(va_arg(modes, int));
#endif
    return (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(modes, int)) : 0;
}

using Open = int (*)(const char*, int, ...);
using OpenAt = int (*)(int, const char*, int, ...);

int opened(const char* symbol, const char* path, int flags, mode_t mode)
{
    if (refusedUnnamed(flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, symbol));
    return next(path, flags, mode);
}

int openedAt(const char* symbol, int folder, const char* path, int flags, mode_t mode)
{
    if (refusedUnnamed(flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    OpenAt next = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, symbol));
    return next(folder, path, flags, mode);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...)
{
    va_list modes;
    va_start(modes, flags);
    const mode_t mode = modeOf(flags, modes);
    va_end(modes);
    return opened("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...)
{
    va_list modes;
    va_start(modes, flags);
    const mode_t mode = modeOf(flags, modes);
    va_end(modes);
    return opened("open64", path, flags, mode);
}

extern "C" int openat(int folder, const char* path, int flags, ...)
{
    va_list modes;
    va_start(modes, flags);
    const mode_t mode = modeOf(flags, modes);
    va_end(modes);
    return openedAt("openat", folder, path, flags, mode);
}

extern "C" int openat64(int folder, const char* path, int flags, ...)
{
    va_list modes;
    va_start(modes, flags);
    const mode_t mode = modeOf(flags, modes);
    va_end(modes);
    return openedAt("openat64", folder, path, flags, mode);
}

extern "C" int fchmod(int fd, mode_t mode)
{
    using Fchmod = int (*)(int, mode_t);
    static Fchmod next = reinterpret_cast<Fchmod>(dlsym(RTLD_NEXT, "fchmod"));
    static bool paused = false;
    const char* at = std::getenv("PAUSE_AT");
    if (at != nullptr && std::strcmp(at, "fchmod") == 0 && !paused) {
        paused = true;
        markAndWait();
    }
    return next(fd, mode);
}

extern "C" int rename(const char* from, const char* to)
{
    using Rename = int (*)(const char*, const char*);
    static Rename next = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    static bool paused = false;
    const int result = next(from, to);
    const char* at = std::getenv("PAUSE_AT");
    if (at != nullptr && std::strcmp(at, "rename") == 0 && !paused) {
        paused = true;
        markAndWait();
    }
    return result;
}

extern "C" std::size_t fwrite(const void* data, std::size_t size, std::size_t count, std::FILE* stream)
{
    using Fwrite = std::size_t (*)(const void*, std::size_t, std::size_t, std::FILE*);
    static Fwrite next = reinterpret_cast<Fwrite>(dlsym(RTLD_NEXT, "fwrite"));
    static long calls = 0;
    if (stream != stdout && stream != stderr) {
        const char* at = std::getenv("PAUSE_AT");
        if (at != nullptr && std::strcmp(at, "fchmod") != 0 && std::strcmp(at, "rename") != 0 && ++calls == std::atol(at))
            markAndWait();
    }
    return next(data, size, count, stream);
}

// ReplacedFile: a temporary file renamed over the target at the commit, or
// the bytes held and written into the target where no temporary file can
// stand in for it.
#include "replaced_file.h"

#include <cerrno>
#include <new>
#include <stdexcept>

#include "platform/platform.h"

bool ReplacedFile::open(const std::string& name, const char* role)
{
    discard();
    path = name;
    what = role;
    savedErrno = 0;
    // /dev/fd/N and its kin are the stream behind them, not a name to
    // replace; whatever that stream leads to is written only at the commit.
    if (const int fd = platform::descriptorNamed(name); fd >= 0)
        return openDescriptor(fd);
    target = platform::linkTarget(name);
    if (target.empty())
        return openInPlace(false);
    int failure = 0;
    switch (platform::kindOf(target, failure)) {
    case platform::FileKind::Folder:
        return fail(EISDIR);
    case platform::FileKind::Unknown:
        return fail(failure);
    case platform::FileKind::Other:
        return openInPlace(false);
    case platform::FileKind::Regular:
        // A file its user may not write is not replaced either; the name
        // itself is opened, so that the system's protections of links apply.
        if (!platform::mayWrite(name, failure))
            return fail(failure);
        // Another user's file in a sticky folder: the rename would fail at
        // the end, after the whole run.
        if (!platform::mayReplace(target))
            return openInPlace(true);
        break;
    case platform::FileKind::Missing:
        break;
    }
    file = platform::createBeside(target, temporary, temporarySlot, failure);
    if (file == nullptr) {
        // A folder that takes no new file: the file is written in place,
        // as it always could be.
        if (failure == EACCES || failure == EPERM || failure == EROFS)
            return openInPlace(true);
        return fail(failure);
    }
    unnamed = temporary.empty();
    way = Way::Replaced;
    return true;
}

// Written where the descriptor stands at the commit, after every file of
// the set is ready; nothing before, so a run that fails leaves the file
// behind it as it was.
bool ReplacedFile::openDescriptor(int fd)
{
    int failure = 0;
    file = platform::openDescriptor(fd, appends, failure);
    if (file == nullptr)
        return fail(failure);
    way = Way::Descriptor;
    return true;
}

void ReplacedFile::openThrough(const std::string& name, const char* role, std::FILE* stream)
{
    discard();
    path = name;
    what = role;
    savedErrno = 0;
    file = stream;
    way = Way::Stream;
}

// Opened now, so that a name that cannot be written is refused at once;
// nothing is written before the commit. A file on disk is opened without
// cutting it, since the bytes come only at the commit; anything else (a
// device, a named pipe) for writing only, as a shell's > opens it: a pipe's
// writer then waits for a reader, who gets every byte, where one that also
// reads would fill the pipe and drop it at the close. A named pipe is
// opened only at the commit, since its open is that wait, and a run that
// fails must end without waiting; only its permission is asked now.
bool ReplacedFile::openInPlace(bool onDisk)
{
    if (!onDisk && platform::waitsForReader(path)) {
        int failure = 0;
        if (!platform::allowedToWrite(path, failure))
            return fail(failure);
        awaitingReader = true;
        way = Way::InPlace;
        return true;
    }
    file = platform::openFile(path, onDisk ? "r+b" : "wb");
    if (file == nullptr && onDisk && errno == ENOENT)
        file = platform::openFile(path, "w+b");
    if (file == nullptr)
        return fail(errno);
    way = Way::InPlace;
    return true;
}

bool ReplacedFile::fail(int error)
{
    savedErrno = error ? error : EIO;
    return false;
}

bool ReplacedFile::write(std::string_view data)
{
    if (way == Way::Closed || prepared)
        return fail(EBADF);
    if (inPlace()) {
        try {
            held.append(data);
        } catch (const std::bad_alloc&) {
            return fail(ENOMEM);
        }
        return true;
    }
    errno = 0;
    if (std::fwrite(data.data(), 1, data.size(), file) != data.size())
        return fail(errno);
    return true;
}

void ReplacedFile::reserve(std::size_t bytes)
{
    if (!inPlace() || prepared)
        return;
    try {
        held.reserve(held.size() + bytes);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
}

bool ReplacedFile::prepare()
{
    if (way != Way::Replaced || prepared) {
        prepared = true;
        return true;
    }
    prepared = true;
    int failure = 0;
    errno = 0;
    bool ok = std::fflush(file) == 0;
    if (!ok)
        failure = errno;
    ok = ok && platform::syncToDisk(file, failure);
    // A file without a name lives as long as it is open: until finish()
    // links it in, or discard() lets it go.
    if (unnamed)
        return ok || fail(failure);
    std::FILE* f = file;
    file = nullptr;
    errno = 0;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    return ok || fail(failure);
}

bool ReplacedFile::writeHeld()
{
    if (!inPlace())
        return true;
    if (awaitingReader) {
        // Here the run waits for the pipe's reader, who then gets every byte.
        awaitingReader = false;
        file = platform::openFile(path, "wb");
        if (file == nullptr) {
            held.clear();
            return fail(errno);
        }
    }
    if (file == nullptr)
        return true;
    std::FILE* f = file;
    file = nullptr;
    int failure = 0;
    errno = 0;
    bool ok = std::fwrite(held.data(), 1, held.size(), f) == held.size() && std::fflush(f) == 0;
    if (!ok)
        failure = errno;
    if (way == Way::Stream) {
        held.clear();
        return ok || fail(failure);
    }
    // Cut after the last byte, but only when something was written: a
    // device or a pipe has nothing to cut. A descriptor's file is cut where
    // the bytes ended (what came before its place is kept), unless it
    // appends, where whatever follows is another writer's.
    if (ok && !held.empty() && platform::kindOf(f) == platform::FileKind::Regular) {
        if (way == Way::Descriptor) {
            if (!appends)
                ok = platform::cutHere(f, failure);
        } else {
            ok = platform::cutAt(f, static_cast<long long>(held.size()), failure);
        }
    }
    errno = 0;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    held.clear();
    return ok || fail(failure);
}

bool ReplacedFile::finish()
{
    if (way == Way::Closed)
        return true;
    if (way != Way::Replaced) {
        way = Way::Closed;
        prepared = false;
        return true;
    }
    int failure = 0;
    if (unnamed) {
        const bool ok = platform::placeUnnamed(file, target, failure);
        std::fclose(file);
        file = nullptr;
        unnamed = false;
        way = Way::Closed;
        prepared = false;
        return ok || fail(failure);
    }
    const bool ok = platform::replace(temporary, target, failure);
    if (!ok)
        platform::removeFile(temporary);
    // Only now: a signal before this point removes the temporary file, and
    // after the rename there is none by that name.
    platform::unregisterTemporary(temporarySlot);
    temporarySlot = -1;
    temporary.clear();
    way = Way::Closed;
    prepared = false;
    return ok || fail(failure);
}

bool ReplacedFile::commit()
{
    const bool renamed = way == Way::Replaced;
    if (prepare() && writeHeld() && finish()) {
        if (renamed)
            platform::syncFolderOf(target);
        return true;
    }
    discard();
    return false;
}

void ReplacedFile::discard()
{
    if (way == Way::Closed)
        return;
    if (file != nullptr && way != Way::Stream)
        std::fclose(file);
    file = nullptr;
    held.clear();
    if (awaitingReader)
        platform::releaseReader(path);
    awaitingReader = false;
    if (way == Way::Replaced && !unnamed)
        dropTemporary();
    unnamed = false;
    way = Way::Closed;
    prepared = false;
}

void ReplacedFile::dropTemporary()
{
    platform::removeFile(temporary);
    platform::unregisterTemporary(temporarySlot);
    temporarySlot = -1;
    temporary.clear();
}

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
    way = Way::Replaced;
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
// pipe, a device, what /dev/fd/1 leads to) for writing only, as a shell's
// > opens it: a pipe's writer then waits for a reader, who gets every byte,
// where one that also reads would fill the pipe and drop it at the close.
bool ReplacedFile::openInPlace(bool onDisk)
{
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
    std::FILE* f = file;
    file = nullptr;
    int failure = 0;
    errno = 0;
    bool ok = std::fflush(f) == 0;
    if (!ok)
        failure = errno;
    ok = ok && platform::syncToDisk(f, failure);
    errno = 0;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    return ok || fail(failure);
}

bool ReplacedFile::writeHeld()
{
    if (!inPlace() || file == nullptr)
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
    // device or a pipe has nothing to cut.
    if (ok && !held.empty() && platform::kindOf(f) == platform::FileKind::Regular)
        ok = platform::cutAt(f, static_cast<long long>(held.size()), failure);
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
    if (way == Way::Replaced)
        dropTemporary();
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

// ReplacedFile: a temporary file renamed over the target at the commit, or
// the target written in place where no temporary file can stand in for it.
#include "replaced_file.h"

#include <cerrno>

#include "platform.h"

bool ReplacedFile::open(const std::string& name, const char* role)
{
    discard();
    path = name;
    what = role;
    bytes = 0;
    savedErrno = 0;
    target = platform::linkTarget(name);
    if (target.empty())
        return openInPlace();
    int failure = 0;
    switch (platform::kindOf(target, failure)) {
    case platform::FileKind::Folder:
        savedErrno = EISDIR;
        return false;
    case platform::FileKind::Unknown:
        savedErrno = failure;
        return false;
    case platform::FileKind::Other:
        return openInPlace();
    case platform::FileKind::Regular:
        // A file its user may not write is not replaced either.
        if (!platform::mayWrite(target)) {
            savedErrno = EACCES;
            return false;
        }
        break;
    case platform::FileKind::Missing:
        break;
    }
    file = platform::createBeside(target, temporary, failure);
    if (file == nullptr) {
        // A folder that takes no new file (or no longer name): the file is
        // written in place, as it always could be.
        if (failure == EACCES || failure == EPERM || failure == EROFS || failure == ENAMETOOLONG)
            return openInPlace();
        savedErrno = failure;
        return false;
    }
    inPlace = false;
    temporarySlot = platform::registerTemporary(temporary);
    return true;
}

bool ReplacedFile::openInPlace()
{
    inPlace = true;
    file = platform::openFile(path, "r+b");
    if (file == nullptr && errno == ENOENT)
        file = platform::openFile(path, "w+b");
    if (file == nullptr)
        savedErrno = errno;
    return file != nullptr;
}

bool ReplacedFile::write(std::string_view data)
{
    if (file == nullptr || std::fwrite(data.data(), 1, data.size(), file) != data.size()) {
        savedErrno = errno ? errno : EIO;
        return false;
    }
    bytes += static_cast<long long>(data.size());
    return true;
}

bool ReplacedFile::commit()
{
    if (file == nullptr)
        return true;
    std::FILE* f = file;
    file = nullptr;
    return inPlace ? commitInPlace(f) : commitReplacement(f);
}

bool ReplacedFile::commitInPlace(std::FILE* f)
{
    bool ok = std::fflush(f) == 0;
    int failure = errno;
    // Cut after the last line, but only when something was written: a
    // device or a pipe has nothing to cut.
    if (ok && bytes > 0 && platform::kindOf(f) == platform::FileKind::Regular)
        ok = platform::cutAt(f, bytes, failure);
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (!ok)
        savedErrno = failure;
    return ok;
}

bool ReplacedFile::commitReplacement(std::FILE* f)
{
    int failure = 0;
    bool ok = std::fflush(f) == 0;
    if (!ok)
        failure = errno;
    ok = ok && platform::syncToDisk(f, failure);
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    ok = ok && platform::replace(temporary, target, failure);
    if (!ok) {
        savedErrno = failure ? failure : EIO;
        platform::removeFile(temporary);
    }
    // Only now: a signal before this point removes the temporary file, and
    // after the rename there is none by that name.
    platform::unregisterTemporary(temporarySlot);
    temporarySlot = -1;
    temporary.clear();
    return ok;
}

void ReplacedFile::discard()
{
    if (file == nullptr)
        return;
    std::fclose(file);
    file = nullptr;
    if (!inPlace)
        dropTemporary();
}

void ReplacedFile::dropTemporary()
{
    platform::removeFile(temporary);
    platform::unregisterTemporary(temporarySlot);
    temporarySlot = -1;
    temporary.clear();
}

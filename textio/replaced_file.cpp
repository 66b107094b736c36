// ReplacedFile written in place: an existing file is written over from its
// first byte and cut after the last byte at a regular end; a run that ends
// early leaves the old contents alone.
#include "replaced_file.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

bool ReplacedFile::open(const std::string& name, const char* role)
{
    discard();
    path = name;
    what = role;
    bytes = 0;
    file = std::fopen(name.c_str(), "r+b");
    if (file == nullptr && errno == ENOENT)
        file = std::fopen(name.c_str(), "w+b");
    savedErrno = file == nullptr ? errno : 0;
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
    bool ok = std::fflush(f) == 0;
    int failure = errno;
    // Cut after the last line, but only when something was written: a
    // device or a pipe has nothing to cut.
    struct stat st {};
    if (ok && bytes > 0 && fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) {
        ok = ftruncate(fileno(f), static_cast<off_t>(bytes)) == 0;
        failure = errno;
    }
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (!ok)
        savedErrno = failure;
    return ok;
}

void ReplacedFile::discard()
{
    if (file == nullptr)
        return;
    std::fclose(file);
    file = nullptr;
}

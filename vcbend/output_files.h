// The files one run reads and writes, checked and written through the
// project's OutputSet, as covtune's and partune's are: every output opened,
// and compared by identity with every file the run reads and with each
// other, before anything is read or written; the result and the summary
// then written whole or not at all, as one set. "-" is standard input where
// a file is read and standard output where one is written.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "files/output_set.h"
#include "platform/platform.h"

namespace vcbend {

class OutputFiles {
public:
    explicit OutputFiles(platform::ClosedStreams closedAtStart);

    // A file the run reads ("input file", "reference file", "weights
    // file"; "-" is standard input): no output may be it.
    void addRead(const std::string& name, const char* role);
    // Opens an output ("output file", "summary file"); nothing, or the
    // diagnostic after "vcbend: " when it is refused.
    std::optional<std::string> open(const std::string& name, const char* role);
    // The bytes of the output opened under `name` and `role`.
    std::optional<std::string> write(const std::string& name, const char* role, std::string_view bytes);
    // Room for about `bytes` to come, where that output is held until the
    // commit (ReplacedFile::reserve).
    void reserve(const std::string& name, const char* role, std::size_t bytes);
    // Every output committed, all or nothing.
    std::optional<std::string> commit();

private:
    OutputSet set;
    const ReplacedFile* result = nullptr;
};

}  // namespace vcbend

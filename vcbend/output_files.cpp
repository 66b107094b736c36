// vcbend's words for what OutputSet refuses: each diagnostic names both
// files, and "-" as the standard stream it is.
#include "vcbend/output_files.h"

#include <cstdio>
#include <cstring>

#include "textio/printable.h"

namespace vcbend {

namespace {

std::string subject(const std::string& role, const std::string& name, bool written)
{
    if (name == "-")
        return role + " '-' (standard " + (written ? "output" : "input") + ")";
    return role + " " + quotedName(name);
}

const char* streamName(int stream)
{
    return stream == 0 ? "standard input" : stream == 1 ? "standard output" : "standard error";
}

}  // namespace

OutputFiles::OutputFiles(platform::ClosedStreams closedAtStart) : set(stdout, stderr, closedAtStart) {}

void OutputFiles::addRead(const std::string& name, const char* role)
{
    if (name == "-")
        set.addRead(name, role, stdin);
    else
        set.addRead(name, role);
}

std::optional<std::string> OutputFiles::open(const std::string& name, const char* role)
{
    const OutputSet::Opened opened = name == "-" ? set.openStandardOutput(name, role) : set.open(name, role);
    const std::string self = subject(role, name, true);
    switch (opened.refusal) {
    case OutputSet::Refusal::None:
        break;
    case OutputSet::Refusal::SameFile: {
        // A file read is named as given; "-" there is standard input.
        const OutputSet::Known& other = *opened.other;
        const bool written = std::strcmp(other.role, "output file") == 0 || std::strcmp(other.role, "summary file") == 0;
        return self + " is the " + subject(other.role, other.name, written);
    }
    case OutputSet::Refusal::StreamClosed:
        return self + " cannot be written: the " + streamName(opened.stream) + " is closed";
    case OutputSet::Refusal::CannotOpen:
        return self + " cannot be written: " + std::strerror(opened.error);
    case OutputSet::Refusal::TooMany:
        return self + " cannot be written: too many files to write";
    }
    // One stream never takes both the CSV and the JSON, however named.
    if (opened.stream == 1) {
        if (result != nullptr && set.streamOf(*result) == 1)
            return self + " is the standard output, where the result goes";
    }
    if (result == nullptr)
        result = opened.file;
    return std::nullopt;
}

std::optional<std::string> OutputFiles::write(const std::string& name, const char* role, std::string_view bytes)
{
    ReplacedFile* file = set.find(name, role);
    if (file == nullptr)
        return subject(role, name, true) + ": write failed: the file is not open";
    if (!file->write(bytes))
        return subject(role, name, true) + ": write failed: " + std::strerror(file->error());
    return std::nullopt;
}

void OutputFiles::reserve(const std::string& name, const char* role, std::size_t bytes)
{
    if (ReplacedFile* file = set.find(name, role))
        file->reserve(bytes);
}

std::optional<std::string> OutputFiles::commit()
{
    const ReplacedFile* failed = nullptr;
    if (set.commit(failed))
        return std::nullopt;
    return subject(failed->role(), failed->name(), true) + ": write failed: " + std::strerror(failed->error());
}

}  // namespace vcbend

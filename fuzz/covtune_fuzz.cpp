// A whole covtune run from fuzzer bytes: input file, then answers.
#include "covtune/program.h"
#include "whole_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return wholerun::runOnce("covtune", data, size, [](Run& run) { runCovtune(run, {}); });
}

// A whole partune run from fuzzer bytes: input file, then answers.
#include "partune/program.h"
#include "whole_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return wholerun::runOnce("partune", data, size, [](Run& run) { runPartune(run, {}, {}); });
}

// Arbitrary bytes for the free-form reader and the answer fields. The first
// bytes choose the list of variables (reals and whole numbers, up to a full
// lower triangle of 30 traits); the rest is split into lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "textio/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    std::size_t count = (static_cast<std::size_t>(data[0]) * 2) % 466;
    std::uint8_t kinds = data[1];
    std::vector<std::string> lines(1);
    for (std::size_t k = 2; k < size; ++k) {
        if (data[k] == '\n')
            lines.emplace_back();
        else
            lines.back() += static_cast<char>(data[k]);
    }

    std::vector<double> reals(count, 0.0);
    std::vector<int> wholes(count, 0);
    std::vector<Target> targets;
    for (std::size_t k = 0; k < count; ++k)
        targets.push_back(((kinds >> (k % 8)) & 1) ? intTarget(wholes[k]) : realTarget(reals[k]));

    StringLines source(lines);
    ReadResult r = readFreeForm(source, targets);
    if (r.status == ReadStatus::BadToken && (r.why.empty() || r.token.size() > 64))
        __builtin_trap();  // a diagnostic must say why, and show only a token's start
    std::string answer;
    int whole = 0;
    if (readAnswerChars(source, 15, answer).status == ReadStatus::Ok && answer.size() != 15)
        __builtin_trap();
    readAnswerInt(source, 2, whole);
    std::string title;
    if (readTitle(source, title).status == ReadStatus::Ok && title.size() != 80)
        __builtin_trap();
    return 0;
}

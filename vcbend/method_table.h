// The methods vcbend offers, by the name --method takes. A new method plugs
// in here: one row in the table in method_table.cpp (its name, the options
// it takes, what its figures are called, a line for --help) and its source
// file in methods/CMakeLists.txt; the command line, the summary, the notes
// and the exit statuses read everything else from the row.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "vcbend/methods/method_result.h"

namespace vcbend {

struct MethodEntry {
    const char* name = "";  // as --method takes it
    Method run = nullptr;
    // The options only some methods take: a method refuses those it does
    // not take. Each option of that kind is one line in options.cpp.
    bool usesReference = false;  // --reference
    bool takesWeights = false;  // --weights, --weights-are
    bool takesMaxIterations = false;  // --max-iterations
    bool takesTolerance = false;  // --tolerance
    bool takesAcceleration = false;  // --accelerate
    // How the note of a result short of the value names the method's
    // factor ("the best factor, 0.500, gives ..."), with that many
    // decimals; nullptr for a method without one.
    const char* factorNote = nullptr;
    int factorDecimals = 3;
    // What the summary counts (MethodResult::iterations), singular and
    // plural.
    const char* step = "iteration";
    const char* steps = "iterations";
    // Its figures for an input proved to meet the value, which it is then
    // not run on.
    KeptFigures keptFigures = keptIterationFigures;
    const char* help = "";  // one line for --help
};

// Every method; the first is the default.
std::span<const MethodEntry> methodTable();
// The method of that name, or nullptr.
const MethodEntry* findMethod(std::string_view name);
// The names, separated by ", ", for messages and --help.
std::string methodNames();
// The names of the methods for which `takes` is true, as a message lists
// them: "nearest", "weighted and nearest", "a, b and c".
std::string methodsWith(bool MethodEntry::*takes);

}  // namespace vcbend

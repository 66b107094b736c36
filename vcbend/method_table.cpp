// The table of methods (see method_table.h for how one is added).
#include "vcbend/method_table.h"

#include <vector>

#include "vcbend/methods/clip.h"
#include "vcbend/methods/nearest.h"
#include "vcbend/methods/reference.h"
#include "vcbend/methods/weighted.h"

namespace vcbend {

namespace {

const MethodEntry methods[] = {
    {.name = "nearest",
     .run = nearestMethod,
     .takesMaxIterations = true,
     .takesTolerance = true,
     .help = "the nearest matrix that reaches the value (Newton's method, Qi and Sun 2006)"},
    {.name = "reference",
     .run = bendTowardsReference,
     .usesReference = true,
     .factorNote = "the best factor",
     .factorDecimals = 3,  // the grid's step is 0.001
     .step = "decomposition",
     .steps = "decompositions",
     .keptFigures = referenceKeptFigures,
     .help = "the first factor f on the grid 0, 0.001, ..., 1 for which (1 - f) V + f s R reaches the value"},
    {.name = "clip",
     .run = clipEigenvalues,
     .keptFigures = clipKeptFigures,
     .help = "eigenvalues below the value raised to it, the matrix rebuilt"},
    {.name = "weighted",
     .run = bendWeightedMethod,
     .takesWeights = true,
     .takesMaxIterations = true,
     .takesAcceleration = true,
     .help = "Jorjani et al. (2003): the best known elements change least (--weights)"},
    // Further methods plug in here.
};

}  // namespace

std::span<const MethodEntry> methodTable()
{
    return methods;
}

const MethodEntry* findMethod(std::string_view name)
{
    for (const MethodEntry& m : methods)
        if (name == m.name)
            return &m;
    return nullptr;
}

std::string methodNames()
{
    std::string names;
    for (const MethodEntry& m : methods) {
        if (!names.empty())
            names += ", ";
        names += m.name;
    }
    return names;
}

std::string methodsWith(bool MethodEntry::*takes)
{
    std::vector<const char*> taking;
    for (const MethodEntry& m : methods)
        if (m.*takes)
            taking.push_back(m.name);
    std::string names;
    for (std::size_t i = 0; i < taking.size(); ++i) {
        if (i > 0)
            names += i + 1 == taking.size() ? " and " : ", ";
        names += taking[i];
    }
    return names;
}

}  // namespace vcbend

// normal and comabs: the pivot is the first component of largest magnitude
// (modulus for complex vectors), and the whole vector is divided by it.
#include <cmath>
#include <complex>
#include <vector>
#include <gtest/gtest.h>

#include "eigen_checks.h"

namespace {

using namespace eigensolver;

struct AbsCase {
    double ar, ai, want;
};

const AbsCase absCases[] = {
    {3, 4, 5}, {0, -7, 7}, {0, 0, 0}, {-2, 0, 2}, {3e200, 4e200, 5e200}, {3e-200, -4e-200, 5e-200},
};

TEST(Comabs, ModulusWithoutOverflowOrUnderflow)
{
    for (const AbsCase& c : absCases) EXPECT_DOUBLE_EQ(comabs(c.ar, c.ai), c.want) << c.ar << " " << c.ai;
}

using Components = std::vector<std::complex<double>>;

struct NormalCase {
    const char* name;
    std::vector<double> evim;  // one entry per column
    std::vector<Components> columns;  // one complex vector per eigenvalue column pair or real column
    std::vector<Components> want;
};

const NormalCase normalCases[] = {
    {"real: pivot -2", {0}, {{0.5, -2, 1}}, {{-0.25, 1, -0.5}}},
    {"real: first of equal magnitudes", {0}, {{3, -3}}, {{1, -1}}},
    {"real: zeros stay", {0}, {{0, 0, 0}}, {{0, 0, 0}}},
    {"real: order 1", {0}, {{4}}, {{1}}},
    {"complex: pivot 2 + 0i", {1, -1}, {{{1, 1}, {2, 0}}}, {{{0.5, 0.5}, {1, 0}}}},
    {"complex: 3i outranks 1 + 1i", {2, -2}, {{{1, 1}, {0, 3}}}, {{{1.0 / 3, -1.0 / 3}, {1, 0}}}},
    {"complex: zeros stay", {1, -1}, {{0, 0}}, {{0, 0}}},
    {"real, pair, real", {0, 1, -1, 0}, {{2, 4, -1, 1}, {{1, 0}, {0, 0}, {0, -2}, {0, 0}}, {0, 0, 0, 5}},
     {{0.5, 1, -0.25, 0.25}, {{0, 0.5}, {0, 0}, {1, 0}, {0, 0}}, {0, 0, 0, 1}}},
};

// Columns of Z from the complex vectors: a real column, or a pair of columns.
void store(TraitMatrix& z, const std::vector<double>& evim, const std::vector<Components>& vectors)
{
    int j = 1;
    for (const Components& v : vectors) {
        for (std::size_t i = 0; i < v.size(); ++i) {
            z(static_cast<int>(i) + 1, j) = v[i].real();
            if (evim[j - 1] != 0.0) z(static_cast<int>(i) + 1, j + 1) = v[i].imag();
        }
        j += evim[j - 1] != 0.0 ? 2 : 1;
    }
}

TEST(Normal, DividesEachVectorByItsLargestComponent)
{
    for (const NormalCase& c : normalCases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.columns[0].size());
        TraitVector evim;
        for (std::size_t j = 0; j < c.evim.size(); ++j) evim(static_cast<int>(j) + 1) = c.evim[j];
        TraitMatrix z, want;
        store(z, c.evim, c.columns);
        store(want, c.evim, c.want);
        EXPECT_EQ(normal(MaxTraits, n, z, evim), 0);
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= static_cast<int>(c.evim.size()); ++j)
                EXPECT_EQ(z(i, j), want(i, j)) << "at (" << i << "," << j << ")";
    }
}

}  // namespace

// The report as a sequence of write operations, one a statement, in the
// order the user reads them. Rows longer than their layout go on over the
// next line by the writer's resumption rule (20 values a line).
#include "partune/report.h"

#include "partune/parameters.h"
#include "textio/layout.h"
#include "textio/run.h"

namespace {

bool isFixed(const ParCase& c) { return c.procedure == FixedProcedure; }

Item underline(int k, const char* mark) { return group(k, {text(mark)}); }

// One statement per trait i with M(i,1), ..., M(i,i).
void lowerRows(const TraitMatrix& m, int n, const Layout& row)
{
    ValueList values;
    for (int i = 1; i <= n; ++i) {
        values.clear();
        for (int j = 1; j <= i; ++j)
            values.emplace_back(m(i, j));
        report(row, values);
    }
}

// One statement per trait i with M(i,1), ..., M(i,n).
void fullRows(const TraitMatrix& m, int n, const Layout& row)
{
    ValueList values;
    for (int i = 1; i <= n; ++i) {
        values.clear();
        for (int j = 1; j <= n; ++j)
            values.emplace_back(m(i, j));
        report(row, values);
    }
}

const Layout& vcRow()
{
    static const Layout layout{repeat(20, fixed(14, 6))};
    return layout;
}

// The warning, the legend and the rows of a parameter matrix.
void parameterRows(const TraitMatrix& par, bool zero, int n)
{
    if (zero) {
        report({skip(1), text("(Warning: A zero-variance was found --> all")});
        report({skip(1), text("related trait correlations were set to zero"), newline()});
    }
    report({skip(1), text("Heritabilities:          -->  diagonal,")});
    report({skip(1), text("Genetic correlations:    -->  lower diagonal")});
    report({skip(1), text("Phenotypic correlations: -->  upper diagonal"), newline()});
    static const Layout parRow{repeat(20, fixed(8, 2))};
    fullRows(par, n, parRow);
}

void inputSection(const ParCase& c)
{
    report({skip(1), chars(79), newline()}, {Value(c.title)});
    report({skip(1), text("Input values")});
    report({skip(1), underline(12, "=")});
    // cr as the reciprocal of its reciprocal, the value the computation used.
    const double rcr = 1.0 / c.cr;
    report({skip(1), text("Selected coefficient of relationship: "), fixed(5, 2), newline()}, {Value(1.0 / rcr)});
    report({skip(1), text("Additive genetic VC-matrix (lower triangle)")});
    report({skip(1), underline(43, "-")});
    lowerRows(c.vcg, c.n, vcRow());
    report({newline(), skip(1), text("Residual VC-matrix (lower triangle)")});
    report({skip(1), underline(35, "-")});
    lowerRows(c.vce, c.n, vcRow());
}

void priorSection(const ParCase& c)
{
    report({newline(), skip(1), text("Prior matrix for genetic parameters (lower triangle)")});
    report({skip(1), underline(52, "-")});
    report({skip(1), text("Heritabilities:         -->  diagonal,")});
    report({skip(1), text("Genetic correlations:   -->  lower diagonal"), newline()});
    static const Layout priorRow{repeat(20, fixed(6, 2))};
    lowerRows(c.prior, c.n, priorRow);
}

void beforeSection(const ParCase& c, const TraitMatrix& vca, const TraitMatrix& vcp)
{
    // Derived here, from the input alone, whatever the procedure.
    TraitMatrix parbefore;
    const bool zerobefore = parest(vca, vcp, c.n, parbefore);
    report({newline(), skip(1), text("Parameter estimates before bending")});
    report({skip(1), underline(34, "=")});
    parameterRows(parbefore, zerobefore, c.n);
}

void weightsLine(const ParCase& c)
{
    if (c.weighting == 1) {
        report({skip(1), text("Used trait weights: --> all equal!")});
        return;
    }
    ValueList values;
    for (int i = 1; i <= c.n; ++i)
        values.emplace_back(c.weights(i));
    report({skip(1), text("Used trait weights: "), repeat(30, fixed(5, 1))}, values);
}

void afterSection(const ParCase& c, const ParOutcome& out)
{
    if (isFixed(c)) {
        report({newline(), newline(), skip(1), text("Results after bending with \"fixed\" bending factor")});
        report({skip(1), underline(49, "=")});
    } else {
        report({newline(), newline(), skip(1), text("Results after bending with \"optimized\" procedure")});
        report({skip(1), underline(48, "=")});
    }
    report({skip(1), text("Used bending factor: "), fixed(6, 3)}, {Value(out.factor)});
    if (!isFixed(c))
        weightsLine(c);
    report({newline(), skip(1), text("Adjusted (full) additive genetic VC-matrix (lower triangle)")});
    report({skip(1), underline(59, "-")});
    lowerRows(out.adjgen, c.n, vcRow());
    report({newline(), skip(1), text("Adjusted phenotypic VC-matrix (lower triangle)")});
    report({skip(1), underline(46, "-")});
    lowerRows(out.adjphen, c.n, vcRow());
    report({newline(), skip(1), text("Parameter estimates after bending")});
    report({skip(1), underline(33, "-")});
    parameterRows(out.parafter, out.zeroafter, c.n);
}

}  // namespace

void parreport(const ParCase& c, const TraitMatrix& vca, const TraitMatrix& vcp, const ParOutcome& out)
{
    inputSection(c);
    if (!isFixed(c))
        priorSection(c);
    beforeSection(c, vca, vcp);
    afterSection(c, out);
}

// The report as a sequence of write operations, one a statement, in the
// order the user reads them. Rows longer than their layout go on over the
// next line by the writer's resumption rule (20 values a line).
#include "partune/report.h"

#include "partune/parameters.h"
#include "textio/layout.h"

namespace {

Item underline(int k, const char* mark) { return group(k, {text(mark)}); }

const Layout titleLine{skip(1), chars(79), newline()};
const Layout inputCaption{skip(1), text("Input values")};
const Layout inputUnderline{skip(1), underline(12, "=")};
const Layout crLine{skip(1), text("Selected coefficient of relationship: "), fixed(5, 2), newline()};
const Layout vcgCaption{skip(1), text("Additive genetic VC-matrix (lower triangle)")};
const Layout vcgUnderline{skip(1), underline(43, "-")};
const Layout vceCaption{newline(), skip(1), text("Residual VC-matrix (lower triangle)")};
const Layout vceUnderline{skip(1), underline(35, "-")};
const Layout vcRow{repeat(20, fixed(14, 6))};

const Layout priorCaption{newline(), skip(1), text("Prior matrix for genetic parameters (lower triangle)")};
const Layout priorUnderline{skip(1), underline(52, "-")};
const Layout priorLegend1{skip(1), text("Heritabilities:         -->  diagonal,")};
const Layout priorLegend2{skip(1), text("Genetic correlations:   -->  lower diagonal"), newline()};
const Layout priorRow{repeat(20, fixed(6, 2))};

const Layout zeroWarning1{skip(1), text("(Warning: A zero-variance was found --> all")};
const Layout zeroWarning2{skip(1), text("related trait correlations were set to zero"), newline()};
const Layout parLegend1{skip(1), text("Heritabilities:          -->  diagonal,")};
const Layout parLegend2{skip(1), text("Genetic correlations:    -->  lower diagonal")};
const Layout parLegend3{skip(1), text("Phenotypic correlations: -->  upper diagonal"), newline()};
const Layout parRow{repeat(20, fixed(8, 2))};

const Layout beforeCaption{newline(), skip(1), text("Parameter estimates before bending")};
const Layout beforeUnderline{skip(1), underline(34, "=")};

const Layout fixedCaption{newline(), newline(), skip(1), text("Results after bending with \"fixed\" bending factor")};
const Layout fixedUnderline{skip(1), underline(49, "=")};
const Layout optimizedCaption{newline(), newline(), skip(1),
                              text("Results after bending with \"optimized\" procedure")};
const Layout optimizedUnderline{skip(1), underline(48, "=")};
const Layout factorLine{skip(1), text("Used bending factor: "), fixed(6, 3)};
const Layout equalWeightsLine{skip(1), text("Used trait weights: --> all equal!")};
const Layout weightsLine{skip(1), text("Used trait weights: "), repeat(30, fixed(5, 1))};
const Layout adjgenCaption{newline(), skip(1), text("Adjusted (full) additive genetic VC-matrix (lower triangle)")};
const Layout adjgenUnderline{skip(1), underline(59, "-")};
const Layout adjphenCaption{newline(), skip(1), text("Adjusted phenotypic VC-matrix (lower triangle)")};
const Layout adjphenUnderline{skip(1), underline(46, "-")};
const Layout afterCaption{newline(), skip(1), text("Parameter estimates after bending")};
const Layout afterUnderline{skip(1), underline(33, "-")};

// The warning, the legend and the rows of a parameter matrix.
void parameterRows(Run& run, const TraitMatrix& par, bool zero, int n)
{
    if (zero) {
        run.report(zeroWarning1);
        run.report(zeroWarning2);
    }
    run.report(parLegend1);
    run.report(parLegend2);
    run.report(parLegend3);
    run.reportRows(parRow, par, n, Rows::Full);
}

void inputSection(Run& run, const ParCase& c)
{
    run.report(titleLine, {Value(c.title)});
    run.report(inputCaption);
    run.report(inputUnderline);
    // cr as the reciprocal of its reciprocal, the value the computation used.
    const double rcr = 1.0 / c.cr;
    run.report(crLine, {Value(1.0 / rcr)});
    run.report(vcgCaption);
    run.report(vcgUnderline);
    run.reportRows(vcRow, c.vcg, c.n, Rows::LowerTriangle);
    run.report(vceCaption);
    run.report(vceUnderline);
    run.reportRows(vcRow, c.vce, c.n, Rows::LowerTriangle);
}

void priorSection(Run& run, const ParCase& c)
{
    run.report(priorCaption);
    run.report(priorUnderline);
    run.report(priorLegend1);
    run.report(priorLegend2);
    run.reportRows(priorRow, c.prior, c.n, Rows::LowerTriangle);
}

void beforeSection(Run& run, const ParCase& c, const TraitMatrix& vca, const TraitMatrix& vcp)
{
    // Derived here, from the input alone, whatever the procedure.
    TraitMatrix parbefore;
    const bool zerobefore = parest(vca, vcp, c.n, parbefore);
    run.report(beforeCaption);
    run.report(beforeUnderline);
    parameterRows(run, parbefore, zerobefore, c.n);
}

void weightsSection(Run& run, const ParCase& c)
{
    if (c.weighting == 1) {
        run.report(equalWeightsLine);
        return;
    }
    ValueList values;
    for (int i = 1; i <= c.n; ++i)
        values.emplace_back(c.weights(i));
    run.report(weightsLine, values);
}

void afterSection(Run& run, const ParCase& c, const ParOutcome& out)
{
    if (isFixed(c)) {
        run.report(fixedCaption);
        run.report(fixedUnderline);
    } else {
        run.report(optimizedCaption);
        run.report(optimizedUnderline);
    }
    run.report(factorLine, {Value(out.factor)});
    if (!isFixed(c))
        weightsSection(run, c);
    run.report(adjgenCaption);
    run.report(adjgenUnderline);
    run.reportRows(vcRow, out.adjgen, c.n, Rows::LowerTriangle);
    run.report(adjphenCaption);
    run.report(adjphenUnderline);
    run.reportRows(vcRow, out.adjphen, c.n, Rows::LowerTriangle);
    run.report(afterCaption);
    run.report(afterUnderline);
    parameterRows(run, out.parafter, out.zeroafter, c.n);
}

}  // namespace

void parreport(Run& run, const ParCase& c, const TraitMatrix& vca, const TraitMatrix& vcp, const ParOutcome& out)
{
    inputSection(run, c);
    if (!isFixed(c))
        priorSection(run, c);
    beforeSection(run, c, vca, vcp);
    afterSection(run, c, out);
}

// covtune's report file, one write operation per line group. Matrix rows and
// eigenvalue lists share one layout of 80 fields of 12: with at most 30
// values the fields run out first, so a row is one line and no empty line
// follows it. Captions carry a leading blank; value lines do not.
#include "report.h"

#include <vector>

namespace {

const Layout titleLine{skip(1), chars(79), newline()};
const Layout origCaption{skip(1), text("Original VC-matrix (lower triangle):")};
const Layout origUnderline{skip(1), group(36, {text("=")})};
const Layout values{repeat(80, fixed(12, 4))};
const Layout origEigCaption{newline(), skip(1), text("Eigenvalues of original VC-matrix:")};
const Layout origEigUnderline{skip(1), group(34, {text("=")})};
const Layout refCaption{newline(), newline(), skip(1), text("Reference VC-matrix (lower triangle):")};
const Layout refUnderline{skip(1), group(37, {text("=")})};
const Layout refEigCaption{newline(), skip(1), text("Eigenvalues of reference VC-matrix:")};
const Layout refEigUnderline{skip(1), group(35, {text("=")})};
const Layout separator{newline(), skip(1), group(70, {text("*")}), newline()};
const Layout bentCaption{skip(1), text("VC-matrix after bending with factor "), fixed(5, 3), text(" (lower triangle):")};
const Layout bentUnderline{skip(1), group(59, {text("=")})};
const Layout bentEigCaption{newline(), skip(1), text("Eigenvalues of VC-matrix after bending:")};
const Layout bentEigUnderline{skip(1), group(39, {text("=")})};
const Layout hint1{newline(), skip(1), text("Hint: The required limit of the lowest eigenvalue was failed because")};
const Layout hint2{skip(1), text("either the chosen value was above its theoretical possible limit")};
const Layout hint3{skip(1), text("(mean of eigenvalues of the original VC-matrix) or of lacking properties")};
const Layout hint4{skip(1), text("of the used reference matrix!")};

void eigenvalues(Run& run, const TraitVector& v, int n)
{
    std::vector<Value> list;
    for (int i = 1; i <= n; ++i)
        list.emplace_back(v(i));
    run.report(values, list);
}

}  // namespace

void covreport(Run& run, const BendCase& c, const BendOutcome& outcome)
{
    run.report(titleLine, {Value(c.title)});
    run.report(origCaption);
    run.report(origUnderline);
    run.reportRows(values, c.orig, c.n, Rows::LowerTriangle);
    run.report(origEigCaption);
    run.report(origEigUnderline);
    eigenvalues(run, outcome.origeig, c.n);

    run.report(refCaption);
    run.report(refUnderline);
    run.reportRows(values, c.ref, c.n, Rows::LowerTriangle);
    run.report(refEigCaption);
    run.report(refEigUnderline);
    eigenvalues(run, outcome.refeig, c.n);

    run.report(separator);
    run.report(bentCaption, {outcome.factor});
    run.report(bentUnderline);
    run.reportRows(values, outcome.bent, c.n, Rows::LowerTriangle);
    run.report(bentEigCaption);
    run.report(bentEigUnderline);
    eigenvalues(run, outcome.benteig, c.n);

    if (outcome.missed) {
        run.report(hint1);
        run.report(hint2);
        run.report(hint3);
        run.report(hint4);
    }
}

// partune: bends an additive genetic VC-matrix towards the scaled residual
// matrix, with a typed factor or the factor of the most accurate selection
// index, and reports the genetic parameters before and after.
#include "bending.h"
#include "dialog.h"
#include "report.h"
#include "textio/run.h"

int main()
{
    startRun("partune");
    static ParCase c;
    pardialog(c);
    readpar(c);
    if (c.procedure == OptimizedProcedure)
        askweights(c);
    static ParWork work;
    static ParOutcome outcome;
    parbend(c, work, outcome);
    parreport(c, work.vca, work.vcp, outcome);
    endRun(ExitRegular);
}

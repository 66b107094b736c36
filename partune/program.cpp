// partune's run from the first question to the end. The records live for
// the whole run; they are made afresh for every run so that a harness can
// run the program more than once in one process.
#include "program.h"

#include "bending.h"
#include "dialog.h"
#include "report.h"
#include "textio/run.h"

void runPartune()
{
    static ParCase c;
    static ParWork work;
    static ParOutcome outcome;
    c = ParCase{};
    work = ParWork{};
    outcome = ParOutcome{};
    pardialog(c);
    readpar(c);
    if (c.procedure == OptimizedProcedure)
        askweights(c);
    parbend(c, work, outcome);
    parreport(c, work.vca, work.vcp, outcome);
    endRun(ExitRegular);
}

// covtune's run from the first question to the end. The records live for
// the whole run; they are made afresh for every run so that a harness can
// run the program more than once in one process.
#include "program.h"

#include "dialog.h"
#include "report.h"
#include "search.h"
#include "textio/run.h"

void runCovtune()
{
    static BendCase c;
    static BendWork work;
    static BendOutcome outcome;
    c = BendCase{};
    work = BendWork{};
    outcome = BendOutcome{};
    covdialog(c);
    readcase(c);
    bendsearch(c, work, outcome);
    covreport(c, outcome);
    endRun(ExitRegular);
}

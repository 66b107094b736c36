// covtune: bends a VC-matrix towards a scaled reference matrix until its
// smallest eigenvalue reaches a required value, and reports the matrices and
// their eigenvalues before and after.
#include "dialog.h"
#include "report.h"
#include "search.h"
#include "textio/run.h"

int main()
{
    startRun("covtune");
    static BendCase c;
    covdialog(c);
    readcase(c);
    static BendWork work;
    static BendOutcome outcome;
    bendsearch(c, work, outcome);
    covreport(c, outcome);
    endRun(ExitRegular);
}

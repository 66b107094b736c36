// covtune: bends a VC-matrix towards a scaled reference matrix until its
// smallest eigenvalue reaches a required value.
#include "textio/run.h"

int main()
{
    startRun("covtune");
    endRun(ExitRegular);
}

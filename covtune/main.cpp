// covtune: bends a VC-matrix towards a scaled reference matrix until its
// smallest eigenvalue reaches a required value, and reports the matrices and
// their eigenvalues before and after.
#include "program.h"

int main()
{
    Run run("covtune");
    runCovtune(run);
}

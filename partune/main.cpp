// partune: bends an additive genetic VC-matrix towards the scaled residual
// matrix, with a typed factor or the factor of the most accurate selection
// index, and reports the genetic parameters before and after.
#include "program.h"

int main()
{
    Run run("partune");
    runPartune(run);
}

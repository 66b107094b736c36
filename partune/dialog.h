// partune's console dialog and the reading of its input file.
#pragma once

#include "par_case.h"

void pardialog(ParCase& c);
void readpar(ParCase& c);
void askweights(ParCase& c);

// covtune's console dialog and the reading of its input file.
#pragma once

#include "bend_case.h"

// Asks both file names, opens both files, then asks the required value.
void covdialog(BendCase& c);
// Title, number of traits and the two lower triangles, mirrored to full matrices.
void readcase(BendCase& c);

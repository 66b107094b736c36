// invertOrStop: minv, and the end of the run when it reports a singular
// matrix. The leading blank of the message line is the console's control
// position, so the message shows in full on a fresh line.
#include "matrix/invert_or_stop.h"

#include "matrix/matrix.h"
#include "textio/layout.h"
#include "textio/run.h"

void invertOrStop(TraitMatrix& a, int n, std::string_view message)
{
    if (minv(a, n) == MinvOk)
        return;
    show({skip(1), text(message)});
    endRun(ExitNotComputable);
}

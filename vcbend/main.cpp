// vcbend: one symmetric matrix in, the same matrix made positive definite
// out, from the command line alone. The methods plug in through
// method_table.h; the options are in options.cpp.
#include <cstdlib>  // defines __GLIBC__ where the C library is glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/platform.h"
#include "vcbend/program.h"

int main(int argc, char** argv)
{
#if defined(__GLIBC__)
    // Every block of a megabyte or more in a mapping of its own, given back
    // to the system when it is freed. glibc's own threshold rises to the
    // size of the largest block freed, up to 32 MB: a matrix of order 2000
    // (32 MB) then comes from the heap, and the copies a run frees stay
    // resident beside the ones it makes next, the output text among them.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    const platform::ClosedStreams closed = platform::prepareProcess();
    return vcbend::runProgram(argc, argv, closed);
}

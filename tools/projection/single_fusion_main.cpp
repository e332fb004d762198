// single_fusion <project folder> <node id> <h sweeps> <dynamic depth frames> <5> <width> <height>
#include "projection_run.h"

#include <cstdio>

int main(int argc, char **argv)
{
    ProjectionArgs a;
    int nReserved = 0;
    // The pointers take argv[2] to argv[7] in order; the argument after the depth frames goes into
    // nReserved only to check that it is an integer, and its value is not used.
    int *vInts[] = {&a.nNode, &a.nHSweep, &a.nDynamicDepth, &nReserved, &a.nWidth, &a.nHeight};
    bool bOk = argc == 8;
    for (int i = 0; bOk && i < 6; ++i)
        bOk = ParseIntArg(argv[2 + i], *vInts[i]);
    if (!bOk) {
        printf("usage: single_fusion <project folder> <node> <h sweeps> <depth frames> 5 <width> <height>\n"
               "RESULT(FAILED:bad arguments)\n");
        return 2;
    }
    a.strProject = argv[1];
    return RunSingleFusion(a);
}

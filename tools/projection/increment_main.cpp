// vesk_increment <0> <project folder> <scene id> <node id> <pnode id> <node type>
//                <h sweeps> <dynamic depth frames> <width> <height>
#include "projection_run.h"

#include <cstdio>

int main(int argc, char **argv)
{
    ProjectionArgs a;
    int nMode = 0;
    int *vInts[] = {&a.nScene, &a.nNode, &a.nParent, &a.nType, &a.nHSweep, &a.nDynamicDepth, &a.nWidth, &a.nHeight};
    bool bOk = argc == 11 && ParseIntArg(argv[1], nMode);
    for (int i = 0; bOk && i < 8; ++i)
        bOk = ParseIntArg(argv[3 + i], *vInts[i]);
    if (!bOk) {
        printf("usage: vesk_increment 0 <project folder> <scene> <node> <pnode> <type> <h sweeps> <depth frames> "
               "<width> <height>\nRESULT(FAILED:bad arguments)\n");
        return 2;
    }
    a.strProject = argv[2];
    return RunIncrement(a);
}

#include "app/debug_trace.h"

int main()
{
    DebugTraceFn(__func__, " into");
    return 0;
}

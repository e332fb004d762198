#include "project/project_lock.h"

std::recursive_mutex &ProjectLock()
{
    // Created on first use and never destroyed, so threads still running at
    // exit can use it.
    static std::recursive_mutex *s_pLock = new std::recursive_mutex;
    return *s_pLock;
}

// setenv and getenv race when threads call them at once; our own readers and
// writers of the process environment take this lock.
#pragma once

#include <mutex>

std::mutex &EnvironmentMutex();

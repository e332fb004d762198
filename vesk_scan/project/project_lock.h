// The project lock: one process-wide lock that guards the open project's
// header, records, flags, selection and activity. Every thread takes it for a
// single access; it is recursive so that a caller holding it may call the
// project's operations, which take it themselves.
#pragma once

#include <mutex>

std::recursive_mutex &ProjectLock();

using CProjectLockGuard = std::lock_guard<std::recursive_mutex>;

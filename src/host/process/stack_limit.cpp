#include "host/process/stack_limit.h"

#include <sys/resource.h>

size_t reserve_stack(size_t bytes) {
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0) return 0;  // nothing known: the run goes on
    const auto wanted = static_cast<rlim_t>(bytes);
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return 0;
    // The kernel grows the main thread's stack up to the soft limit at the
    // time of each fault, so a limit raised now holds for the whole run.
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= wanted) {
        rlimit raised{wanted, limit.rlim_max};
        if (setrlimit(RLIMIT_STACK, &raised) == 0) return 0;
    }
    return static_cast<size_t>(limit.rlim_cur);
}

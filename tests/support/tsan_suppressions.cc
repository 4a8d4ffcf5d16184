// The one report ThreadSanitizer gives that is no race, built into the test
// program so that no run needs TSAN_OPTIONS.
#include "support/sanitizers.h"

#if defined(QUILLET_UNDER_TSAN)
// glibc guards its copy of TZ with a lock of its own that ThreadSanitizer
// cannot see. libzip's mktime (on every package open) and our local-time
// conversion both run tzset, so the free and strdup of that copy by two
// threads look like a race although the lock orders them.
extern "C" const char* __tsan_default_suppressions() { return "race:tzset_internal\n"; }
#endif

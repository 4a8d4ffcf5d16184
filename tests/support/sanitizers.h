// Which sanitizer runtime the test program runs under: both change what a
// process keeps resident, so memory bounds are not checked under them. The
// test files of the AddressSanitizer build are compiled without the
// instrumentation (the code they check has it), so that build defines
// QUILLET_UNDER_ASAN for them.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QUILLET_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLET_UNDER_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define QUILLET_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUILLET_UNDER_TSAN 1
#endif
#endif

#if defined(QUILLET_UNDER_ASAN)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

#if defined(QUILLET_UNDER_TSAN)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif

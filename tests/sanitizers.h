#pragma once

// GAIKAKU_UNDER_ASAN is 1 where this build runs under AddressSanitizer, whose
// own tables take memory on top of the program's. GCC says so with
// __SANITIZE_ADDRESS__, clang (before 16) only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define GAIKAKU_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GAIKAKU_UNDER_ASAN 1
#endif
#endif

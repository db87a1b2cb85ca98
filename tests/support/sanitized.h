#pragma once
// SBF_SANITIZED is 1 in a build under AddressSanitizer or ThreadSanitizer,
// which reserve address space at start: an RLIMIT_AS cap cannot be set there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SBF_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SBF_SANITIZED 1
#endif
#endif

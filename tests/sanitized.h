// ZEMRAK_TEST_SANITIZED is defined when the tests run under AddressSanitizer
// or ThreadSanitizer, which reserve far more address space than a test's
// limit on it leaves.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZEMRAK_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZEMRAK_TEST_SANITIZED 1
#endif
#endif

// KRE_VECTOR_CLONES: a function built for AVX2 and for the x86-64 baseline,
// the better one chosen when the program loads. Not under ThreadSanitizer:
// its runtime is not up yet when the loader makes that choice, and the
// program would stop before it starts.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define KRE_NO_VECTOR_CLONES 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KRE_NO_VECTOR_CLONES 1
#endif
#endif

#if defined(__x86_64__) && !defined(KRE_NO_VECTOR_CLONES)
#define KRE_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KRE_VECTOR_CLONES
#endif

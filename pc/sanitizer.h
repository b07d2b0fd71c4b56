// AddressSanitizer's view of memory the machine hands out itself: in a sanitizer build,
// bytes that no program owns are poisoned, so a program's overrun into them is reported
// like one on the heap. Elsewhere these do nothing.
#pragma once
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define PC_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PC_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef PC_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace pc {

#ifdef PC_ADDRESS_SANITIZER
constexpr bool kAddressSanitizer = true;
inline void poison(const void* p, size_t n) { ASAN_POISON_MEMORY_REGION(p, n); }
inline void unpoison(const void* p, size_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
#else
constexpr bool kAddressSanitizer = false;
inline void poison(const void*, size_t) {}
inline void unpoison(const void*, size_t) {}
#endif

}  // namespace pc

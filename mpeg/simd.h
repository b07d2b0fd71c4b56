// Whether TORVO's SSE2 paths are built: on x86-64 (where SSE2 is always there) unless
// TORVO_PORTABLE asks for the plain C++ paths, which every other machine uses.
#pragma once
#if defined(__SSE2__) && !defined(TORVO_PORTABLE)
#define TORVO_SSE2 1
#include <emmintrin.h>
#else
#define TORVO_SSE2 0
#endif

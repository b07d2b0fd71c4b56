// The prediction routines' SSE2 bodies (x86-64), for predict.cpp, which defines target:
// N x N samples (8, or 16 for a macroblock's luma), one row of N at a time.
#pragma once
#include <emmintrin.h>

namespace torvo {
namespace {

template <int N>
inline __m128i load(const uint8_t* s) {
    if constexpr (N == 8) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
    else return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
}

// The rows of N samples that one source gives, interpolated as its half flags say, in
// turn. With V each row is averaged with the one below, which is carried to the next row
// rather than read again. pavgb is (a + b + 1) >> 1; with H and V the four-sample average
// (a + b + c + d + 2) >> 2, kept in 8 bits, is the average of the two rows' horizontal
// averages less one where that rounded up once too often: where either row's pair
// differed in the lowest bit and the two averages did too (exact for all samples).
template <int N, int H, int V>
struct source_rows {
    const uint8_t* s;
    int stride;
    __m128i above = _mm_setzero_si128(), above_odd = _mm_setzero_si128();

    source_rows(const uint8_t* s, int stride) : s(s), stride(stride) {
        if constexpr (V) above = across(s, above_odd);
    }
    // A row, or with H the average of each sample and the next, with odd the bits in which
    // they differ.
    static __m128i across(const uint8_t* p, __m128i& odd) {
        if constexpr (!H) return load<N>(p);
        const __m128i a = load<N>(p), b = load<N>(p + 1);
        odd = _mm_xor_si128(a, b);
        return _mm_avg_epu8(a, b);
    }
    __m128i next() {
        __m128i odd = _mm_setzero_si128();
        if constexpr (!V) {
            const __m128i row = across(s, odd);
            s += stride;
            return row;
        }
        s += stride;
        const __m128i below = across(s, odd);
        __m128i row = _mm_avg_epu8(above, below);
        if constexpr (H) {
            const __m128i twice = _mm_and_si128(_mm_or_si128(above_odd, odd), _mm_xor_si128(above, below));
            row = _mm_sub_epi8(row, _mm_and_si128(twice, _mm_set1_epi8(1)));
        }
        above = below, above_odd = odd;
        return row;
    }
};

// block[k] += p[k] - 128 for the eight 16-bit values of one block row.
inline void add_row(int16_t* block, __m128i p8) {
    __m128i p = _mm_sub_epi16(_mm_unpacklo_epi8(p8, _mm_setzero_si128()), _mm_set1_epi16(128));
    __m128i* b = reinterpret_cast<__m128i*>(block);
    _mm_storeu_si128(b, _mm_add_epi16(_mm_loadu_si128(b), p));
}

template <int N, bool Store>
inline void put_row(target& t, int r, __m128i p) {
    uint8_t* dst = t.dst() + r * t.dst_stride;
    if constexpr (!Store) add_row(t.block() + 8 * r, p);
    else if constexpr (N == 8) _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), p);
    else _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), p);
}

template <int N, int H, int V, bool Store>
void predict_one(target t, const uint8_t* __restrict s, int stride) {
    source_rows<N, H, V> rows(s, stride);
    for (int r = 0; r < N; ++r) put_row<N, Store>(t, r, rows.next());
}

template <int N, int H1, int V1, int H2, int V2, bool Store>
void predict_two(target t, const uint8_t* __restrict s1, int stride1, const uint8_t* __restrict s2,
                 int stride2) {
    source_rows<N, H1, V1> first(s1, stride1);
    source_rows<N, H2, V2> second(s2, stride2);
    for (int r = 0; r < N; ++r) put_row<N, Store>(t, r, _mm_avg_epu8(first.next(), second.next()));
}

}  // namespace
}  // namespace torvo

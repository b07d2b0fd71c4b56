// Inverse DCT: basis images for blocks of up to two coefficients, otherwise a separable
// 16-bit fixed-point transform that keeps the high half of each product.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "mpeg/decode/decode.h"
#include "mpeg/decode/reconstruct.h"
#include "mpeg/simd.h"

namespace torvo {

namespace {

struct IdctTables {
    int16_t clip[1024];
    int16_t basis[64][64];
};

IdctTables make_idct_tables() {
    IdctTables t;
    for (int i = -512; i < 512; ++i) t.clip[i + 512] = int16_t(std::clamp(i, -256, 255));
    const double pi = std::acos(-1.0);
    for (int u = 0; u < 8; ++u) {
        for (int v = 0; v < 8; ++v) {
            double scale = (u ? 1.0 : std::sqrt(0.5)) * (v ? 1.0 : std::sqrt(0.5)) * 16384.0;
            double column[8];
            for (int i = 0; i < 8; ++i) column[i] = std::cos((i + 0.5) * v * pi / 8);
            for (int j = 0; j < 8; ++j) {
                double row = std::cos((j + 0.5) * u * pi / 8) * scale;
                for (int i = 0; i < 8; ++i)
                    t.basis[8 * u + v][8 * j + i] = int16_t(std::floor(row * column[i] + 0.5));
            }
        }
    }
    return t;
}

}  // namespace

// The tables are the same for every run; a process that decodes many streams works them out
// once.
void init_idct(Context& c) {
    static const IdctTables tables = make_idct_tables();
    DecoderState& d = c.decoder;
    std::memcpy(d.idct_clip_table, tables.clip, sizeof tables.clip);
    std::memcpy(d.basis_images, tables.basis, sizeof tables.basis);
}

void sparse_idct(const DecoderState& d, int16_t* block) {
    const coef_list& l = d.coefs;
    if (l.ncoeff == 0) {
        std::memset(block, 0, 64 * sizeof(int16_t));
        return;
    }
    if (l.ncoeff == 1 && l.coef_pos[0] == 0) {
        int16_t dc = int16_t(int16_t(l.coef_val[0] + 4) >> 3);
        for (int n = 0; n < 64; ++n) block[n] = dc;
        return;
    }
    const int32_t v1 = l.coef_val[0];
    const int16_t* b1 = d.basis_images[l.coef_pos[0]];
#if TORVO_SSE2
    {
        // Each contribution (v * basis + 32768) >> 16 from the 32-bit products; |v| <= 32768
        // keeps each within +-7880 and a sum of two within 16 bits, so no lane wraps, and
        // the table's clip (a sum within -512..511 to -256..255) is a min and a max.
        const __m128i vv1 = _mm_set1_epi16(int16_t(v1));
        const __m128i vv2 = _mm_set1_epi16(l.ncoeff == 1 ? int16_t(0) : l.coef_val[1]);
        const int16_t* b2 = l.ncoeff == 1 ? b1 : d.basis_images[l.coef_pos[1]];
        const __m128i round = _mm_set1_epi32(32768), lo = _mm_set1_epi16(-256), hi = _mm_set1_epi16(255);
        auto contribution = [&](const int16_t* b, __m128i v) {
            __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(b));
            __m128i pl = _mm_mullo_epi16(x, v), ph = _mm_mulhi_epi16(x, v);
            __m128i a = _mm_srai_epi32(_mm_add_epi32(_mm_unpacklo_epi16(pl, ph), round), 16);
            __m128i c = _mm_srai_epi32(_mm_add_epi32(_mm_unpackhi_epi16(pl, ph), round), 16);
            return _mm_packs_epi32(a, c);
        };
        for (int n = 0; n < 64; n += 8) {
            __m128i t = _mm_add_epi16(contribution(b1 + n, vv1), contribution(b2 + n, vv2));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(block + n), _mm_min_epi16(_mm_max_epi16(t, lo), hi));
        }
        return;
    }
#endif
    // Sums outside the clip table clamp the way the table does inside it.
    const int16_t* clip = d.idct_clip_table + 512;
    if (l.ncoeff == 1) {
        for (int n = 0; n < 64; ++n) {
            int t = int16_t((v1 * b1[n] + 32768) >> 16);
            block[n] = clip[std::clamp(t, -512, 511)];
        }
        return;
    }
    const int32_t v2 = l.coef_val[1];
    const int16_t* b2 = d.basis_images[l.coef_pos[1]];
    for (int n = 0; n < 64; ++n) {
        int t = int16_t(((v1 * b1[n] + 32768) >> 16) + ((v2 * b2[n] + 32768) >> 16));
        block[n] = clip[std::clamp(t, -512, 511)];
    }
}

namespace {

constexpr int K0 = 8867, K1 = 12539, K2 = -30274, K3 = 4520, K4 = 18205, K5 = -27246,
              K6 = 19266, K7 = -6393, K8 = -32138, K9 = 23170;

// Eight lanes of 16-bit values: the column pass transforms eight columns at once. The
// transform's sums wrap to 16 bits, so it runs on unsigned lanes (where wrapping is
// defined); products and the final shift take the same bits as signed lanes.
typedef int16_t lanes __attribute__((vector_size(16)));
typedef uint16_t ulanes __attribute__((vector_size(16)));
typedef int32_t wide __attribute__((vector_size(32)));

// Upper half of the 32-bit product of a 16-bit value (each lane) and a constant.
[[maybe_unused]] inline int hi(int a, int k) { return (int32_t(int16_t(a)) * k) >> 16; }
#if TORVO_SSE2
// pmulhw is exactly this: the upper 16 bits of each signed 16x16-bit product.
inline ulanes hi(ulanes a, int k) { return ulanes(_mm_mulhi_epi16(__m128i(a), _mm_set1_epi16(int16_t(k)))); }

// Rows become columns: lane r of x[k] takes lane k of x[r].
inline void transpose(ulanes* x) {
    __m128i a0 = _mm_unpacklo_epi16(__m128i(x[0]), __m128i(x[1])), a1 = _mm_unpackhi_epi16(__m128i(x[0]), __m128i(x[1]));
    __m128i a2 = _mm_unpacklo_epi16(__m128i(x[2]), __m128i(x[3])), a3 = _mm_unpackhi_epi16(__m128i(x[2]), __m128i(x[3]));
    __m128i a4 = _mm_unpacklo_epi16(__m128i(x[4]), __m128i(x[5])), a5 = _mm_unpackhi_epi16(__m128i(x[4]), __m128i(x[5]));
    __m128i a6 = _mm_unpacklo_epi16(__m128i(x[6]), __m128i(x[7])), a7 = _mm_unpackhi_epi16(__m128i(x[6]), __m128i(x[7]));
    __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    x[0] = ulanes(_mm_unpacklo_epi64(b0, b4)), x[1] = ulanes(_mm_unpackhi_epi64(b0, b4));
    x[2] = ulanes(_mm_unpacklo_epi64(b1, b5)), x[3] = ulanes(_mm_unpackhi_epi64(b1, b5));
    x[4] = ulanes(_mm_unpacklo_epi64(b2, b6)), x[5] = ulanes(_mm_unpackhi_epi64(b2, b6));
    x[6] = ulanes(_mm_unpacklo_epi64(b3, b7)), x[7] = ulanes(_mm_unpackhi_epi64(b3, b7));
}
#else
inline ulanes hi(ulanes a, int k) {
    return ulanes(__builtin_convertvector((__builtin_convertvector(lanes(a), wide) * k) >> 16, lanes));
}
#endif

// The eight-point transform of x[0..7], in place. Sums and shifts wrap to 16 bits: in
// lanes by themselves; for int16_t values where hi() takes its operand and at each store.
template <typename T>
inline void idct8(T* x) {
    const T x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3], x4 = x[4], x5 = x[5], x6 = x[6], x7 = x[7];
    T p = hi((x2 << 2) + (x6 << 2), K0);
    T t2 = hi(x2 << 2, K1) + p;
    T t3 = hi(x6 << 2, K2) + p;
    T s0 = x0 + x4, s1 = x0 - x4;
    T a0 = s0 + t2, a3 = s0 - t2, a1 = s1 + t3, a2 = s1 - t3;
    T q = hi((x1 << 2) + (x7 << 2), K3);
    T o1 = hi(x1 << 2, K4) + q;
    T o7 = hi(x7 << 2, K5) + q;
    T r = hi((x5 << 2) + (x3 << 2), K6);
    T o5 = hi(x5 << 2, K7) + r;
    T o3 = hi(x3 << 2, K8) + r;
    T b0 = o1 + o5, d1 = o1 - o5, b3 = o7 + o3, d2 = o7 - o3;
    T m1 = hi((d1 + d2) << 1, K9);
    T m2 = hi((d1 - d2) << 1, K9);
    x[0] = a0 + b0, x[1] = a1 + m1, x[2] = a2 + m2, x[3] = a3 + b3;
    x[4] = a3 - b3, x[5] = a2 - m2, x[6] = a1 - m1, x[7] = a0 - b0;
}

}  // namespace

// Row passes, then the column passes eight columns at a time with the final (y + 3) >> 3.
void fast_idct(int16_t* block) {
    ulanes x[8];
#if TORVO_SSE2
    // The row passes eight rows at once on the transposed block.
    std::memcpy(x, block, sizeof x);
    transpose(x);
    idct8(x);
    transpose(x);
#else
    for (int row = 0; row < 8; ++row) idct8(block + 8 * row);
    std::memcpy(x, block, sizeof x);
#endif
    idct8(x);
    for (auto& v : x) v = ulanes(lanes(v + 3) >> 3);
    std::memcpy(block, x, sizeof x);
}

void idct_block(DecoderState& d, int16_t* block) {
    const coef_list& l = d.coefs;
    if (l.ncoeff <= 2) {
        sparse_idct(d, block);
        return;
    }
    std::memset(block, 0, 64 * sizeof(int16_t));
    for (int k = 0; k < l.ncoeff; ++k) block[l.coef_pos[k]] = l.coef_val[k];
    fast_idct(block);
}

void idct_placed_block(DecoderState& d, int16_t* block) {
    if (d.coefs.ncoeff <= 2) sparse_idct(d, block);
    else fast_idct(block);
}

}  // namespace torvo

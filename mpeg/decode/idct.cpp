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

namespace {

// Eight lanes of 16-bit values: the column pass transforms eight columns at once. The
// transform's sums wrap to 16 bits, so it runs on unsigned lanes (where wrapping is
// defined); products and the final shift take the same bits as signed lanes.
typedef int16_t lanes __attribute__((vector_size(16)));
typedef uint16_t ulanes __attribute__((vector_size(16)));
typedef int32_t wide __attribute__((vector_size(32)));

// The eight-point transform of x[0..7], in place (below).
template <typename T>
inline void idct8(T* x);

}  // namespace

}  // namespace torvo

#if TORVO_SSE2
#include "mpeg/decode/block_store_sse2.h"
#include "mpeg/decode/idct_sse2.h"
#else
#include "mpeg/decode/block_store_portable.h"
#include "mpeg/decode/idct_portable.h"
#endif

namespace torvo {

namespace {

constexpr int K0 = 8867, K1 = 12539, K2 = -30274, K3 = 4520, K4 = 18205, K5 = -27246,
              K6 = 19266, K7 = -6393, K8 = -32138, K9 = 23170;

// Sums and shifts wrap to 16 bits: in lanes by themselves; for int16_t values where hi()
// takes its operand and at each store.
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

namespace {

// The transform of at most two coefficients (n of them at pos, values v1 and v2) other
// than a lone DC; none (v1 0) gives zeros.
inline block_rows sparse_rows(const DecoderState& d, int n, const int16_t* pos, int16_t v1, int16_t v2) {
    if (n == 2) return basis_rows<true>(d, pos[0], v1, pos[1], v2);
    return basis_rows<false>(d, pos[0], v1, 0, 0);
}

// Row passes, then the column passes eight columns at a time with the final (y + 3) >> 3:
// the 3 is added to row 0, which every output of the column transform adds once.
template <bool Transposed>
inline block_rows fast_rows(int16_t* block) {
    ulanes x[8];
    row_passes<Transposed>(block, x);
    x[0] += 3;
    idct8(x);
    block_rows y;
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) y.r[k] = row_lanes(lanes(x[k]) >> 3);
    return y;
}

}  // namespace

void sparse_idct(const DecoderState& d, int16_t* block) {
    const coef_list& l = d.coefs;
    if (l.ncoeff == 0) {
        std::memset(block, 0, 64 * sizeof(int16_t));
        return;
    }
    if (l.ncoeff == 1 && l.coef_pos[0] == 0) {
        int16_t dc = int16_t(int16_t(l.coef_val[0] + 4) >> 3);
#pragma GCC unroll 64
        for (int k = 0; k < 64; ++k) block[k] = dc;
        return;
    }
    const block_rows x = sparse_rows(d, l.ncoeff, l.coef_pos, l.coef_val[0], l.coef_val[1]);
    std::memcpy(block, &x, sizeof x);
}

void fast_idct(int16_t* block) {
    const block_rows x = fast_rows<false>(block);
    std::memcpy(block, &x, sizeof x);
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

namespace {

// A block's 64 coefficients set to zero (the block is 16-byte aligned): eight vector
// stores written out, where a memset of this size, or a loop the compiler takes for
// one, is a rep stos that is slow to start.
inline void clear_block(int16_t* block) {
#if TORVO_SSE2
    __m128i* p = reinterpret_cast<__m128i*>(block);
    const __m128i zero = _mm_setzero_si128();
    _mm_store_si128(p, zero), _mm_store_si128(p + 1, zero), _mm_store_si128(p + 2, zero);
    _mm_store_si128(p + 3, zero), _mm_store_si128(p + 4, zero), _mm_store_si128(p + 5, zero);
    _mm_store_si128(p + 6, zero), _mm_store_si128(p + 7, zero);
#else
    std::memset(block, 0, 64 * sizeof(int16_t));
#endif
}

// All 64 pixels v + 128, clamped: store_rows of a block of v.
inline void store_constant(int v, uint8_t* dst, int stride) {
    const uint64_t pixels = uint64_t(std::clamp(v + 128, 0, 255)) * 0x0101010101010101u;
#pragma GCC unroll 8
    for (int r = 0; r < 8; ++r, dst += stride) std::memcpy(dst, &pixels, sizeof pixels);
}

}  // namespace

void reconstruct_block(DecoderState& d, int b, uint8_t* dst, bool intra) {
    int16_t* block = d.mb[b].values;
    const coef_list& l = d.mb[b].coefs;
    const int stride = d.coded_width >> (b >> 2);  // half for the chroma blocks 4 and 5
    // A lone DC coefficient transforms to one value, which needs no block: what
    // sparse_idct gives for it, stored or added at once. Only the values written are
    // cleared after a sparse transform (for none, a stale position's zero).
    if (l.ncoeff <= 1 && l.coef_pos[0] == 0) {
        const int dc = int16_t(int16_t(block[0] + 4) >> 3);
        block[0] = 0;
        if (intra) store_constant(dc, dst, stride);
        else add_constant(dc, dst, stride);
        return;
    }
    block_rows x;
    if (l.ncoeff > 2) {
        x = fast_rows<true>(block);
        clear_block(block);
    } else {
        const int p1 = l.coef_pos[0], p2 = l.coef_pos[1];
        const int16_t natural[2] = {int16_t(transposed(p1)), int16_t(transposed(p2))};
        x = sparse_rows(d, l.ncoeff, natural, block[p1], block[p2]);
        block[p1] = block[p2] = 0;
    }
    if (intra) store_rows(x, dst, stride);
    else add_rows(x, dst, stride);
}

}  // namespace torvo

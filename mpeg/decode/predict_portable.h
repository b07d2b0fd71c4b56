// The prediction routines' plain C++ bodies, for predict.cpp, which defines target:
// N x N samples (8, or 16 for a macroblock's luma).
#pragma once

namespace torvo {
namespace {

// One source sample, interpolated at half-pel positions as its flags say.
template <int H, int V>
inline int sample(const uint8_t* s, int stride, int k) {
    if constexpr (H && V) return (s[k] + s[k + 1] + s[k + stride] + s[k + stride + 1] + 2) >> 2;
    else if constexpr (H) return (s[k] + s[k + 1] + 1) >> 1;
    else if constexpr (V) return (s[k] + s[k + stride] + 1) >> 1;
    else return s[k];
}

template <bool Store>
inline void put_sample(target& t, int r, int k, int p) {
    if constexpr (Store) t.dst()[r * t.dst_stride + k] = uint8_t(p);
    else t.block()[8 * r + k] = int16_t(t.block()[8 * r + k] + p - 128);
}

template <int N, int H, int V, bool Store>
void predict_one(target t, const uint8_t* __restrict s, int stride) {
    for (int r = 0; r < N; ++r, s += stride)
        for (int k = 0; k < N; ++k) put_sample<Store>(t, r, k, sample<H, V>(s, stride, k));
}

template <int N, int H1, int V1, int H2, int V2, bool Store>
void predict_two(target t, const uint8_t* __restrict s1, int stride1, const uint8_t* __restrict s2,
                 int stride2) {
    for (int r = 0; r < N; ++r, s1 += stride1, s2 += stride2)
        for (int k = 0; k < N; ++k)
            put_sample<Store>(t, r, k, (sample<H1, V1>(s1, stride1, k) + sample<H2, V2>(s2, stride2, k) + 1) >> 1);
}

}  // namespace
}  // namespace torvo

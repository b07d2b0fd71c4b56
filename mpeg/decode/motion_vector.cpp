// Motion vector reconstruction from the predictor, the motion code and its residual.
#include "mpeg/decode/reconstruct.h"

namespace torvo {

int16_t recon_motion_vector(int16_t& pred, int r_size, int motion_code, int motion_r, int full) {
    const int lim = 16 << r_size;
    int v = pred;
    if (motion_code > 0) {
        v += ((motion_code - 1) << r_size) + motion_r + 1;
        if (v >= lim) v -= 2 * lim;
    } else if (motion_code < 0) {
        v -= ((-motion_code - 1) << r_size) + motion_r + 1;
        if (v < -lim) v += 2 * lim;
    }
    pred = int16_t(v);
    return int16_t(pred << full);
}

}  // namespace torvo

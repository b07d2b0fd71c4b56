// The picture decoder's inner operations, shared by its files and its tests.
#pragma once
#include <cstdint>
#include <cstring>
#include "mpeg/context.h"
#include "mpeg/decode/vlc_tables.h"
#include "mpeg/stream/bitreader.h"

namespace torvo {

inline StreamParams& params(Context& c) { return c.stream.stream_params; }

// The position of row r, column k (8r + k) in a transposed block, and back.
constexpr int transposed(int pos) { return (pos & 7) << 3 | pos >> 3; }

// A block's eight rows of eight values, one row a vector: an inverse transform's result
// on its way to pixels.
typedef int16_t row_lanes __attribute__((vector_size(16)));
struct block_rows {
    row_lanes r[8];
};
inline block_rows rows_of(const int16_t* block) {
    block_rows x;
    std::memcpy(&x, block, sizeof x);
    return x;
}

// Variable-length code decoders (each reports an invalid code and sets decode_error).
int16_t get_mba_inc(Context& c);
int16_t get_mb_type_i(Context& c);
int16_t get_mb_type_p(Context& c);
int16_t get_mb_type_b(Context& c);
int16_t get_mb_type_d(Context& c);
int16_t get_motion_code(Context& c);
int16_t get_cbp(Context& c);
int16_t get_dc_diff_lum(Context& c);
int16_t get_dc_diff_chrom(Context& c);
// getAC (in line below) for the codes its table leaves out: escape and every code of
// more than eight bits, and the invalid ones.
void getAC_long(Context& c, int16_t& run, int16_t& level, int first);

// Coefficients of one block into c.decoder.coefs, and their inverse quantisation.
void decode_block(Context& c, int comp, int intra);
void dequant_intra(Context& c);
void dequant_non_intra(Context& c);
// decode_block and then dequant_intra (intra) or dequant_non_intra in one pass into list,
// the values put at their positions in block (which must be all zeros) and not into the
// list's values; positions transposed, in the list as in the block.
void decode_dequantised_block(Context& c, int comp, int intra, int16_t* block, coef_list& list);

// Inverse DCT of the current coefficient list into a block.
void idct_block(DecoderState& d, int16_t* block);
void sparse_idct(const DecoderState& d, int16_t* block);
void fast_idct(int16_t* block);
// Block b of the macroblock (mb[b] as decode_dequantised_block left it) inverse
// transformed and stored to dst (intra, as put_block) or added to the prediction stored
// there (as add_residual); its values are left all zeros.
void reconstruct_block(DecoderState& d, int b, uint8_t* dst, bool intra);

// Motion-compensated prediction added into a block (prediction - 128 per sample) for
// component comp (0 Y, 1 Cb, 2 Cr) at sample position (bx, by) of its plane; forward
// from old_ref, backward from new_ref; vectors in half-pel units of luminance.
void form_prediction(const DecoderState& d, int16_t* block, int comp, int bx, int by, int h_forw,
                     int v_forw, int h_back, int v_back, int use_forw, int use_back);
// The same prediction for a block without coded residual, stored as the pixels that
// form_prediction into zeros and put_block would give (dst: the block's top-left pixel).
void store_prediction(const DecoderState& d, uint8_t* dst, int dst_stride, int comp, int bx, int by,
                      int h_forw, int v_forw, int h_back, int v_back, int use_forw, int use_back);
// The four luma blocks of a macroblock without residual at (x, y) when the areas their
// prediction reads lie inside the plane: the 16x16 prediction stored to dst (a row
// coded_width long), the same pixels as store_prediction block by block. False, and
// nothing stored, when an area reaches past an edge.
bool store_luma_prediction(const DecoderState& d, uint8_t* dst, int x, int y, int h_forw, int v_forw,
                           int h_back, int v_back, int use_forw, int use_back);
// The same for the two chroma blocks of the macroblock at luma position (x, y): to dst_cb
// and dst_cr (rows coded_width / 2 long), as store_prediction gives them.
bool store_chroma_prediction(const DecoderState& d, uint8_t* dst_cb, uint8_t* dst_cr, int x, int y,
                             int h_forw, int v_forw, int h_back, int v_back, int use_forw, int use_back);
// A macroblock without residual at (x, y): its six blocks' prediction (from the
// decoder's vectors; use: bit 0 forward, bit 1 backward) stored to dst[0..5], as
// store_prediction gives them. With count, that many macroblocks of one row from (x, y)
// on, all with the same vectors (a run of skipped ones), their blocks 16 (chroma 8)
// samples apart from dst's.
void store_macroblock_prediction(const DecoderState& d, uint8_t* const dst[6], int x, int y, int use,
                                 int count = 1);

// Macroblocks and picture rows.
// A motion vector from its predictor (updated), motion code and residual.
inline int16_t recon_motion_vector(int16_t& pred, int r_size, int motion_code, int motion_r, int full) {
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

bool decode_macroblock(Context& c, int mba_inc);  // false: the picture ended
void put_block(const DecoderState& d, const int16_t* block, uint8_t* dst, int divisor);
// A residual block added to the prediction stored at dst, clamped: the pixels that
// form_prediction into the block and put_block give.
void add_residual(const DecoderState& d, const int16_t* block, uint8_t* dst, int divisor);
void finish_mb_row(Context& c, int row_y, int nlines);
void decode_picture(Context& c);
inline bool is_slice_start_code(uint32_t code) { return code >= 0x101 && code <= 0x1AF; }
// The picture whose first slice start code is next, decoded on the worker threads when
// it is decoded the same there (by decode_picture itself when the machine's batches now
// run on one thread); false, with nothing consumed or changed, when it is left to
// decode_picture.
bool decode_picture_parallel(Context& c);
// The rows of a picture decoded whole (by the workers) sent out as finish_mb_row sends
// them, in two steps, so that they can go out while the workers decode the next picture:
// the row buffers left to hold its last row as the macroblock loop leaves them (by
// fill_row_buffers, once the slice loop is to decode a picture after it), false when no
// rows are due (the first picture); then (once the caller has converted the lines of
// rows_going_out ahead, where it may) the rows sent.
bool begin_picture_output(Context& c, const frame_store& picture);
void send_picture_output(Context& c, const frame_store& picture);
void fill_row_buffers(DecoderState& d);
// The store whose rows go out when `picture` has been decoded: a B picture's own, the
// anchor before it for an anchor.
const frame_store& rows_going_out(const Context& c, const frame_store& picture);

// Run and level of a code of the common short kind (an entry below 8000h: run in bits
// 15-10, absolute level in bits 9-4, length - 1 in bits 3-0), its sign bit consumed with
// it in one step, and end of block; the rest goes out of line.
[[gnu::always_inline]] inline void getAC(Context& c, int16_t& run, int16_t& level, int first) {
    uint16_t e = (first ? ac_first_by_byte : ac_next_by_byte)[showbits(c, 8)];
    if (e < 0x8000) {
        int length = (e & 15) + 1;
        int negative = int(showbits(c, length + 1) & 1);
        flushbits(c, length + 1);
        run = int16_t(e >> 10);
        int lv = (e >> 4) & 63;
        level = int16_t(negative ? -lv : lv);
        return;
    }
    if (e == AC_EOB) {
        flushbits(c, 2);
        run = 64;
        return;
    }
    getAC_long(c, run, level, first);
}

}  // namespace torvo

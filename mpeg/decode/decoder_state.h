// The picture decoder's state: geometry, the two frame stores, the macroblock-row
// buffers, the clamp tables, and the per-slice / per-macroblock decoding state.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace torvo {

struct Context;

// One picture as three planes, stride equal to the plane width, no margin.
struct frame_store {
    uint8_t* y = nullptr;
    uint8_t* cb = nullptr;
    uint8_t* cr = nullptr;
};

// The coded coefficients of one block as (natural position, value) pairs.
struct coef_list {
    int16_t ncoeff = 0;
    int16_t coef_pos[64] = {};
    int16_t coef_val[64] = {};
};

// A coded block between its coefficients and its pixels: the values in place (all zeros
// elsewhere), their count and positions in coefs, all transposed (row r, column k at
// 8k + r), as the inverse transform takes them. The alignment makes its size a power of
// two, which the block number is scaled by.
struct alignas(128) coded_block {
    int16_t values[64] = {};
    coef_list coefs;
};

// A quantiser matrix times quant_scale, in transmission order, as it was for the
// matrices of sequence header `serial` and quant_scale q; plain as block.cpp's scaled()
// tells it. Beside it the transposed positions by transmission index.
struct scaled_matrix {
    scaled_matrix();
    uint32_t serial = UINT32_MAX;
    int32_t q = -1;
    bool plain = false;
    int32_t m[64] = {};
    uint8_t pos[64];
};

struct DecoderState {
    DecoderState() = default;
    DecoderState(const DecoderState&) = delete;
    DecoderState& operator=(const DecoderState&) = delete;

    // Geometry, fixed by the first sequence header.
    int16_t mb_width = 0, mb_height = 0;
    int16_t coded_width = 0, coded_height = 0;

    // old_ref: forward reference and the anchor on its way to the output;
    // new_ref: backward reference and the store an anchor is decoded into.
    frame_store old_ref, new_ref;
    uint8_t* row_buf_y = nullptr;   // 16 lines of coded_width
    uint8_t* row_buf_cb = nullptr;  // 8 lines of coded_width / 2
    uint8_t* row_buf_cr = nullptr;
    const uint8_t* pixel_clip = nullptr;  // valid for indexes -384..639: clamp to 0..255

    int16_t first_picture = 1;  // cleared by the frame loop after the first picture
    int16_t decode_error = 0;

    // Picture and slice state. Macroblock addresses are kept wider than 16 bits so that
    // a stream's address increments cannot wrap them back into the picture.
    int32_t mb_count = 0;
    int32_t mba = 0;
    int16_t macroblock_type = 0;
    int16_t cbp = 0;
    int16_t pmv_forw_h = 0, pmv_forw_v = 0, pmv_back_h = 0, pmv_back_v = 0;
    int16_t h_forw = 0, v_forw = 0, h_back = 0, v_back = 0;
    int16_t dc_pred_y = 0, dc_pred_cb = 0, dc_pred_cr = 0;

    coded_block mb[6];
    coef_list coefs;  // decode_block's
    scaled_matrix scaled[2];  // non-intra, intra

    // Inverse-DCT tables, built by init_idct.
    int16_t idct_clip_table[1024] = {};   // entry i + 512 holds i clamped to -256..255
    alignas(32) int16_t basis_images[64][64] = {};

    // Storage behind the pointers above, allocated once by init_frame_stores.
    std::unique_ptr<uint8_t[]> clip_memory, row_memory, plane_memory;

    // Decoding on worker threads (parallel.cpp). A worker's decoder stores macroblocks
    // straight into the planes of direct, sends no rows out and says nothing: a message
    // it would print sets suppressed instead. The main decoder keeps the workers'
    // decoders and the spare pictures they decode into: the first takes the picture
    // being decoded, the others those decoded after it in the same batch.
    bool worker = false;
    bool suppressed = false;
    frame_store direct;
    std::vector<frame_store> spares;
    std::vector<std::unique_ptr<uint8_t[]>> spare_memory;
    // The picture decoded by the workers whose last macroblock row the row buffers hold
    // as the slice loop would have left them: copied there only before the slice loop
    // decodes a picture, the one reader of what they hold then.
    frame_store last_row_of;
    // The slice state a picture's last slice leaves, which the sequential decoder goes
    // on from, and where in that slice's bytes it ends.
    struct SliceEnd {
        uint64_t bit = 0;
        int16_t quant_scale = 0;
        int32_t mba = 0;
        int16_t macroblock_type = 0, cbp = 0;
        int16_t pmv_forw_h = 0, pmv_forw_v = 0, pmv_back_h = 0, pmv_back_v = 0;
        int16_t h_forw = 0, v_forw = 0, h_back = 0, v_back = 0;
        int16_t dc_pred_y = 0, dc_pred_cb = 0, dc_pred_cr = 0;
    };
    // A picture decoded whole into spares[spare] before the reader came to it, kept when
    // the reader arrives at its first slice at first_bit: its last slice ends at end_bit
    // in state `last`; the next start code is at next_bit.
    struct DecodedAhead {
        uint64_t first_bit = 0, end_bit = 0, next_bit = 0;
        size_t spare = 0;
        SliceEnd last;
        int16_t pict_type = 0, full_forw = 0, forw_r_size = 0, full_back = 0, back_r_size = 0;
    };
    std::vector<DecodedAhead> decoded_ahead;  // in the order of the stream
    size_t next_ahead = 0;                    // the first not yet kept
    std::vector<std::unique_ptr<Context>> workers;
    std::vector<uint8_t> picture_bytes;  // the picture the workers decode, kept for its capacity
    // The picture after a batch, looked at while the batch was decoded: its headers from
    // the first start code at header_bit up to and with its first slice start code (a
    // sequence header's bytes after its code, sequence_length of them, the picture start
    // code at `picture`), its bytes from that slice at first_bit on, and the places in
    // them of its slices' start codes and of the start code after its last (pictures[0]);
    // after a B picture, the same for the pictures after it, each from its first slice
    // start code (`first`), the headers before that lying from the end of the one before.
    struct Gathered {
        uint64_t first_bit = UINT64_MAX, header_bit = 0;
        std::vector<uint8_t> header;
        size_t sequence_length = 0, picture = 0;
        std::vector<uint8_t> bytes;
        struct Picture {
            size_t first = 0, end = 0;
            std::vector<size_t> slices;
        };
        std::vector<Picture> pictures;
    } gathered;
    int32_t pictures_on_workers = 0;  // counted for the tests
    int32_t pictures_ahead = 0;       // of them decoded with the picture before

    // Test hook: called with every (row_y, nlines) that goes to output_rows.
    std::function<void(Context&, int, int)> row_observer;
};

}  // namespace torvo

// Start codes and the headers above the slice data, with their verbose trace.
#pragma once
#include <cstdint>
#include "mpeg/context.h"

namespace torvo {

constexpr uint32_t kPictureStartCode = 0x00000100;
constexpr uint32_t kUserDataStartCode = 0x000001B2;
constexpr uint32_t kSequenceHeaderCode = 0x000001B3;
constexpr uint32_t kExtensionStartCode = 0x000001B5;
constexpr uint32_t kSequenceEndCode = 0x000001B7;
constexpr uint32_t kGroupStartCode = 0x000001B8;

// Headers up to the next picture header: 1 after it, 0 at the end of the sequence
// (its end code, or after a picture the end of the file where a header is looked for).
int16_t get_header(Context& c);
void read_sequence_header(Context& c);
// What a sequence header sets, as read after its start code (traced as the header is).
struct SequenceFields {
    int16_t horizontal_size = 0, vertical_size = 0, picture_rate = 0;
    int16_t intra_quantizer_matrix[64] = {};  // natural (row-major) order
    int16_t non_intra_quantizer_matrix[64] = {};
    // The header would leave the stream's fields as they are.
    bool same_as(const StreamParams& sp) const;
};
void read_sequence_fields(Context& c, SequenceFields& f);
void read_gop_header(Context& c);
void read_picture_header(Context& c);
// After the slice start code; vertical_position is its low byte.
void read_slice_header(Context& c, int16_t vertical_position);
// One extension data block, then one user data block, when present.
void read_ext_user_data(Context& c);
void read_extra_bit_info(Context& c);
// The one-line refusal of an MPEG-2 stream (video or program stream).
[[noreturn]] void refuse_mpeg2(Context& c);

}  // namespace torvo

/*
 * Parses the MPEG-1 video headers above the slice data, field by field in stream order. get_header
 * consumes each start code and hands over to the matching reader, which keeps in stream_params
 * what is used later and drops the rest; it returns after a picture header and leaves the slices
 * to its caller. Fields are read whatever the verbose level, since reading them is what moves the
 * bit reader on. picture_read is the shared switch: once it is set, the picture size stays fixed
 * and the end of the file counts as the end of the sequence.
 */
#include "mpeg/stream/headers.h"
#include <algorithm>
#include <cstdio>
#include "mpeg/player/console.h"
#include "mpeg/stream/bitreader.h"
#include "mpeg/stream/tables.h"

namespace torvo {

namespace {

bool level(const Context& c, int n) { return c.settings.verbose >= n; }

// Offset in the file of the first byte after the start code just consumed.
long trace_position(const Context& c) { return long(input_position(c, file_position(c) - 4)); }

// Entries arrive in zigzag order and are stored in natural order, like the default matrix: the
// third byte, k = 2, goes to index 8, the start of the second row.
void read_matrix(Context& c, int16_t* matrix, const char* name) {
    if (level(c, 1)) out_printf(c, "Loading %s\n", name);
    for (int k = 0; k < 64; ++k) matrix[zigzag[k]] = int16_t(getbits(c, 8));
    if (level(c, 2))
        for (int i = 0; i < 64; ++i) out_printf(c, "%3d%c", matrix[i], i % 8 == 7 ? '\n' : ' ');
}

// Bytes up to the next start code prefix, traced at level 2.
void skip_data_block(Context& c, const char* name) {
    // The caller has only peeked at the start code; left in place, its own 00 00 01 prefix would
    // end the loop below at once.
    flushbits(c, 32);
    if (level(c, 1)) out_printf(c, "%s at %ld\n", name, trace_position(c));
    // Stops with the next prefix still unread. A reader over memory sees zeros for ever after its
    // data, so past_memory has to end the search there.
    while (showbits(c, 24) != 1 && !past_memory(c)) {
        if (level(c, 2)) out_printf(c, " %02x", showbits(c, 8));
        flushbits(c, 8);
    }
    if (level(c, 2)) out_printf(c, "\n");
}

// A sequence extension (extension start code, identifier 1) after the sequence header
// makes the stream MPEG-2: refused before anything is set up for its pictures.
void refuse_mpeg2_video(Context& c) {
    // After the first picture a sequence extension is no longer looked for here;
    // read_ext_user_data skips it as extension data.
    if (c.stream.picture_read) return;
    next_start_code(c);
    // Peeks at 36 bits and consumes none: the start code fills the upper half of the window, so
    // the identifier sits in bits 31 to 28. The bytes 00 00 01 B5 14 give 1.
    if (showbits(c, 32) == kExtensionStartCode && (c.stream.window >> 28 & 0xF) == 1) refuse_mpeg2(c);
}

}  // namespace

void refuse_mpeg2(Context& c) {
    fatal_error(c, "%s is an MPEG-2 stream: only MPEG-1 video is supported\n", c.settings.input_name.c_str());
}

int16_t get_header(Context& c) {
    for (;;) {
        // Many streams end without a sequence end code: after a picture, the end of the
        // file where the next header belongs ends the sequence. Before any, it is an error.
        if (!find_start_code(c)) {
            if (c.stream.picture_read) return 0;
            next_start_code(c);
        }
        switch (getbits(c, 32)) {
        case kSequenceHeaderCode:
            read_sequence_header(c);
            break;
        case kGroupStartCode:
            read_gop_header(c);
            break;
        case kPictureStartCode:
            read_picture_header(c);
            c.stream.picture_read = true;
            return 1;
        case kSequenceEndCode:
            return 0;
        default:
            // Just the four bytes of the code are consumed; the loop then looks for the next start
            // code, which passes over what the block holds.
            if (!c.settings.quiet) out_printf(c, "Unexpected startcode (ignored)\n");
            break;
        }
    }
}

// Fills f and leaves stream_params untouched, so a header can be compared through same_as before
// anything is stored. The fixed fields take 62 bits; with both matrix flags clear the header is 64
// bits long, 8 bytes after its start code.
void read_sequence_fields(Context& c, SequenceFields& f) {
    if (level(c, 1)) out_printf(c, "Sequence header at %ld\n", trace_position(c));
    f.horizontal_size = int16_t(getbits(c, 12));
    f.vertical_size = int16_t(getbits(c, 12));
    int aspect_ratio = int(getbits(c, 4));
    f.picture_rate = int16_t(getbits(c, 4));
    uint32_t bit_rate = getbits(c, 18);
    flushbits(c, 1);  // marker bit
    int vbv_buffer_size = int(getbits(c, 10));
    int const_param_flag = int(getbits(c, 1));
    if (level(c, 1)) out_printf(c, " image size: %dx%d\n", f.horizontal_size, f.vertical_size);
    if (level(c, 2)) {
        char rate[32];
        // All 18 bits set mean a variable rate; other values count units of 400 bits/s, so 2875
        // prints as 1150000 bits/s.
        if (bit_rate == 0x3FFFF)
            std::snprintf(rate, sizeof rate, "variable");
        else
            std::snprintf(rate, sizeof rate, "%ld bits/s", long(int32_t(bit_rate * 400)));
        out_printf(c, " aspect_ratio: %s, picture_rate: %s pictures/s, bit_rate: %s\n",
                   aspect_ratio_names[aspect_ratio], picture_rate_names[f.picture_rate], rate);
        out_printf(c, " vbv_buffer_size: %d kbit, const_param_flag: %d\n", vbv_buffer_size * 16,
                   const_param_flag);
    }
    // A clear flag brings the default back: a matrix sent by an earlier sequence header does not
    // carry over.
    if (getbits(c, 1))
        read_matrix(c, f.intra_quantizer_matrix, "intra_quantizer_matrix");
    else
        std::copy(default_intra_matrix, default_intra_matrix + 64, f.intra_quantizer_matrix);
    if (getbits(c, 1))
        read_matrix(c, f.non_intra_quantizer_matrix, "non_intra_quantizer_matrix");
    else
        std::fill(f.non_intra_quantizer_matrix, f.non_intra_quantizer_matrix + 64, int16_t(16));
}

// matrix_serial stays out of the comparison, because it advances with each header stored, even
// when the matrices are equal.
bool SequenceFields::same_as(const StreamParams& sp) const {
    return horizontal_size == sp.horizontal_size && vertical_size == sp.vertical_size &&
           picture_rate == sp.picture_rate &&
           std::equal(intra_quantizer_matrix, intra_quantizer_matrix + 64, sp.intra_quantizer_matrix) &&
           std::equal(non_intra_quantizer_matrix, non_intra_quantizer_matrix + 64, sp.non_intra_quantizer_matrix);
}

void read_sequence_header(Context& c) {
    StreamParams& sp = c.stream.stream_params;
    SequenceFields f;
    read_sequence_fields(c, f);
    std::copy(f.intra_quantizer_matrix, f.intra_quantizer_matrix + 64, sp.intra_quantizer_matrix);
    std::copy(f.non_intra_quantizer_matrix, f.non_intra_quantizer_matrix + 64, sp.non_intra_quantizer_matrix);
    ++sp.matrix_serial;
    // Has to come before read_ext_user_data, which would skip the sequence extension as plain data
    // and lose the sign of MPEG-2.
    refuse_mpeg2_video(c);
    read_ext_user_data(c);

    // The frame stores and the output keep the size the first picture was set up
    // with; a later sequence header announcing another is noted once and ignored.
    StreamState& st = c.stream;
    if (st.picture_read && (f.horizontal_size != sp.horizontal_size || f.vertical_size != sp.vertical_size)) {
        if (!st.size_change_reported && !c.settings.quiet)
            out_printf(c, "Picture size %dx%d ignored: the stream started with %dx%d\n", f.horizontal_size,
                       f.vertical_size, sp.horizontal_size, sp.vertical_size);
        st.size_change_reported = true;
    } else {
        // Before the first picture the last header wins; after it this branch is reached with
        // equal sizes and changes nothing.
        sp.horizontal_size = f.horizontal_size;
        sp.vertical_size = f.vertical_size;
    }
    sp.picture_rate = f.picture_rate;
}

void read_gop_header(Context& c) {
    if (level(c, 1)) out_printf(c, "Group Of Pictures at %ld\n", trace_position(c));
    int drop_flag = int(getbits(c, 1));
    int hours = int(getbits(c, 5));
    int minutes = int(getbits(c, 6));
    int marker = int(getbits(c, 1));
    int seconds = int(getbits(c, 6));
    int pictures = int(getbits(c, 6));
    int closed_gop = int(getbits(c, 1));
    int broken_link = int(getbits(c, 1));
    if (level(c, 2)) {
        out_printf(c, " drop_flag: %d, time code: %d:%d:%d,%d\n", drop_flag, hours, minutes, seconds, pictures);
        out_printf(c, " marker: %d, closed_gop: %d, broken_link: %d\n", marker, closed_gop, broken_link);
    }
    read_ext_user_data(c);
}

void read_picture_header(Context& c) {
    StreamParams& sp = c.stream.stream_params;
    if (level(c, 1)) out_printf(c, "Picture header at %ld\n", trace_position(c));
    int temp_ref = int(getbits(c, 10));
    sp.pict_type = int16_t(getbits(c, 3));
    int16_t vbv_delay = int16_t(getbits(c, 16));
    if (level(c, 2)) out_printf(c, " temp_ref: %d, pict_type: %d, vbv_delay: %d\n", temp_ref, sp.pict_type, vbv_delay);
    // Only P and B pictures carry the forward fields, and only B the backward ones; for other
    // types the values of an earlier picture stay in place.
    if (sp.pict_type == 2 || sp.pict_type == 3) {
        sp.full_forw = int16_t(getbits(c, 1));
        sp.forw_r_size = int16_t(int(getbits(c, 3)) - 1);
        if (level(c, 2)) out_printf(c, " full_forw=%d,forw_r_size=%d\n", sp.full_forw, sp.forw_r_size);
    }
    if (sp.pict_type == 3) {
        sp.full_back = int16_t(getbits(c, 1));
        sp.back_r_size = int16_t(int(getbits(c, 3)) - 1);
        if (level(c, 2)) out_printf(c, " full_back=%d,back_r_size=%d\n", sp.full_back, sp.back_r_size);
    }
    // The extra bits follow the last field directly, so they must be read before the move to the
    // next start code.
    read_extra_bit_info(c);
    read_ext_user_data(c);
}

void read_slice_header(Context& c, int16_t vertical_position) {
    StreamParams& sp = c.stream.stream_params;
    if (level(c, 1)) out_printf(c, "Slice header %d at %ld\n", vertical_position, trace_position(c));
    sp.quant_scale = int16_t(getbits(c, 5));
    if (level(c, 2)) out_printf(c, " quant_scale: %d\n", sp.quant_scale);
    // No search for a start code follows here: the slice's data begins at the very next bit,
    // byte-aligned or not.
    read_extra_bit_info(c);
}

void read_ext_user_data(Context& c) {
    next_start_code(c);
    if (showbits(c, 32) == kExtensionStartCode) skip_data_block(c, "Extension data");
    if (showbits(c, 32) == kUserDataStartCode) skip_data_block(c, "User data");
}

// A 1 bit announces each byte and a 0 bit ends the list, so two bytes take 1+8+1+8+1 = 19 bits and
// an empty list takes one.
void read_extra_bit_info(Context& c) {
    if (!getbits(c, 1)) return;
    if (level(c, 1)) out_printf(c, "Extra bit info at %ld\n", trace_position(c));
    do {
        uint32_t byte = getbits(c, 8);
        if (level(c, 2)) out_printf(c, " %02x", byte);
    } while (getbits(c, 1));
    if (level(c, 2)) out_printf(c, "\n");
}

}  // namespace torvo

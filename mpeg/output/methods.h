// The output methods (-d0 to -d4) and the rows they read.
#pragma once
#include <cstddef>
#include <cstdint>
#include "mpeg/context.h"

namespace torvo {

// Where the rows of one output_rows call come from: line j of the call is luma line
// y + j * y_stride and chroma line cb/cr + (j / 2) * c_stride.
struct RowSource {
    const uint8_t* y = nullptr;
    const uint8_t* cb = nullptr;
    const uint8_t* cr = nullptr;
    int y_stride = 0;
    int c_stride = 0;
    int width = 0;  // horizontal_size: pixels of each line that are picture content
    const uint8_t* luma(int j) const { return y + ptrdiff_t(j) * y_stride; }
    const uint8_t* chroma_b(int j) const { return cb + ptrdiff_t(j / 2) * c_stride; }
    const uint8_t* chroma_r(int j) const { return cr + ptrdiff_t(j / 2) * c_stride; }
};

// Line j of src, picture row r, in the ordered dither (its tables built) or in true
// colour: what the method writes for it, to out. They read the context and change
// nothing, so the worker threads convert lines with them side by side.
void ordered_line(const Context& c, const RowSource& src, int j, int r, uint8_t* out);
void truecolor_line(const Context& c, const RowSource& src, int j, int r, uint8_t* out);
void build_ordered_tables(Context& c);
// The line converted ahead for picture row r (nullptr when there is none).
inline const uint8_t* line_ahead(const Context& c, int r) {
    return r < c.output.ahead_rows ? c.output.ahead.data() + size_t(r) * c.output.ahead_bytes : nullptr;
}

void dither_ordered(Context& c, const RowSource& src, int first_row, int count);
void dither_fs2(Context& c, const RowSource& src, int first_row, int count);
void dither_fs4(Context& c, const RowSource& src, int first_row, int count);
void dither_gray(Context& c, const RowSource& src, int first_row, int count);
void dither_truecolor(Context& c, const RowSource& src, int first_row, int count);

// The line a method fills for picture row r: bytes bytes long.
uint8_t* begin_line(Context& c, size_t bytes);
// The finished line to the raw file (unless screen_only) and the screen (an adapter chosen).
void emit_line(Context& c, const uint8_t* line, size_t bytes, int row);

inline int clip255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

}  // namespace torvo

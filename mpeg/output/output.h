// The output entries the decoder and the main program call.
#pragma once
#include <cstdint>
#include "mpeg/context.h"

namespace torvo {

void init_output(Context& c);                        // raw header and palette, palette, mode, DAC
void output_rows(Context& c, int row_y, int nlines); // rows due for display, to the -d method
// The lines of the whole picture about to go out (the rows of `shown`) converted at once
// on the worker threads, where the method's lines depend only on their rows, or sent to
// the raw file at once by send_rows_ahead, where they are the luma as it lies;
// output_rows then sends them as they are, or not again, until convert_rows_ahead_end.
void convert_rows_ahead(Context& c, const frame_store& shown);
// convert_rows_ahead in steps, for a batch of the caller's own: the number of rows to
// convert (0: none, the lines are made as they go out), then rows first .. end - 1
// converted into `lines` (c.output.ahead's) by any thread, each row by one, and once all
// are, the rows made ready.
int rows_to_convert_ahead(Context& c, const frame_store& shown);
void convert_ahead(const Context& c, const frame_store& shown, int first, int end, uint8_t* lines);
void rows_ahead_ready(Context& c, int rows);
void send_rows_ahead(Context& c, const frame_store& shown);  // the luma as it lies, after convert_rows_ahead
void convert_rows_ahead_end(Context& c);
// The raw file is the NUL device and there is no screen: no line need be made.
bool lines_unseen(const Context& c);
void close_output(Context& c);                       // remaining out_buf bytes written, raw file closed

void out_byte(Context& c, uint8_t byte);             // one byte to the raw file
void pad_frame(Context& c);                          // 40h bytes up to a whole number of frames

}  // namespace torvo

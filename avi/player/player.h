// Flicka's player: the main flow and parameters, the header check, the frame
// sequencer, playback timing and control, and the extended-memory frame store.
// Every operation works on the run's Context; failures go into lib.status.
#pragma once
#include <cstdint>
#include <string_view>
#include "avi/player/player_state.h"

namespace flicka {

struct Context;

// Main flow and parameters.
int play_main(Context& c);               // the whole run; returns the exit code
// Start-up: break handler, VGA check, memory block and buffers, timer, mouse. False
// (after its message) when the run cannot go on.
bool start_up(Context& c);
// End of the run: text mode unless -G (always after a user stop), XMS block, break
// vector and timer restored; returns the exit code.
int end_of_run(Context& c);
void prepare_file(Context& c);
void parse_parameters(Context& c);
void open_next_file(Context& c);
void report_file_not_found(Context& c);
void restore_text_mode(Context& c);
void show_usage(Context& c);
void show_help(Context& c);
// -H or -C: text mode, info_shown, and the listing of the pattern's files.
enum class Listing { kHeader, kComments };
void show_listing(Context& c, Listing which);

// Header check.
void check_header(Context& c);
void copy_palette(Context& c);
void speed_from_file(PlayerOptions& options, AviInfo& info, uint32_t rate);
uint16_t compute_period(const PlayerOptions& options, bool double_period);
void compute_period(Context& c);

// Frame sequencer.
bool next_frame(Context& c);
void read_frame(Context& c);

// Playback timing and control.
void start_file(Context& c);
void play_file(Context& c);
void wait_frame_time(Context& c);
void poll_controls(Context& c);
void single_step(Context& c);

// Extended-memory frame store.
void load_frames_to_xms(Context& c);
void xms_to_frame_buffer(Context& c);
void release_xms(Context& c);

// Console output through the library: the text, trailing blanks removed, then CR LF.
void print_line(Context& c, std::string_view text);
void new_line(Context& c);
// The same without the line end.
void print_text(Context& c, std::string_view text);
// Clears the text screen (rows 0 to 24) and puts the cursor at the top left.
void clear_text_screen(Context& c);
// Video BIOS mode set (AH=00h) and query (AH=0Fh, the mode number).
void set_video_mode(Context& c, uint8_t mode);
uint8_t current_video_mode(Context& c);

}  // namespace flicka

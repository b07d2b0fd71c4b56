// Flicka's listings: the header facts of each file (-H) and the text comments stored
// in them (-C), paged two blocks or one comment page to a screen unless standard
// output is redirected.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "avi/info/info_state.h"

namespace flicka {

struct Context;

void show_header_info(Context& c);
void show_comments(Context& c);
// Once per run: compares the character at column 0 of text row `row` with the first
// character of the file name just printed there; a difference means redirected output.
void check_redirection(Context& c, uint8_t row);

// The steps on explicit inputs. `header` is the start of the file as read (`size`
// bytes readable); nothing outside it is read.
bool scan_header(const uint8_t* header, size_t size, HeaderFacts& facts);
void check_id_palette(const uint8_t* header, size_t size, HeaderFacts& facts);

// Speed of a file from its microseconds per frame, capped from 99 x 65536 on.
void info_speed(uint32_t rate, HeaderFacts& facts);

// The 24-character size and date field (without its line end). `date` is the DOS
// packed date; `have_date` false leaves the date blank.
std::string size_date_field(uint64_t size, uint16_t date, bool have_date, HeaderFacts& facts);

// The nine-line listing (each line ending CR LF); `empty` gives the labels only.
std::string header_lines(const HeaderFacts& facts, bool empty);

// Writes `value` left-aligned at `position`; returns its digit count.
int put_number(char* text, uint16_t value);

// Blanks control bytes other than tab, line feed and carriage return in the page that
// starts at `page_start`; the page ends after its 18th line feed or 1600 bytes.
uint16_t compose_page(uint8_t* text, uint16_t page_start, uint16_t comment_length);

// Where the comment text of a file lies: the ptxt chunk behind the video format chunk
// (after one JUNK chunk). False when the file has no AVI header parts.
bool find_comment_text(const uint8_t* header, size_t size, uint16_t& position, uint16_t& length);

}  // namespace flicka

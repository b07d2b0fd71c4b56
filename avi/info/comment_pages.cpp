/*
 * Cuts one page out of a comment text in place and returns its byte count, which the caller adds
 * to page_start for the next page.
 */
#include <algorithm>
#include "avi/info/info.h"

namespace flicka {

namespace {
constexpr int kPageLines = 18;
constexpr uint16_t kPageBytes = 1600;  // 20 rows of 80 characters
}  // namespace

uint16_t compose_page(uint8_t* text, uint16_t page_start, uint16_t comment_length) {
    uint16_t limit = std::min<uint16_t>(uint16_t(comment_length - page_start), kPageBytes);
    int lines = 0;
    uint16_t n = 0;
    while (n < limit) {
        uint8_t& c = text[page_start + n++];
        if (c == 0x0A) {
            // n is already past this line feed, so it belongs to the page.
            if (++lines == kPageLines) break;
        } else if (c < 0x20 && c != 0x09 && c != 0x0D) {
            c = ' ';
        }
    }
    return n;
}

}  // namespace flicka

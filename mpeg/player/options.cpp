/*
 * Turns the command line into Settings. parse_options eats the leading option words by moving argc
 * and argv on, with option_number reading the digits behind a letter, and then settles the
 * settings that depend on each other. The caller finds the file names from argv[1] on. Bad values
 * and a wrong number of files end in fatal_error, while an unknown letter is only reported.
 */
#include "mpeg/player/options.h"
#include <cctype>
#include "mpeg/player/console.h"

namespace torvo {

const char* const kBanner = "TORVO 1.0 (Dec 2026) - MPEG-1 video decoder and player\n";

const char* const kUsage =
    "Usage:   TORVO [options] input.mpg [output.raw]\n"
    "         TORVO [options] input.raw\n"
    "Options: -q  quiet (no text output)\n"
    "         -v  verbose (level increased by repetition)\n"
    "         -d0 ordered dither (default)\n"
    "         -d1 Floyd-Steinberg dither (2 weights)\n"
    "         -d2 Floyd-Steinberg dither (4 weights)\n"
    "         -d3 grayscale\n"
    "         -d4 TrueColor (24 bit)\n"
    "         -p0 full color range palette\n"
    "         -p1 restricted color range palette (default)\n"
    "         -sn  select graphics adapter\n"
    "              n: 0=VGA      1=VESA       2=ET4000   3=ET3000\n"
    "                 4=VIDEO 7  5=PARADISE   6=TRIDENT  7=CHIPS&TECHN.\n"
    "                 8=ATI      9=ORCHID    10=OAKTECH\n"
    "         -ln  delay (n=0..65535)\n"
    "         -b   8 bit transfer (default: 16 bit)\n"
    "         input.mpg   MPEG file\n"
    "         output.raw  decoded file (if omitted: screen only)\n"
    "         input.raw   raw file to be played\n";

// On success *word is left on the last digit, because the caller's loop steps on by one itself: in
// -d4q it stops at the 4 and q is read next. Without a digit it returns false and changes neither
// *word nor *value.
bool option_number(const char** word, int16_t* value) {
    const char* p = *word + 1;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    // Converted into 16 bits as the DOS program's int did: digits beyond wrap around.
    uint16_t v = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) v = uint16_t(v * 10 + (*p - '0'));
    *value = int16_t(negative ? uint16_t(-v) : v);
    // A sign is not skipped: scanning resumes at the first non-digit after the letter.
    const char* q = *word + 1;
    while (std::isdigit(static_cast<unsigned char>(*q))) ++q;
    *word = q - 1;
    return true;
}

void parse_options(Context& c, int* argc, char*** argv) {
    Settings& s = c.settings;
    s.restricted_range = Palette::restricted_range;
    s.adapter = Adapter::none;
    while (*argc > 1 && (*argv)[1][0] == '-') {
        // Letters can share one word, as in -qb, and upper and lower case count the same.
        for (const char* p = (*argv)[1] + 1; *p; ++p) {
            int16_t n = 0;
            switch (std::toupper(static_cast<unsigned char>(*p))) {
            case 'B':
                s.byte_transfers = 1;
                break;
            case 'D':
                if (!option_number(&p, &n) || n < 0 || n > 4) fatal_error(c, "Invalid dithering option\n");
                s.dither = Dither(n);
                break;
            case 'L':
                if (!option_number(&p, &n)) fatal_error(c, "Invalid delay option\n");
                // The cast back undoes the signed 16-bit result: 40000 arrives as -25536 and
                // becomes 40000 again.
                s.delay = uint16_t(n);
                break;
            case 'P':
                if (!option_number(&p, &n) || n < 0 || n > 1) fatal_error(c, "Invalid palette option\n");
                s.restricted_range = Palette(n);
                break;
            case 'Q':
                s.quiet = 1;
                break;
            case 'S':
                if (!option_number(&p, &n) || n < 0 || n > 10) fatal_error(c, "Invalid screen option\n");
                s.adapter = Adapter(n);
                break;
            case 'V':
                s.verbose = int16_t(s.verbose + 1);
                break;
            default:
                err_printf(c, "undefined option -%c ignored\n", *p);
                break;
            }
        }
        // argv[1] is now the next word, and argc still counts the program name.
        ++*argv;
        --*argc;
    }
    // Done after all words are read, so the order of options does not matter: -q wins over -v
    // either way round, and choosing an adapter silences the text as well.
    if (s.adapter != Adapter::none) s.quiet = 1;
    if (s.quiet) s.verbose = 0;
    // One file and no output name: the picture can only go to the screen, so an adapter is needed
    // and VGA stands in when -s gave none.
    if (*argc == 2) {
        if (s.adapter == Adapter::none) s.adapter = Adapter::vga;
        s.quiet = 1;
        s.verbose = 0;
        s.screen_only = 1;
    }
    s.true_colour = s.dither == Dither::truecolor ? 1 : 0;
    // Anything but one or two files: the banner goes to standard output and the usage text travels
    // as the fatal message.
    if (*argc != 2 && *argc != 3) {
        out_printf(c, "%s", kBanner);
        fatal_error(c, "%s", kUsage);
    }
}

}  // namespace torvo

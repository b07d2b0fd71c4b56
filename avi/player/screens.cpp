// The text screens shown instead of playback: the usage screen (no arguments), the
// second help page (-?), and the header and comment listings (-H, -C).
#include "avi/context.h"
#include "avi/info/info.h"
#include "avi/player/player.h"

namespace flicka {

namespace {

// Takes rows 0 and 1 of a cleared screen. Both texts stay under 80 columns, because the CR LF that
// print_line adds after a full row would leave an extra blank row.
void banner(Context& c) {
    print_line(c, "FLICKA                       Play AVI for DOS                       Version 1.6");
    print_line(c, "Free to copy and to share; given as it is, without any warranty.");
}

}  // namespace

// Fills rows 0 to 23 and leaves the cursor on row 24, the last one, so a further line would scroll
// the banner's first row off the top. Neither the video mode nor info_shown is changed here.
void show_usage(Context& c) {
    clear_text_screen(c);
    banner(c);
    // 80 characters: the cursor wraps to the next line by itself.
    print_text(c, "To convert FLI/FLC->AVI, grab QZT.ZIP from your nearest BBS or Shareware vendor.");
    // The text above has already wrapped to row 3, so this line end leaves row 3 blank instead of
    // just ending row 2.
    new_line(c);
    print_line(c, "FLICKA avifile [params]  (avifile = 8-bit DIB, RLE, or 8-bit msvc)");
    new_line(c);
    print_line(c, "-Sn      Speed in frames/sec n=0.1 to 99 (default is speed from avifile)");
    // The upper limit is the largest value the 16-bit loop_count can hold.
    print_line(c, "-Ln      Loop n=1 to 65535 (default is forever)");
    print_line(c, "-Fn      Fade n=1 in, n=2 out, n=3 both");
    print_line(c, "-I       sIlver screen (default is black screen)");
    print_line(c, "-G       stay in Graphics mode at end");
    print_line(c, "-D       play from Disk (don't load to XMS)");
    print_line(c, "-Mn      video Mode n=1 320x200x256, n=2 640x480x256 (default is M1)");
    print_line(c, "-H       display Header info (all AVI types) For hardcopy: FLICKA * -H>prn");
    print_line(c, "-C       display text Comments (all AVI types) - add comments with QZT v1.6");
    print_line(c, "-?       help");
    new_line(c);
    print_line(c, "     Esc, Ctrl-C, Ctrl-Brk, or left MS mouse button to terminate.");
    // Again exactly 80 characters, counting the five leading blanks, so print_text lets the wrap
    // end the row. If the wording changes length, the call must change with it; the same goes for
    // the VESA driver line below.
    print_text(c, "     Space Bar or right MS mouse to single-step, 's' or left MS mouse to resume.");
    print_line(c, "     To play all AVI files: FLICKA * -L1");
    new_line(c);
    print_line(c, "     Video mode M2 requires a SVGA card with VESA BIOS or a software driver.");
    print_text(c, "     A free VESA BIOS driver for most SVGA cards is on BBSs and shareware disks.");
    print_line(c, "     Flicka v1.6 plays the AVI audio track when it is 8 or 16-bit PCM.");
}

// Uses rows 0 to 22 and leaves the cursor on row 23, so there is room for one more line before the
// banner starts to scroll away.
void show_help(Context& c) {
    clear_text_screen(c);
    banner(c);
    new_line(c);
    print_line(c, "Params:");
    new_line(c);
    print_line(c, "Params are not case sensitive, and a forward slash '/'is equivalent to '-'.");
    new_line(c);
    print_line(c, "Problem AVIs:");
    new_line(c);
    print_line(c, "If the AVI frames do not display correctly, the AVI may have a bad index.");
    print_line(c, "Reel Works (QZT) v1.6 rebuilds a faulty AVI index when it copies the file:");
    print_line(c, "     QZT OLD.AVI NEW.AVI        Maximum frame size is 640x480.");
    new_line(c);
    print_line(c, "Notice:");
    new_line(c);
    print_line(c, "     Flicka is free: copy it and pass it on, complete and unchanged.");
    print_line(c, "     It may not be sold or bundled with a product that is sold.");
    print_line(c, "     It is given as it is, without any warranty of any kind.");
    new_line(c);
    print_line(c, "     The makers are not liable for any loss or damage from its use.");
    print_line(c, "     Reports of AVI files that do not play are welcome at your BBS.");
    print_line(c, "     AVI is a file format of the RIFF family; its public forms are");
    print_line(c, "     8-bit DIB, 8-bit RLE and 8-bit msvc, all played by Flicka.");
}

void show_listing(Context& c, Listing which) {
    uint8_t mode = current_video_mode(c);
    // Modes 2 and 3 are the 80-column colour text modes and are kept, since a mode set would clear
    // what is on the screen. Any other mode, for example 13h, is replaced by 3.
    if (mode != 2 && mode != 3) set_video_mode(c, 3);
    // With this set, prepare_file returns right after the parameters and opens no file for
    // playback.
    c.player.player_options.info_shown = true;
    if (which == Listing::kHeader) show_header_info(c);
    else show_comments(c);
}

}  // namespace flicka

// The usage screen (no arguments) and the second help page (-?).
#include "avi/context.h"
#include "avi/player/player.h"

namespace flicka {

namespace {

void banner(Context& ctx) {
    print_line(ctx, "FLICKA                       Play AVI for DOS                       Version 1.6");
    print_line(ctx, "Free to copy and to share; given as it is, without any warranty.");
}

}  // namespace

void show_usage(Context& ctx) {
    clear_text_screen(ctx);
    banner(ctx);
    // 80 characters: the cursor wraps to the next line by itself.
    print_text(ctx, "To convert FLI/FLC->AVI, grab QZT.ZIP from your nearest BBS or Shareware vendor.");
    new_line(ctx);
    print_line(ctx, "FLICKA avifile [params]  (avifile = 8-bit DIB, RLE, or 8-bit msvc)");
    new_line(ctx);
    print_line(ctx, "-Sn      Speed in frames/sec n=0.1 to 99 (default is speed from avifile)");
    print_line(ctx, "-Ln      Loop n=1 to 65535 (default is forever)");
    print_line(ctx, "-Fn      Fade n=1 in, n=2 out, n=3 both");
    print_line(ctx, "-I       sIlver screen (default is black screen)");
    print_line(ctx, "-G       stay in Graphics mode at end");
    print_line(ctx, "-D       play from Disk (don't load to XMS)");
    print_line(ctx, "-Mn      video Mode n=1 320x200x256, n=2 640x480x256 (default is M1)");
    print_line(ctx, "-H       display Header info (all AVI types) For hardcopy: FLICKA * -H>prn");
    print_line(ctx, "-C       display text Comments (all AVI types) - add comments with QZT v1.6");
    print_line(ctx, "-?       help");
    new_line(ctx);
    print_line(ctx, "     Esc, Ctrl-C, Ctrl-Brk, or left MS mouse button to terminate.");
    print_text(ctx, "     Space Bar or right MS mouse to single-step, 's' or left MS mouse to resume.");
    print_line(ctx, "     To play all AVI files: FLICKA * -L1");
    new_line(ctx);
    print_line(ctx, "     Video mode M2 requires a SVGA card with VESA BIOS or a software driver.");
    print_text(ctx, "     A free VESA BIOS driver for most SVGA cards is on BBSs and shareware disks.");
    print_line(ctx, "     Flicka v1.6 plays the AVI audio track when it is 8 or 16-bit PCM.");
}

void show_help(Context& ctx) {
    clear_text_screen(ctx);
    banner(ctx);
    new_line(ctx);
    print_line(ctx, "Params:");
    new_line(ctx);
    print_line(ctx, "Params are not case sensitive, and a forward slash '/'is equivalent to '-'.");
    new_line(ctx);
    print_line(ctx, "Problem AVIs:");
    new_line(ctx);
    print_line(ctx, "If the AVI frames do not display correctly, the AVI may have a bad index.");
    print_line(ctx, "Reel Works (QZT) v1.6 rebuilds a faulty AVI index when it copies the file:");
    print_line(ctx, "     QZT OLD.AVI NEW.AVI        Maximum frame size is 640x480.");
    new_line(ctx);
    print_line(ctx, "Notice:");
    new_line(ctx);
    print_line(ctx, "     Flicka is free: copy it and pass it on, complete and unchanged.");
    print_line(ctx, "     It may not be sold or bundled with a product that is sold.");
    print_line(ctx, "     It is given as it is, without any warranty of any kind.");
    new_line(ctx);
    print_line(ctx, "     The makers are not liable for any loss or damage from its use.");
    print_line(ctx, "     Reports of AVI files that do not play are welcome at your BBS.");
    print_line(ctx, "     AVI is a file format of the RIFF family; its public forms are");
    print_line(ctx, "     8-bit DIB, 8-bit RLE and 8-bit msvc, all played by Flicka.");
}

}  // namespace flicka

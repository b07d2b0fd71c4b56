// Frames as picture files a person or a test opens: PPM (P6, maxval 255) and PNG (libpng).
#pragma once
#include <string>
#include "pc/host/frame.h"

namespace pc {

// Each is written beside the target and renamed, so a reader never sees half a picture.
// False when the file cannot be written (nothing is left behind then).
bool write_ppm(const std::string& path, const Frame& frame);
bool write_png(const std::string& path, const Frame& frame);
// PNG when the name ends in .png (any case), PPM otherwise.
bool write_picture(const std::string& path, const Frame& frame);
bool names_png(const std::string& path);

}  // namespace pc

/*
 * Turns a Frame into a picture file. write_picture picks the format from the name, and both
 * writers pass a function that writes the contents to write_via_temporary, which runs it on a
 * ".part" file and renames that file only on success. The PNG side builds its row pointers before
 * entering png_body, because libpng may leave that function by longjmp.
 */
#include "pc/host/picture_files.h"
#include <png.h>
#include <strings.h>
#include <csetjmp>
#include <cstdio>
#include <functional>

namespace pc {

namespace {

bool write_via_temporary(const std::string& path, const std::function<bool(FILE*)>& body) {
    std::string temporary = path + ".part";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    bool ok = body(f);
    // fclose stands first so that the file is closed even after a failed body. Its result counts
    // too: buffered bytes may only now fail to reach the disk.
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

// libpng reports errors by longjmp: nothing with a destructor lives in this frame.
bool png_body(FILE* f, const Frame& frame, png_bytep* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // An error in the libpng calls below jumps back here, so this one branch frees both structs. A
    // failed info struct comes the same way, with null in its place.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_ppm(const std::string& path, const Frame& frame) {
    return write_via_temporary(path, [&](FILE* f) {
        std::fprintf(f, "P6\n%d %d\n255\n", frame.width, frame.height);
        return std::fwrite(frame.rgb.data(), 1, frame.rgb.size(), f) == frame.rgb.size();
    });
}

bool write_png(const std::string& path, const Frame& frame) {
    if (frame.empty()) return false;
    std::vector<png_bytep> rows(size_t(frame.height));
    for (int y = 0; y < frame.height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(frame.rgb.data() + size_t(y) * frame.width * 3);
    return write_via_temporary(path, [&](FILE* f) { return png_body(f, frame, rows.data()); });
}

bool names_png(const std::string& path) {
    // The length test keeps the pointer from starting before the string.
    return path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".png") == 0;
}

bool write_picture(const std::string& path, const Frame& frame) {
    return names_png(path) ? write_png(path, frame) : write_ppm(path, frame);
}

}  // namespace pc

// REMARQ writing a commented copy of an AVI file. The first two bytes give the length of the
// comment text taken from the front of the rest (mod 4096). Whatever the input, the AVI and
// the text file must come out of the run unchanged.
#include "fuzz/harness.h"
#include "fuzz/targets.h"
#include "remark/remarq.h"

namespace fuzz {

bool remarq_rewrite(const uint8_t* data, size_t size) {
    if (size < 2) return true;
    size_t text_size = (data[0] | (data[1] << 8)) % 4096;
    data += 2;
    size -= 2;
    if (text_size > size) text_size = size;
    const uint8_t* avi_data = data + text_size;
    const size_t avi_size = size - text_size;
    std::string text = put_file("COMMENT.TXT", data, text_size);
    std::string avi = put_file("IN.AVI", avi_data, avi_size);
    std::string out = scratch_dir() + "/OUT.AVI";
    run(remarq::run, {"remarq", avi, text, out});
    return file_holds(text, data, text_size) && file_holds(avi, avi_data, avi_size);
}

}  // namespace fuzz

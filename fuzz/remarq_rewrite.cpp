// REMARQ writing a commented copy of an AVI file; the first two bytes give the length
// of the comment text taken from the front of the input.
#include "fuzz/harness.h"
#include "remark/remarq.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t text_size = (data[0] | (data[1] << 8)) % 4096;
    data += 2;
    size -= 2;
    if (text_size > size) text_size = size;
    std::string text = fuzz::put_file("comment.txt", data, text_size);
    std::string avi = fuzz::put_file("in.avi", data + text_size, size - text_size);
    std::string out = fuzz::scratch_dir() + "/out.avi";
    fuzz::run(remarq::run, {"remarq", avi, text, out});
    return 0;
}

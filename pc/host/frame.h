// One picture of the visible screen, 8-bit RGB triples, top row first.
#pragma once
#include <vector>

namespace pc {

struct Frame {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool empty() const { return width == 0; }
};

}  // namespace pc

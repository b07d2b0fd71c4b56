// Builds small MPEG-1 video streams bit by bit: headers with chosen fields, and
// pictures of 16x16 whose one macroblock is coded in the fewest bits.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace torvo_test {

class StreamBuilder {
public:
    StreamBuilder& bits(uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) bit((value >> i) & 1);
        return *this;
    }
    StreamBuilder& bit(uint32_t b) {
        if (nbits_ % 8 == 0) bytes_.push_back(0);
        if (b) bytes_.back() |= uint8_t(0x80 >> (nbits_ % 8));
        ++nbits_;
        return *this;
    }
    // Zero bits up to the next byte boundary.
    StreamBuilder& align() {
        while (nbits_ % 8) bit(0);
        return *this;
    }
    StreamBuilder& start_code(uint32_t code) { return align().bits(code, 32); }
    StreamBuilder& raw(const std::vector<uint8_t>& b) {
        align();
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        nbits_ += 8 * b.size();
        return *this;
    }

    struct Sequence {
        int width = 16, height = 16, aspect = 1, rate = 3;
        uint32_t bit_rate = 0x3FFFF;
        int vbv = 20, cpf = 0;
        const uint8_t* intra = nullptr;      // 64 values in transmission order, or default
        const uint8_t* non_intra = nullptr;
    };
    StreamBuilder& sequence(const Sequence& s) {
        start_code(0x1B3).bits(uint32_t(s.width), 12).bits(uint32_t(s.height), 12);
        bits(uint32_t(s.aspect), 4).bits(uint32_t(s.rate), 4).bits(s.bit_rate, 18).bit(1);
        bits(uint32_t(s.vbv), 10).bit(uint32_t(s.cpf));
        for (const uint8_t* m : {s.intra, s.non_intra}) {
            bit(m != nullptr);
            if (m)
                for (int k = 0; k < 64; ++k) bits(m[k], 8);
        }
        return align();
    }
    StreamBuilder& sequence() { return sequence(Sequence{}); }
    StreamBuilder& gop(int hours = 0, int minutes = 0, int seconds = 0, int pictures = 0) {
        start_code(0x1B8).bit(0).bits(uint32_t(hours), 5).bits(uint32_t(minutes), 6).bit(1);
        return bits(uint32_t(seconds), 6).bits(uint32_t(pictures), 6).bit(1).bit(0).align();
    }
    // Picture header; f_code 1 for the vectors. The slice follows unless no_slice.
    StreamBuilder& picture(char type, int temp_ref = 0, bool with_slice = true) {
        int t = type == 'I' ? 1 : type == 'P' ? 2 : type == 'B' ? 3 : 4;
        start_code(0x100).bits(uint32_t(temp_ref), 10).bits(uint32_t(t), 3).bits(0xFFFF, 16);
        if (t == 2 || t == 3) bit(0).bits(1, 3);
        if (t == 3) bit(0).bits(1, 3);
        bit(0).align();  // no extra information
        if (with_slice) slice(type);
        return *this;
    }
    // Slice 1 with one macroblock: intra with zero DC differences, or a zero vector
    // copy from the reference(s) without coefficients.
    StreamBuilder& slice(char type) {
        start_code(0x101).bits(8, 5).bit(0);  // quant_scale 8, no extra information
        bit(1);                               // macroblock_address_increment 1
        if (type == 'I' || type == 'D') {
            bit(1);                                     // intra
            for (int b = 0; b < 4; ++b) bits(0b100, 3).bits(0b10, 2);  // dc size 0, end
            for (int b = 0; b < 2; ++b) bits(0b00, 2).bits(0b10, 2);
            if (type == 'D') bit(1);                    // end_of_macroblock
        } else if (type == 'P') {
            bits(0b001, 3).bit(1).bit(1);               // forward, not coded; vector (0,0)
        } else {
            bits(0b10, 2).bit(1).bit(1).bit(1).bit(1);  // interpolated, not coded
        }
        return align();
    }
    StreamBuilder& end() { return start_code(0x1B7); }

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    size_t size() const { return bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
    size_t nbits_ = 0;
};

}  // namespace torvo_test

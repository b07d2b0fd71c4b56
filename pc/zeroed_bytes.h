// A fixed block of bytes that reads as zeros and takes no host memory until written: a
// program that never draws does not pay for the megabyte of video memory, and a machine
// built and dropped per run touches only what it used. The block is mapped from the system
// directly, between two inaccessible pages: a stray access just past its end faults at once
// instead of reaching other memory, and so does one before its start when the size is whole
// pages (the machine's blocks are).
#pragma once
#include <sys/mman.h>
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <new>

namespace pc {

class zeroed_bytes {
public:
    explicit zeroed_bytes(size_t n) : size_(n) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        mapped_ = (n + page - 1) / page * page + 2 * page;
        void* p = mmap(nullptr, mapped_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        base_ = static_cast<uint8_t*>(p);
        if (mprotect(base_ + page, mapped_ - 2 * page, PROT_READ | PROT_WRITE) != 0) {
            munmap(base_, mapped_);
            throw std::bad_alloc();
        }
        // The block ends where the guard page begins, give or take its 64-byte alignment.
        uintptr_t start = reinterpret_cast<uintptr_t>(base_ + mapped_ - page - n) & ~uintptr_t(63);
        bytes_ = reinterpret_cast<uint8_t*>(start);
    }
    ~zeroed_bytes() { munmap(base_, mapped_); }
    zeroed_bytes(const zeroed_bytes&) = delete;
    zeroed_bytes& operator=(const zeroed_bytes&) = delete;

    uint8_t* data() { return bytes_; }
    const uint8_t* data() const { return bytes_; }
    size_t size() const { return size_; }
    uint8_t& operator[](size_t i) { return bytes_[i]; }
    uint8_t operator[](size_t i) const { return bytes_[i]; }

private:
    uint8_t* base_;
    uint8_t* bytes_;
    size_t size_, mapped_;
};

}  // namespace pc

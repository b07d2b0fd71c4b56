// The program's prefix and command tail, memory blocks, vectors, time, date, exit.
#include <unistd.h>
#include <ctime>
#include <cstring>
#include "pc/clock.h"
#include "pc/dos/dos_impl.h"
#include "pc/virtual_pc.h"
#include "pc/memory.h"
#include "pc/sanitizer.h"

namespace pc {

namespace {

uint32_t budget_paragraphs(const MachineConfig& c) {
    if (c.memory_kb == 0) return 0xFFFFFFFF;  // whatever conventional memory is left
    return c.memory_kb * 64;
}

}  // namespace

Dos::Impl::Impl(VirtualPc& machine)
    : m(machine), blocks(kPspSegment, kProgramParagraphs, kMemoryTop, budget_paragraphs(machine.config())) {
    for (int i = 0; i < 256; ++i) vectors[i] = {kDosVectorSegment, uint16_t(i * 4)};
    mark_free_memory();
}

void Dos::Impl::mark_free_memory() {
    if (!kAddressSanitizer) return;
    uint8_t* base = m.memory().at(0, 0);
    uint32_t arena = uint32_t(kPspSegment) << 4;
    unpoison(base + arena, Memory::kSize - arena);
    blocks.for_each_free([base](uint32_t segment, uint32_t paragraphs) { poison(base + (segment << 4), paragraphs << 4); });
    poison(base + (uint32_t(kMemoryTop) << 4), Memory::kSize - (uint32_t(kMemoryTop) << 4));
}

Dos::Dos(VirtualPc& m) : impl_(new Impl(m)) {
    impl_->out_is_tty = m.config().out_fd >= 0 && isatty(m.config().out_fd);
    impl_->err_is_tty = m.config().err_fd >= 0 && isatty(m.config().err_fd);
    uint8_t* psp = m.far_ptr(kPspSegment, 0);
    std::memset(psp, 0, 0x100 + kMaxTail + 2);
    psp[0] = 0xCD;  // INT 20h, as every prefix starts
    psp[1] = 0x20;
    psp[2] = uint8_t(kMemoryTop);
    psp[3] = uint8_t(kMemoryTop >> 8);
    psp[0x81] = 0x0D;
    // Until the program sets its own, the DTA is the second half of its prefix, as on DOS.
    impl_->dta = psp + 0x80;
    impl_->dta_size = 0x80;
}

Dos::~Dos() {
    release_output();
    close_all();
    unpoison(impl_->m.memory().at(0, 0), Memory::kSize);
}

uint16_t Dos::psp_segment() const { return kPspSegment; }
const char* Dos::command_tail() const { return impl_->tail.c_str(); }

void Dos::set_command_line(int argc, char** argv) {
    impl_->typed_words.clear();
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        impl_->typed_words.push_back(argv[i]);
        tail += ' ';
        tail += argv[i];
    }
    if (tail.size() > kMaxTail) tail.resize(kMaxTail);
    impl_->tail = tail;
    // The tail runs past the usual 128 bytes of the prefix into the program's own
    // block, which nothing else uses here, so 255 bytes fit whole.
    uint8_t* psp = impl_->m.far_ptr(kPspSegment, 0);
    psp[0x80] = uint8_t(tail.size());
    std::memcpy(psp + 0x81, tail.data(), tail.size());
    psp[0x81 + tail.size()] = 0x0D;
}

DosResult Dos::allocate(uint16_t paragraphs) {
    uint16_t segment = 0, largest = 0;
    if (!impl_->blocks.allocate(paragraphs, segment, largest)) return {true, kInsufficientMemory};
    impl_->mark_free_memory();
    return {false, segment};
}

uint16_t Dos::largest_free() const { return impl_->blocks.largest_free(); }

DosResult Dos::free(uint16_t segment) {
    if (!impl_->blocks.free(segment)) return {true, kInvalidBlock};
    impl_->mark_free_memory();
    return {};
}

DosResult Dos::resize(uint16_t segment, uint16_t paragraphs) {
    uint16_t error = 0, largest = 0;
    if (!impl_->blocks.resize(segment, paragraphs, error, largest)) return {true, error};
    impl_->mark_free_memory();
    return {};
}

uint16_t Dos::get_strategy() const { return impl_->blocks.strategy(); }

DosResult Dos::set_strategy(uint16_t strategy) {
    if (!impl_->blocks.set_strategy(strategy)) return {true, kInvalidFunction};
    return {};
}

void Dos::set_vector(uint8_t n, FarPtr handler) { impl_->vectors[n] = handler; }
FarPtr Dos::get_vector(uint8_t n) const { return impl_->vectors[n]; }

void Dos::ctrl_break() {
    FarPtr v = impl_->vectors[0x1B];
    if (impl_->m.is_routine(v)) impl_->m.call_routine(v);
    else impl_->break_flag = true;  // DOS's own 1Bh handler: Ctrl-C at the next console call
}

TimeOfDay Dos::time_of_day() {
    Clock& clock = impl_->m.clock();
    uint64_t us = clock.now_us();  // a reading of the clock, which moves a virtual one on
    if (!clock.is_virtual()) {
        // A real clock reads the host's local time of day.
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        time_t now = ts.tv_sec;
        tm local{};
        localtime_r(&now, &local);
        return {uint8_t(local.tm_hour), uint8_t(local.tm_min), uint8_t(local.tm_sec),
                uint8_t(ts.tv_nsec / 10000000)};
    }
    uint64_t hundredths = (us / 10000) % 8640000;  // a virtual clock starts at midnight
    return {uint8_t(hundredths / 360000), uint8_t(hundredths / 6000 % 60), uint8_t(hundredths / 100 % 60),
            uint8_t(hundredths % 100)};
}

uint8_t Dos::set_date(uint16_t year, uint8_t month, uint8_t day) {
    // A real date is accepted but not applied: the host's clock is not the program's to
    // change. Anything else is refused, as DOS does; that is also the answer that tells
    // the DESQview probe (CX=4445h, DX=5351h) that DESQview is absent.
    static constexpr uint8_t kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return 0xFF;
    bool leap = year % 4 == 0;  // every such year from 1980 to 2099
    if (month == 2 && day == 29 && !leap) return 0xFF;
    return 0;
}

void Dos::exit(uint8_t code) { throw ProgramExit{code}; }

}  // namespace pc

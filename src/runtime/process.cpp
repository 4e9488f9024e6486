/*
 * Holds the single binding of machine and PSP segment that attach_process sets; machine() throws
 * until then, and the segment queries add fixed paragraph distances to the PSP.
 */
#include "runtime/process.h"

#include <stdexcept>

namespace {
struct ProcessBinding {
    Machine* machine = nullptr;
    uint16_t psp = 0;
};
ProcessBinding binding = {};
}  // namespace

Machine& machine() {
    if (binding.machine == nullptr) throw std::logic_error("no machine attached to the process");
    return *binding.machine;
}

uint16_t psp_segment() { return binding.psp; }
uint16_t code_segment() { return static_cast<uint16_t>(binding.psp + image::code_paragraphs_after_psp); }
// A PSP of 1000h puts the data segment at 1050h.
uint16_t data_segment() { return static_cast<uint16_t>(binding.psp + image::data_paragraphs_after_psp); }

void attach_process(Machine& m, uint16_t psp) {
    binding.machine = &m;
    binding.psp = psp;
}

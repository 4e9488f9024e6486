// What the unit's fused sequences (fused_operations.cpp) share with the unit
// itself: the steps that account an engine's flags to the unit's state, and
// the marks a result bears when its flags must be learnt exactly.
#pragma once

#include <cstdint>

#include "arithmetic/values.h"
#include "arithmetic/x87_engines.h"

namespace unit_steps {

// The exceptions an engine reported for one step: they join the status word,
// and an unmasked one faults (at once in software mode, through the
// coprocessor's error line otherwise).
void account(uint16_t flags);
// The same without the fault: flags known to be masked, or read afterwards.
void join_status_flags(uint16_t flags);

// The cheap way to run the hardware engine: the flags pile up in the host's
// status word unread. It serves as long as only invalid operation, zero
// divide and overflow are unmasked, because each of those marks the result
// under the masked response: a NaN, an infinity, the largest finite value
// (or an unordered compare). Only such a result is run again exactly to learn
// its flags; the piled-up flags join the status word first (take_host_flags).
bool sticky_flags_serve();
void take_host_flags();

constexpr HardwareEngine::FlagMode sticky_mode = HardwareEngine::FlagMode::Sticky;

// NaN, infinity, or the largest finite value (in any of the three
// precisions its top 24 significand bits are ones).
// (These and the other tests of a result are function objects, so that each
// operation's instantiation of the unit's run of it has them inline.)
constexpr auto marked_extended = [](ExtendedReal r) {
    uint16_t biased = r.sign_exponent & 0x7FFF;
    return biased == 0x7FFF || (biased == 0x7FFE && (r.significand >> 40) == 0xFFFFFF);
};
constexpr auto marked_single = [](uint32_t bits) {
    return (bits & ~single_field::sign) >= single_field::exponent - 1;
};
constexpr auto marked_double = [](uint64_t bits) { return (bits & 0x7FFFFFFFFFFFFFFFull) >= 0x7FEFFFFFFFFFFFFFull; };

inline bool normal_extended(ExtendedReal r) {
    uint32_t biased = r.sign_exponent & 0x7FFFu;
    return biased - 1u < 0x7FFEu && (r.significand >> 63) != 0;
}

}  // namespace unit_steps

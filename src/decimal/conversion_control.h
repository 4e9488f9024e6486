// How the decimal conversions meet the arithmetic unit: the control word
// they run under, and exact moves of integers, Singles and doubles into the
// 80-bit format.
#pragma once

#include <cstdint>

#include "arithmetic/arithmetic.h"

// Each gives the same bits as the unit's load would, and no rounding is
// involved, so they are plain integer work on the representation. An
// infinity or NaN goes through the unit's load, with its flags and faults.
ExtendedReal extended_of_integer(uint64_t value);
ExtendedReal extended_of_single(Single value);
ExtendedReal extended_of_double(uint64_t bits);

// While one conversion runs: the exception masks of the current control word
// are kept, the precision is forced to a 64-bit significand and the rounding
// to nearest; the previous word is loaded again on leaving (also when an
// error unwinds through the conversion).
class ConversionControl {
public:
    ConversionControl();
    ~ConversionControl();
    ConversionControl(const ConversionControl&) = delete;
    ConversionControl& operator=(const ConversionControl&) = delete;

private:
    ArithmeticControl saved_;
};

// The angle formula: degrees, minutes and seconds to decimal degrees, the
// one computation every front end shares, so that a value computed anywhere
// is bit for bit the one the dialogue shows.
#pragma once

#include "arithmetic/arithmetic.h"
#include "arithmetic/fused_operations.h"

// (minutes / 60 + degrees) + seconds / 3600, each step in the 80-bit format
// under the control word, with one rounding at the store to a Single. A
// result beyond the Single range raises error 6 (Overflow) through
// raise_error; the sequence ends with a wait, so the error comes before the
// caller goes on.
Single decimal_degrees(Single degrees, Single minutes, Single seconds);

// The formula for many rows in a row (the batch): the value decimal_degrees
// gives, bit for bit, with the steps run straight on the unit's engine
// under the control word the run found (see StraightRun). A row that would
// fault runs the steps one by one, which raises the error.
class AngleFormulaRun {
public:
    Single operator()(Single degrees, Single minutes, Single seconds) const;

private:
    StraightRun run_;
};

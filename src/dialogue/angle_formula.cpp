#include "dialogue/angle_formula.h"

namespace {

constexpr Single sixty = {0x42700000};               // 60
constexpr Single thirty_six_hundred = {0x45610000};  // 3600

}  // namespace

Single decimal_degrees(Single degrees, Single minutes, Single seconds) {
    // The order of the steps and the extended intermediates decide the last
    // bit: 215, 32, 53 gives 43578C4Dh, where rounding every step to a
    // Single would give the next value up.
    ExtendedReal t1 = fp_div(fp_load_single(minutes), fp_load_single(sixty));
    ExtendedReal t2 = fp_add(t1, fp_load_single(degrees));
    ExtendedReal t3 = fp_div(fp_load_single(seconds), fp_load_single(thirty_six_hundred));
    ExtendedReal t4 = fp_add(t2, t3);
    Single result = store_single(t4);
    arithmetic_wait();
    return result;
}

Single AngleFormulaRun::operator()(Single degrees, Single minutes, Single seconds) const {
    Single result;
    if (run_.quotient_sum(degrees, minutes, sixty, seconds, thirty_six_hundred, result)) return result;
    return decimal_degrees(degrees, minutes, seconds);
}

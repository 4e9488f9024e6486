// The unit's fused sequences: each runs a fixed sequence of the unit's
// operations in one call on the engine, and falls back to the operations one
// by one wherever the engine's flags cannot tell what the steps would.
#include "arithmetic/fused_operations.h"

#include "arithmetic/arithmetic_internal.h"
#include "arithmetic/x87_engines.h"
#include "arithmetic/x87_software.h"

using namespace unit_steps;

ExtendedReal fp_multiply_chain(ExtendedReal x, const ExtendedReal* const* factors, int count) {
    const ArithmeticControl control = arithmetic_control();
    auto step_by_step = [&] {
        for (int i = 0; i < count; ++i) x = fp_mul(x, *factors[i]);
        return x;
    };
    if (count <= 0) return x;
    // An unmasked underflow is raised for exact tiny products too, which the
    // raw flags do not tell: step by step then.
    if (!(control & x87_flag::underflow)) return step_by_step();
    return on_engine(engine_in_use(), [&](auto engine) -> ExtendedReal {
        constexpr uint16_t marked_flags = x87_flag::invalid | x87_flag::zero_divide | x87_flag::overflow;
        if constexpr (decltype(engine)::sticky_flags) {
            if (sticky_flags_serve()) {
                // Only invalid, zero divide and overflow can fault here. Under
                // round to nearest each of them, raised anywhere in the chain,
                // marks the product (a NaN or an infinity stays one through the
                // later steps); under the other roundings the host's status
                // word tells. When one may have been raised, the chain's own
                // flags are dropped and the steps run one by one.
                //
                // With normal factors the steps after the first marked product
                // raise nothing (an infinity or a quiet NaN times a normal
                // number), so all the chain's flags are those of the steps up
                // to the fault, and the status word need not be read before it.
                bool nearest = (control & x87_control::rounding_mask) == x87_control::round_nearest;
                bool normal_factors = true;
                for (int i = 0; i < count; ++i) normal_factors = normal_factors && normal_extended(*factors[i]);
                uint16_t unused = 0;
                if (nearest && normal_factors) {
                    ExtendedReal r = engine.multiply_chain(x, factors, count, control, unused, sticky_mode);
                    if (!marked_extended(r)) return r;
                    take_host_flags();
                    return step_by_step();
                }
                uint16_t before = engine.host_flags();
                if (before & marked_flags) {
                    take_host_flags();
                    before = 0;
                }
                ExtendedReal r = engine.multiply_chain(x, factors, count, control, unused, sticky_mode);
                if (nearest ? !marked_extended(r) : !(engine.host_flags() & marked_flags)) return r;
                engine.clear_host_flags();
                join_status_flags(before);
                return step_by_step();
            }
        }
        uint16_t flags = 0;
        ExtendedReal r = engine.multiply_chain(x, factors, count, control, flags);
        // A fault inside the chain would have stopped it there.
        if (flags & ~control & x87_flag::all) return step_by_step();
        account(flags);
        return r;
    });
}

bool fp_multiply_chain_to_double(ExtendedReal x, const ExtendedReal* const* factors, int count,
                                 const ExtendedReal& limit, uint64_t& bits) {
    const ArithmeticControl control = arithmetic_control();
    auto step_by_step = [&] {
        ExtendedReal product = fp_multiply_chain(x, factors, count);
        if (extended_at_least(product, limit)) return false;
        bits = fp_store_double(product);
        return true;
    };
    return on_engine(engine_in_use(), [&](auto engine) {
        constexpr uint16_t none_unmasked = 0;
        if constexpr (!decltype(engine)::sticky_flags) {
            if (control & x87_flag::underflow) {
                // The raw steps with their flags, accounted at once when none
                // of them faults.
                uint16_t flags = 0;
                ExtendedReal product = engine.multiply_chain(x, factors, count, control, flags);
                if ((flags & ~control & x87_flag::all) == none_unmasked) {
                    if (extended_at_least(product, limit)) {
                        account(flags);
                        return false;
                    }
                    uint64_t d = engine.store_double(product, control, flags);
                    if ((flags & ~control & x87_flag::all) == none_unmasked) {
                        account(flags);
                        bits = d;
                        arithmetic_wait();
                        return true;
                    }
                }
            }
        } else {
            // The fused form on the coprocessor needs products known to be
            // positive normal numbers (so that no step can fault and the
            // compare with the limit raises nothing): positive normal operands
            // whose exponents add up, step by step, to normal ones with room
            // for a carry in each step. The limit must be a positive normal
            // double's value.
            auto positive_normal = [](const ExtendedReal& r) {
                return !(r.sign_exponent & 0x8000) && normal_extended(r);
            };
            int32_t limit_exponent = static_cast<int32_t>(limit.sign_exponent & 0x7FFF) - extended_bias;
            bool limit_is_double = positive_normal(limit) && (limit.significand & 0x7FF) == 0 &&
                                   limit_exponent >= -1022 && limit_exponent <= 1023;
            bool fits = count >= 0 && count <= max_chain_factors && limit_is_double && positive_normal(x);
            int32_t biased = x.sign_exponent & 0x7FFF;
            for (int i = 0; i < count && fits; ++i) {
                fits = positive_normal(*factors[i]);
                biased += static_cast<int32_t>(factors[i]->sign_exponent & 0x7FFF) - extended_bias;
                fits = fits && biased >= 1 && biased + i + 1 <= 0x7FFE;
            }
            // At 64 bits, round to nearest, as the conversions run.
            constexpr uint16_t precision_and_rounding = x87_control::precision_mask | x87_control::rounding_mask;
            if (sticky_flags_serve() && fits &&
                (control & precision_and_rounding) == (x87_control::precision_64 | x87_control::round_nearest)) {
                // The product can bear no mark; a stored value with one is
                // made again step by step.
                uint64_t limit_bits = (static_cast<uint64_t>(limit_exponent + 1023) << 52) |
                                      ((limit.significand >> 11) & 0x000FFFFFFFFFFFFF);
                uint16_t unused = 0;
                uint64_t d = 0;
                if (!engine.multiply_chain_store_double(x, factors, count, limit_bits, control, d, unused,
                                                        sticky_mode))
                    return false;
                if (!marked_double(d)) {
                    bits = d;
                    arithmetic_wait();
                    return true;
                }
                take_host_flags();
            }
        }
        return step_by_step();
    });
}

Single fp_store_single_of_double(uint64_t bits) {
    const ArithmeticControl control = arithmetic_control();
    return on_engine(engine_in_use(), [&](auto engine) -> Single {
        if constexpr (decltype(engine)::sticky_flags) {
            uint32_t field = static_cast<uint32_t>(bits >> 52) & 0x7FF;
            bool loads_quietly = field - 1u < 0x7FEu || (bits << 1) == 0;
            if (sticky_flags_serve() && loads_quietly) {
                uint16_t unused = 0;
                uint32_t stored = engine.store_single_of_double(bits, control, unused, sticky_mode);
                if (!marked_single(stored)) {
                    arithmetic_wait();
                    return {stored};
                }
                take_host_flags();
            }
        }
        // The double's exact value; an infinity or a NaN goes through the
        // load with its flags and faults.
        if (((bits >> 52) & 0x7FF) == 0x7FF) return store_single(fp_load_double(bits));
        uint16_t exact = 0;
        ExtendedReal value = x87_software::load_double(bits, exact);
        if constexpr (!decltype(engine)::sticky_flags) {
            if (control & x87_flag::underflow) {
                uint16_t flags = 0;
                uint32_t stored = engine.store_single(value, control, flags);
                if ((flags & ~control & x87_flag::all) == 0) {
                    account(flags);
                    arithmetic_wait();
                    return {stored};
                }
            }
        }
        return store_single(value);
    });
}

StraightRun::StraightRun()
    : engine_(engine_in_use()), control_(arithmetic_control()), straight_(sticky_flags_serve()), host_control_(0) {
    on_engine(engine_, [&](auto engine) {
        if constexpr (decltype(engine)::sticky_flags) {
            if (straight_) host_control_ = x87_hardware::enter_straight_run(control_);
        }
    });
}

StraightRun::~StraightRun() {
    on_engine(engine_, [&](auto engine) {
        if constexpr (decltype(engine)::sticky_flags) {
            if (straight_) x87_hardware::leave_straight_run(host_control_);
        }
    });
}

bool StraightRun::quotient_sum(Single a, Single b, Single c, Single d, Single e, Single& result) const {
    if (!straight_) return false;
    // Only invalid operation, zero divide and overflow are unmasked; each of
    // them, raised in any step, leaves a NaN or an infinity that the later
    // steps keep, or makes the store's overflow, so that a result without a
    // mark is one no step faulted on.
    return on_engine(engine_, [&](auto engine) {
        uint32_t bits;
        if constexpr (decltype(engine)::sticky_flags) {
            uint16_t before = 0;
            bits = x87_hardware::straight_quotient_sum(a.bits, b.bits, c.bits, d.bits, e.bits, before);
            if (marked_single(bits)) {
                // The steps run again one by one give the flags up to the
                // fault; the sequence's own are dropped.
                engine.clear_host_flags();
                join_status_flags(before);
                return false;
            }
        } else {
            uint16_t flags = 0;
            ExtendedReal first = engine.div(engine.load_single(b.bits, flags), engine.load_single(c.bits, flags),
                                            control_, flags);
            ExtendedReal second = engine.div(engine.load_single(d.bits, flags), engine.load_single(e.bits, flags),
                                             control_, flags);
            ExtendedReal sum = engine.add(engine.add(first, engine.load_single(a.bits, flags), control_, flags),
                                          second, control_, flags);
            bits = engine.store_single(sum, control_, flags);
            if (marked_single(bits)) return false;
            join_status_flags(flags);
        }
        arithmetic_wait();
        result = {bits};
        return true;
    });
}

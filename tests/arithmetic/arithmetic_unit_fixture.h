// The arithmetic unit started on a stand-in PC, for tests run on both
// engines: the equipment list reports a coprocessor exactly for the hardware
// engine, and errors are trapped the way numeric entry traps them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "arithmetic/arithmetic.h"
#include "arithmetic/arithmetic_operands.h"
#include "lifecycle/coprocessor.h"
#include "lifecycle/lifecycle.h"
#include "runtime/process.h"
#include "runtime/run_time_errors.h"
#include "pc/pc.h"
#include "host/scripted_host.h"
#include "support/engines.h"

namespace arithmetic_unit_fixture {

using arithmetic_operands::x;

// What a trapping intercept (as numeric entry sets one) receives.
struct RaisedError {
    ErrorCode code;
};
inline void throw_raised(ErrorCode code) { throw RaisedError{code}; }

class UnitFixture : public testing::TestWithParam<EngineKind> {
protected:
    PcSettings settings;  // a derived SetUp may change it before this one runs
    ScriptedHost host;
    std::unique_ptr<StandInPc> pc;

    void SetUp() override {
        settings.coprocessor = GetParam() == EngineKind::Hardware;
        pc = std::make_unique<StandInPc>(settings, host);
        reset_for_fresh_load(*pc, pc->load_process());
        init_arithmetic(0);
        set_error_intercept(throw_raised);
    }

    // The error that `code` raises by its end (after a wait), 0 for none.
    template <typename F>
    ErrorCode error_of(F&& code) {
        try {
            code();
            arithmetic_wait();
        } catch (const RaisedError& e) {
            return e.code;
        }
        return 0;
    }

    void TearDown() override {
        clear_error_intercept();
        if (pc) end_arithmetic();
    }
};

}  // namespace arithmetic_unit_fixture

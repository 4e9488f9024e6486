// Fixtures shared by the tests of the decimal conversions and of the console: the two
// arithmetic engines as a test parameter, and a small machine with the text
// screen started on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/display_adapter.h"
#include "console/text_screen.h"
#include "arithmetic/arithmetic.h"
#include "lifecycle/lifecycle.h"
#include "runtime/process.h"
#include "runtime/run_time_errors.h"
#include "pc/pc.h"
#include "host/scripted_host.h"
#include "support/engines.h"

// Runs each case on one engine of this build.
class OnEachEngine : public testing::TestWithParam<EngineKind> {
protected:
    void SetUp() override {
        previous_ = engine_in_use();
        // The unit as start-up leaves it, with no fault line from an earlier
        // run connected.
        start_arithmetic_unit(GetParam());
        selected_ = true;
    }
    void TearDown() override {
        if (!selected_) return;
        set_arithmetic_control(start_control_word);
        select_engine(previous_);
    }

private:
    EngineKind previous_ = EngineKind::Hardware;
    bool selected_ = false;
};

#define INSTANTIATE_ON_BOTH_ENGINES(fixture)                                                              \
    INSTANTIATE_TEST_SUITE_P(Engines, fixture, testing::ValuesIn(test_engines::built), test_engines::name)

// The stand-in PC with a loaded process and the text screen started on its
// 80 x 25 colour text mode.
struct ScreenMachine {
    PcSettings settings;
    ScriptedHost host;
    std::unique_ptr<StandInPc> pc;

    ScreenMachine() {
        pc = std::make_unique<StandInPc>(settings, host);
        reset_for_fresh_load(*pc, pc->load_process());
        start_screen();
        set_console_redirection({});
    }
    ~ScreenMachine() { pc->shut_down(); }
    ScreenMachine(const ScreenMachine&) = delete;
    ScreenMachine& operator=(const ScreenMachine&) = delete;

    // The shown text of a 1-based row, trailing blanks removed.
    std::string row_text(int row) const {
        VideoBios::View v = pc->video().view();
        std::string text;
        for (int c = 0; c < v.columns; ++c)
            text += static_cast<char>(
                pc->memory().byte(v.page_linear + static_cast<uint32_t>(((row - 1) * v.columns + c) * 2)));
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }
};

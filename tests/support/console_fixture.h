// A stand-in PC with only the console started: for tests of the text
// screen and what builds on it, without running the dialogue.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/display_adapter.h"
#include "console/text_screen.h"
#include "lifecycle/lifecycle.h"
#include "runtime/process.h"
#include "runtime/run_time_errors.h"
#include "pc/pc.h"
#include "host/scripted_host.h"
#include "support/recording_machine.h"

class ConsoleFixture : public ::testing::Test {
protected:
    PcSettings settings;
    ScriptedHost host;
    std::unique_ptr<StandInPc> pc;
    // The program's side of the seam: every call it makes is logged here.
    std::unique_ptr<RecordingMachine> seam;

    // Builds the machine and starts the console as start-up does.
    // The host's handles follow the redirection asked for.
    void start(ConsoleRedirection redirection = {}) {
        host.input_kind = redirection.input_redirected ? HandleKind::File : HandleKind::Console;
        host.output_kind = redirection.output_redirected ? HandleKind::File : HandleKind::Console;
        seam.reset();
        pc = std::make_unique<StandInPc>(settings, host);
        seam = std::make_unique<RecordingMachine>(*pc);
        reset_for_fresh_load(*seam, pc->load_process());
        start_screen();
        set_console_redirection(redirection);
    }

    // The INT 10h calls made since the log was last cleared.
    std::vector<std::string> video_calls() const {
        std::vector<std::string> calls;
        for (const MachineCall& c : seam->calls)
            if (c.kind == MachineCall::Kind::Interrupt && c.number == 0x10) calls.push_back(describe_video_call(c.in));
        return calls;
    }

    struct Cell {
        uint8_t ch, attribute;
    };
    Cell cell(int row, int column) const {
        VideoBios::View v = pc->video().view();
        uint32_t at = v.page_linear + static_cast<uint32_t>(((row - 1) * v.columns + (column - 1)) * 2);
        return {pc->memory().byte(at), pc->memory().byte(at + 1)};
    }

    std::string row_text(int row) const {
        std::string text;
        for (int c = 1; c <= pc->video().view().columns; ++c) text += static_cast<char>(cell(row, c).ch);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }

    std::string screen_text() const {
        std::string text;
        for (int r = 1; r <= pc->video().view().rows; ++r) text += row_text(r) + "\n";
        return text;
    }

    // Fills every cell with a marker so a test sees which cells it wrote.
    void mark_screen(uint8_t ch = '#', uint8_t attribute = 0x1F) {
        VideoBios::View v = pc->video().view();
        for (uint32_t i = 0; i < static_cast<uint32_t>(v.columns * v.rows); ++i) {
            pc->memory().set_byte(v.page_linear + i * 2, ch);
            pc->memory().set_byte(v.page_linear + i * 2 + 1, attribute);
        }
    }

    // Runs code that is expected to end the process, under start-up's end
    // (a run-time error reported, Break); gives the exit code.
    template <typename F>
    int run_to_exit(F&& code) {
        struct DidNotEnd {};
        try {
            run_to_the_end([&] {
                code();
                throw DidNotEnd{};
            });
        } catch (const ProcessExit& end) {
            return end.exit_code;
        } catch (const DidNotEnd&) {
        }
        ADD_FAILURE() << "the process did not end";
        return -1;
    }
};

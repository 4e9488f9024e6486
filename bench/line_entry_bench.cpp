// The line editor on the stand-in PC: a full line typed ahead (placed in
// groups of 16) against the same line typed one key per wait (placed key by
// key), and a 300-byte redirected line.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "console/display_adapter.h"
#include "console/line_editor.h"
#include "console/text_screen.h"
#include "lifecycle/lifecycle.h"
#include "runtime/process.h"
#include "runtime/run_time_errors.h"
#include "pc/pc.h"
#include "host/scripted_host.h"

namespace {

// Times read_entry_line() on one line of digits that reaches it in one of three ways: keys queued
// beforehand, keys that arrive only during waits, or bytes of redirected input. Every pass builds
// a new host and PC with the timer paused, because reading uses up the input and changes the
// screen. The process is loaded and the screen started before the redirection and cursor are set.
enum class Typing { Ahead, OneKeyPerWait, Redirected };

void edit_line(benchmark::State& state, Typing typing, int chars) {
    std::string line;
    for (int i = 0; i < chars; ++i) line += static_cast<char>('0' + i % 10);
    for (auto _ : state) {
        state.PauseTiming();
        ScriptedHost host;
        PcSettings settings;
        if (typing == Typing::Redirected) {
            host.input_kind = HandleKind::File;
            host.input = line + "\r";
        } else {
            for (char c : line) {
                if (typing == Typing::Ahead) {
                    host.type(static_cast<uint8_t>(c));
                } else {
                    host.type_while_waiting(static_cast<uint8_t>(c));
                }
            }
            // Enter comes during a wait even for the line typed ahead, so the editor has to run
            // out of queued keys before the line can end.
            host.type_while_waiting(0x1C0D);
        }
        // The host is declared earlier in the pass, so it outlives the PC built on it.
        auto pc = std::make_unique<StandInPc>(settings, host);
        reset_for_fresh_load(*pc, pc->load_process());
        start_screen();
        set_console_redirection({typing == Typing::Redirected, false});
        set_cursor({5, 1});
        state.ResumeTiming();
        EditLine result = read_entry_line();
        benchmark::DoNotOptimize(result.length);
    }
    // Reports the rate in characters, which makes the 255 and 300 character lines comparable; the
    // ending Enter or carriage return is not counted.
    state.SetItemsProcessed(state.iterations() * chars);
}

void BM_LineTypedAhead(benchmark::State& state) { edit_line(state, Typing::Ahead, 255); }
void BM_LineOneKeyPerWait(benchmark::State& state) { edit_line(state, Typing::OneKeyPerWait, 255); }
void BM_RedirectedLongLine(benchmark::State& state) { edit_line(state, Typing::Redirected, 300); }

BENCHMARK(BM_LineTypedAhead);
BENCHMARK(BM_LineOneKeyPerWait);
BENCHMARK(BM_RedirectedLongLine);

}  // namespace

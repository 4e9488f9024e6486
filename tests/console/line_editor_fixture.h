// The console started on the stand-in PC, with the line editor's state
// recorded each time it waits for a key.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "console/keyboard_internal.h"
#include "console/line_editor.h"
#include "console/line_editor_internal.h"
#include "support/console_fixture.h"

// What the user sees while the editor waits for a key.
struct EditorWait {
    std::string text;
    int cursor = 0;
    bool insert_mode = false;
    int pending = 0;
    unsigned bells = 0;
    int cursor_row = 0, cursor_column = 0;  // the BIOS cursor, 1-based
    uint16_t cursor_shape = 0;
    std::string key_row;            // the function-key line, row 25
    std::vector<std::string> rows;  // the watched rows
};

class LineEditorFixture : public ConsoleFixture {
protected:
    std::vector<EditorWait> waits;
    std::vector<int> watched_rows;  // rows whose text each wait records

    // The console started on the usual machine, whose keyboard BIOS gives the
    // enhanced keyboard's codes.
    void start_entry(ConsoleRedirection redirection = {}, bool enhanced_keyboard = true) {
        host.keys.clear();
        host.input.clear();
        host.input_position = 0;
        host.output.clear();
        host.bells = 0;
        start(redirection);  // the keyboard and the editor reset with the rest
        set_enhanced_keyboard_in_use(enhanced_keyboard);
        waits.clear();
        watched_rows.clear();
        current() = this;
        set_key_wait_probe(&record);
    }

    void TearDown() override {
        set_key_wait_probe(nullptr);
        current() = nullptr;
    }

    // Text written at a place, as a prompt is.
    void prompt_at(uint8_t row, uint8_t column, const std::string& text) {
        set_cursor({row, column});
        write_text(TextString(text));
    }

    // Keys typed one at a time, each once the editor waits for it.
    void press(const std::vector<uint16_t>& codes) {
        for (uint16_t code : codes) host.type_while_waiting(code);
    }
    void press_text(const std::string& text) {
        for (unsigned char c : text) host.type_while_waiting(c);
    }
    // Keys typed ahead, all of them there before the editor looks.
    void type_ahead(const std::string& text) { host.type_text(text); }

    // Runs the editor until the script has no more keys; gives what showed
    // at the last wait.
    EditorWait edit_until_keys_run_out() {
        EXPECT_THROW(read_entry_line(), ScriptExhausted);
        if (waits.empty()) return {};
        return waits.back();
    }

private:
    static LineEditorFixture*& current() {
        static LineEditorFixture* fixture = nullptr;
        return fixture;
    }
    static void record(const EditLine& line) {
        LineEditorFixture& f = *current();
        VideoBios::View v = f.pc->video().view();
        f.waits.push_back({std::string(reinterpret_cast<const char*>(line.text), line.length), line.cursor,
                           line.insert_mode, line.pending_count, f.host.bells, v.cursor_row + 1, v.cursor_column + 1,
                           v.cursor_shape, f.row_text(25), {}});
        for (int row : f.watched_rows) f.waits.back().rows.push_back(f.row_text(row));
    }
};

// Keyboard BIOS codes (scan code << 8 | character code).
namespace key {
constexpr uint16_t enter = 0x1C0D, backspace = 0x0E08, tab = 0x0F09, esc = 0x011B;
constexpr uint16_t home = 0x4700, end = 0x4F00, left = 0x4B00, right = 0x4D00, up = 0x4800, down = 0x5000;
constexpr uint16_t ins = 0x5200, del = 0x5300, ctrl_left = 0x7300, ctrl_right = 0x7400, ctrl_end = 0x7500;
constexpr uint16_t ctrl_c = 0x2E03, ctrl_break = 0x0000, f1 = 0x3B00;
}  // namespace key

// The line editor of prompted entry: one line typed and edited at the
// cursor, with insert and overwrite, word moves, the 255-character limit
// and the echo on the screen.
#pragma once

#include <cstdint>

constexpr uint16_t entry_limit_chars = 255;
constexpr uint8_t pending_group_chars = 16;

struct EditLine {
    uint8_t text[entry_limit_chars + 1] = {};  // always followed by a 0 byte
    uint16_t length = 0;                       // 0 to 255
    uint16_t cursor = 0;                       // 0 to length: where the next character goes
    bool insert_mode = false;
    // Typed characters read but not yet placed into the text.
    uint8_t pending[pending_group_chars] = {};
    uint8_t pending_count = 0;
};

// Edits one line from the screen cursor on until Enter and gives it. Break
// throws a BreakRequest; the end of redirected input raises "Input past end
// of file".
EditLine read_entry_line();

// Forgets the line and the key-wait probe. The program itself needs
// neither: each entry starts its editor afresh.
void reset_line_editor();

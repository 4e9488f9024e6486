// Internals of line entry that the tests look at.
#pragma once

#include <cstdint>

#include "console/keyboard.h"
#include "console/line_editor.h"

// The translation of one keyboard BIOS code (AX of INT 16h 00h/10h: scan
// code in AH, character in AL). `discarded`: the key counts as no key.
struct KeyTranslation {
    bool discarded = false;
    EditKey key = {};
};
KeyTranslation translate_bios_key(uint16_t ax, bool enhanced_keyboard);

// The translation of one byte of redirected standard input.
EditKey translate_input_byte(uint8_t byte);

// Called each time the editor is about to read a key (the cursor shown,
// pending characters placed when no key was waiting), with the line as it
// stands.
using KeyWaitProbe = void (*)(const EditLine& line);
void set_key_wait_probe(KeyWaitProbe probe);

// Forget a kept key and the probe. The program itself needs neither: each
// entry starts its editor afresh and a kept key never outlives one wait.
void reset_keyboard();
void reset_line_editor();

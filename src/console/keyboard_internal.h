// Internals of the keyboard's translation that the tests look at.
#pragma once

#include <cstdint>

#include "console/keyboard.h"

// The translation of one keyboard BIOS code (AX of INT 16h 00h/10h: scan
// code in AH, character in AL). `discarded`: the key counts as no key.
struct KeyTranslation {
    bool discarded = false;
    EditKey key = {};
};
KeyTranslation translate_bios_key(uint16_t ax, bool enhanced_keyboard);

// The translation of one byte of redirected standard input.
EditKey translate_input_byte(uint8_t byte);

// The keyboard kind that start_keyboard would note, for tests that start
// only the console.
void set_enhanced_keyboard_in_use(bool enhanced);

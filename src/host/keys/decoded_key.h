// A key as the PC gets it from the keyboard: its BIOS code, or a typed
// character the PC has no byte for.
#pragma once

#include <cstdint>

struct DecodedKey {
    enum class Kind {
        Key,      // code is a BIOS key code
        Refused,  // a character with no code page 437 byte: ring the bell
    };
    Kind kind = Kind::Key;
    uint16_t code = 0;
};

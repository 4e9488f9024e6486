// Code page 437, the PC's character set, as Unicode: the glyphs the screen
// shows for each cell byte, and the byte a typed character becomes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The UTF-8 form of the glyph of a cell byte. Bytes 00h-1Fh and 7Fh are
// shown as their glyphs (smiley, card suits, arrows, house), never as
// control characters; 00h and FFh look blank.
std::string_view cp437_glyph(uint8_t byte);

// The cell byte whose glyph is the code point, if there is one. 00h is never
// given (it is a blank that no key types).
std::optional<uint8_t> cp437_byte(char32_t code_point);

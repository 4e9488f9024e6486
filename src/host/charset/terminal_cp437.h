// Code page 437, the PC's character set, as Unicode: the glyphs the screen
// shows for each cell byte, and the byte a typed character becomes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The UTF-8 form of the glyph of a cell byte. Bytes 00h-1Fh and 7Fh are
// shown as their glyphs (smiley, card suits, arrows, house), never as
// control characters; 00h and FFh look blank.
std::string_view cp437_glyph(uint8_t byte);

// The cell byte whose glyph is the code point, if there is one. 00h is never
// given (it is a blank that no key types).
std::optional<uint8_t> cp437_byte(char32_t code_point);

// The code point of a cell byte's glyph.
char32_t cp437_code_point(uint8_t byte);

// The terminal's character set, as the locale (LC_ALL, LC_CTYPE, LANG)
// names it; the program's own locale is left as it is.
struct TerminalCharset {
    bool utf8 = true;
    // Otherwise, the code point of each byte 80h-FFh where the set is one of
    // single bytes (0: no character; 80h-9Fh, the C1 controls, never are).
    std::array<char32_t, 0x80> upper{};
};
TerminalCharset locale_charset();
// A name whose codeset is UTF-8 (in any spelling) is UTF-8, installed or
// not; any other is the set the C library has for it, ASCII when it has
// none.
TerminalCharset charset_of_locale(std::string_view name);
// The name of the locale of characters: the first of LC_ALL, LC_CTYPE and
// LANG that is set and not empty; C when none is.
std::string_view ctype_locale_name(const char* lc_all, const char* lc_ctype, const char* lang);

// What is sent for each cell byte in a character set other than UTF-8:
// ASCII as itself; a glyph the set has, as its byte; a box, block or
// symbol glyph the terminal's line-drawing set has, through it (terminfo's
// acsc pairs, the VT100 name and the terminal's byte, between smacs and
// rmacs, where those are escape sequences); any other as an ASCII stand-in
// (cp437_stand_in). Never a byte the terminal takes as a control.
std::array<std::string, 256> glyphs_for(const TerminalCharset& charset, std::string_view acsc, std::string_view smacs,
                                        std::string_view rmacs);

// The ASCII stand-in for a glyph no character set at hand has: letters
// without their accents, Greek letters as their Latin ones, box lines as
// - | +, blocks and shades as #, arrows and triangles as < > ^ v, and the
// rest as the nearest mark.
char cp437_stand_in(uint8_t byte);

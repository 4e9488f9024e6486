#include "host/terminal_cp437.h"

#include <algorithm>
#include <array>

namespace {

// clang-format off
// Glyph of each byte, sixteen to a row: low nibble across, high nibble down.
constexpr std::array<std::string_view, 256> glyphs = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",  // 0xh
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",  // 1xh
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",  // 2xh
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",  // 3xh
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",  // 4xh
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",  // 5xh
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",  // 6xh
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",  // 7xh
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",  // 8xh
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",  // 9xh
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",  // Axh
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",  // Bxh
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",  // Cxh
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",  // Dxh
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",  // Exh
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00a0",  // Fxh
};
// clang-format on

// Decodes the one UTF-8 sequence a glyph is.
constexpr char32_t code_point_of(std::string_view s) {
    auto b = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
    if (s.size() == 1) return b(0);
    if (s.size() == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
}

// Every byte but 00h by its glyph's code point, sorted by code point, so
// that a typed character finds its byte by binary search.
struct GlyphByte {
    char32_t code_point;
    uint8_t byte;
};
constexpr std::array<GlyphByte, 255> by_code_point = [] {
    std::array<GlyphByte, 255> table{};
    for (unsigned byte = 1; byte < 256; ++byte)
        table[byte - 1] = {code_point_of(glyphs[byte]), static_cast<uint8_t>(byte)};
    std::sort(table.begin(), table.end(), [](const GlyphByte& a, const GlyphByte& b) {
        return a.code_point < b.code_point || (a.code_point == b.code_point && a.byte < b.byte);
    });
    return table;
}();

}  // namespace

std::string_view cp437_glyph(uint8_t byte) { return glyphs[byte]; }

std::optional<uint8_t> cp437_byte(char32_t code_point) {
    // Of two bytes with one glyph, the lower.
    auto it = std::lower_bound(by_code_point.begin(), by_code_point.end(), code_point,
                               [](const GlyphByte& entry, char32_t c) { return entry.code_point < c; });
    if (it == by_code_point.end() || it->code_point != code_point) return std::nullopt;
    return it->byte;
}

#include "host/charset/terminal_cp437.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <string>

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

char32_t cp437_code_point(uint8_t byte) { return code_point_of(glyphs[byte]); }

namespace {

// clang-format off
// The ASCII stand-ins, sixteen to a row as the glyphs above (the row of
// each ASCII character is that character).
constexpr std::string_view stand_ins[16] = {
    " oo****.#o#oodd*", "><|!PS-|^v><L-^v", " !\"#$%&'()*+,-./", "0123456789:;<=>?",
    "@ABCDEFGHIJKLMNO", "PQRSTUVWXYZ[\\]^_", "`abcdefghijklmno", "pqrstuvwxyz{|}~^",
    "CueaaaaceeeiiiAA", "EaAooouuyOUcLYPf", "aiounNao?--%%!<>", "###|++++++|+++++",
    "++++-++++++++-++", "+++++++++++#####", "aBGpSsutFOOd8fen", "=+><||/~o..vn2# ",
};

constexpr bool rows_whole() {
    for (std::string_view row : stand_ins)
        if (row.size() != 16) return false;
    return true;
}
static_assert(rows_whole());

// The VT100 line-drawing character for a cell byte's glyph (0: none):
// single and double lines alike, shades and the full block, a few symbols
// and arrows.
constexpr char line_drawing_of(uint8_t byte) {
    switch (byte) {
    case 0xC4: case 0xCD: return 'q';                       // ─ ═
    case 0xB3: case 0xBA: return 'x';                       // │ ║
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return 'l'; // ┌ ╔ ╒ ╓
    case 0xBF: case 0xBB: case 0xB8: case 0xB7: return 'k'; // ┐ ╗ ╕ ╖
    case 0xC0: case 0xC8: case 0xD4: case 0xD3: return 'm'; // └ ╚ ╘ ╙
    case 0xD9: case 0xBC: case 0xBE: case 0xBD: return 'j'; // ┘ ╝ ╛ ╜
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return 't'; // ├ ╠ ╞ ╟
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return 'u'; // ┤ ╣ ╡ ╢
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return 'w'; // ┬ ╦ ╤ ╥
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return 'v'; // ┴ ╩ ╧ ╨
    case 0xC5: case 0xCE: case 0xD8: case 0xD7: return 'n'; // ┼ ╬ ╪ ╫
    case 0xB0: case 0xB1: case 0xB2: return 'a';            // ░ ▒ ▓
    case 0xDB: return '0';                                  // █
    case 0x04: return '`';                                  // ♦
    case 0xF8: return 'f';                                  // °
    case 0xF1: return 'g';                                  // ±
    case 0xF3: return 'y';                                  // ≤
    case 0xF2: return 'z';                                  // ≥
    case 0xE3: return '{';                                  // π
    case 0x9C: return '}';                                  // £
    case 0xF9: case 0xFA: return '~';                       // ∙ ·
    case 0x18: case 0x1E: return '-';                       // ↑ ▲
    case 0x19: case 0x1F: return '.';                       // ↓ ▼
    case 0x1A: case 0x10: return '+';                       // → ►
    case 0x1B: case 0x11: return ',';                       // ← ◄
    default: return 0;
    }
}
// clang-format on

}  // namespace

char cp437_stand_in(uint8_t byte) { return stand_ins[byte >> 4][byte & 0x0F]; }

namespace {

// The codeset a locale name gives (language_TERRITORY.codeset@modifier),
// as glibc compares them: letters in lower case, digits, nothing else
// ("UTF-8", "utf8" and "UTF8" are one). Empty when the name has none.
std::string normalised_codeset(std::string_view name) {
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos) return {};
    std::string codeset;
    for (char c : name.substr(dot + 1, name.find('@', dot) - dot - 1)) {
        if (c >= 'A' && c <= 'Z') codeset += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) codeset += c;
    }
    return codeset;
}

}  // namespace

std::string_view ctype_locale_name(const char* lc_all, const char* lc_ctype, const char* lang) {
    for (const char* name : {lc_all, lc_ctype, lang})
        if (name != nullptr && name[0] != '\0') return name;
    return "C";
}

TerminalCharset charset_of_locale(std::string_view name) {
    TerminalCharset charset;
    // A name that says UTF-8 is taken at its word, whether or not this
    // machine has the locale: the terminal sends and shows UTF-8 all the
    // same.
    if (normalised_codeset(name) == "utf8") return charset;
    // Any other set is the C library's. Asked through setlocale, put back
    // at once: a static C library's newlocale reads no locale files (it
    // answers ASCII for every name), while its setlocale does.
    charset.utf8 = false;
    const char* current = setlocale(LC_CTYPE, nullptr);
    const std::string before = current != nullptr ? current : "C";
    const std::string wanted(name);
    if (setlocale(LC_CTYPE, wanted.c_str()) == nullptr) return charset;  // not there: ASCII
    const char* codeset = nl_langinfo(CODESET);
    if (codeset != nullptr && normalised_codeset(std::string(".") + codeset) == "utf8") {
        charset.utf8 = true;
    } else if (MB_CUR_MAX == 1) {
        for (unsigned byte = 0xA0; byte <= 0xFF; ++byte) {
            char c = static_cast<char>(byte);
            wchar_t wide = 0;
            mbstate_t state{};
            if (mbrtowc(&wide, &c, 1, &state) == 1) charset.upper[byte - 0x80] = static_cast<char32_t>(wide);
        }
    }
    setlocale(LC_CTYPE, before.c_str());
    return charset;
}

TerminalCharset locale_charset() {
    return charset_of_locale(ctype_locale_name(getenv("LC_ALL"), getenv("LC_CTYPE"), getenv("LANG")));
}

std::array<std::string, 256> glyphs_for(const TerminalCharset& charset, std::string_view acsc, std::string_view smacs,
                                        std::string_view rmacs) {
    std::array<std::string, 256> out;
    // Only a set switched in by smacs itself (xterm's Esc ( 0): shifting to
    // G1 (SO) shows line drawing only after enacs, which is not sent.
    const bool line_drawing = !acsc.empty() && !smacs.empty() && smacs[0] == '\x1b' && !rmacs.empty() && rmacs[0] == '\x1b';
    for (unsigned byte = 0; byte < 256; ++byte) {
        std::string& glyph = out[byte];
        const auto b = static_cast<uint8_t>(byte);
        if (charset.utf8) {
            glyph = cp437_glyph(b);
            continue;
        }
        if (b >= 0x20 && b <= 0x7E) {
            glyph = std::string(1, static_cast<char>(b));
            continue;
        }
        const char32_t code_point = cp437_code_point(b);
        for (unsigned x = 0xA0; x <= 0xFF && glyph.empty(); ++x)
            if (charset.upper[x - 0x80] == code_point && b != 0x00) glyph = std::string(1, static_cast<char>(x));
        if (glyph.empty() && line_drawing) {
            if (char name = line_drawing_of(b)) {
                for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
                    if (acsc[i] != name) continue;
                    const auto shown = static_cast<uint8_t>(acsc[i + 1]);
                    if (shown > 0x20 && shown < 0x7F) glyph = std::string(smacs) + acsc[i + 1] + std::string(rmacs);
                    break;
                }
            }
        }
        if (glyph.empty()) glyph = std::string(1, cp437_stand_in(b));
    }
    return out;
}

#include "host/key_decoder.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "host/terminal_cp437.h"
#include "host/terminfo_entry.h"

namespace {

// Modifier bits as xterm's modifier parameter gives them (the parameter
// less one). Meta reads as Alt: PC users press Alt where Unix users press Meta.
constexpr int mod_shift = 1;
constexpr int mod_alt = 2;
constexpr int mod_ctrl = 4;
constexpr int mod_meta = 8;

// Scan codes of the US keyboard's character keys, by ASCII character
// (shifted characters share the scan code of their key).
// clang-format off
constexpr std::array<uint8_t, 0x60> ascii_scan = {
//  sp    !     "     #     $     %     &     '     (     )     *     +     ,     -     .     /
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
//  0     1     2     3     4     5     6     7     8     9     :     ;     <     =     >     ?
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
//  @     A     B     C     D     E     F     G     H     I     J     K     L     M     N     O
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
//  P     Q     R     S     T     U     V     W     X     Y     Z     [     \     ]     ^     _
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
//  `     a     b     c     d     e     f     g     h     i     j     k     l     m     n     o
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
//  p     q     r     s     t     u     v     w     x     y     z     {     |     }     ~     del
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29, 0x0E,
};

// Keys with names, and their codes plain, with Shift, Ctrl and Alt.
// 0000h: the PC keyboard gives no code for that combination.
enum class Named : uint8_t {
    Enter, KpEnter, Tab, Backspace, Escape, Home, Up, PageUp, Left, Right, End, Down, PageDown, Insert, Delete,
    Begin,
};
struct KeyCodes {
    uint16_t plain, shift, ctrl, alt;
};
constexpr std::array<KeyCodes, 16> named_codes = {{
//   plain    shift    ctrl     alt
    {0x1C0D,  0x1C0D,  0x1C0A,  0x1C00},  // Enter
    {0xE00D,  0xE00D,  0xE00A,  0xA600},  // keypad Enter
    {0x0F09,  0x0F00,  0x9400,  0xA500},  // Tab
    {0x0E08,  0x0E08,  0x0E7F,  0x0E00},  // Backspace
    {0x011B,  0x011B,  0x011B,  0x0100},  // Esc
    {0x47E0,  0x47E0,  0x77E0,  0x9700},  // Home
    {0x48E0,  0x48E0,  0x8DE0,  0x9800},  // Up
    {0x49E0,  0x49E0,  0x84E0,  0x9900},  // PgUp
    {0x4BE0,  0x4BE0,  0x73E0,  0x9B00},  // Left
    {0x4DE0,  0x4DE0,  0x74E0,  0x9D00},  // Right
    {0x4FE0,  0x4FE0,  0x75E0,  0x9F00},  // End
    {0x50E0,  0x50E0,  0x91E0,  0xA000},  // Down
    {0x51E0,  0x51E0,  0x76E0,  0xA100},  // PgDn
    {0x52E0,  0x52E0,  0x92E0,  0xA200},  // Ins
    {0x53E0,  0x53E0,  0x93E0,  0xA300},  // Del
    {0x4CF0,  0x4CF0,  0x8FE0,  0x0000},  // keypad 5 without Num Lock
}};

// The keypad with Num Lock on, as the application keypad mode sends it
// (Esc O and one letter): digits and the decimal point with Shift give
// their cursor keys, Alt with a digit composes a character on the PC and
// gives no key by itself.
enum class Keypad : uint8_t { K0, K1, K2, K3, K4, K5, K6, K7, K8, K9, Point, Divide, Multiply, Minus, Plus };
constexpr std::array<KeyCodes, 15> keypad_codes = {{
//   plain    shift    ctrl     alt
    {0x5230,  0x5200,  0x9200,  0x0000},  // 0
    {0x4F31,  0x4F00,  0x7500,  0x0000},  // 1
    {0x5032,  0x5000,  0x9100,  0x0000},  // 2
    {0x5133,  0x5100,  0x7600,  0x0000},  // 3
    {0x4B34,  0x4B00,  0x7300,  0x0000},  // 4
    {0x4C35,  0x4C00,  0x8F00,  0x0000},  // 5
    {0x4D36,  0x4D00,  0x7400,  0x0000},  // 6
    {0x4737,  0x4700,  0x7700,  0x0000},  // 7
    {0x4838,  0x4800,  0x8D00,  0x0000},  // 8
    {0x4939,  0x4900,  0x8400,  0x0000},  // 9
    {0x532E,  0x5300,  0x9300,  0x0000},  // .
    {0xE02F,  0xE02F,  0x9500,  0xA400},  // /
    {0x372A,  0x372A,  0x9600,  0x3700},  // *
    {0x4A2D,  0x4A2D,  0x8E00,  0x4A00},  // -
    {0x4E2B,  0x4E2B,  0x9000,  0x4E00},  // +
}};

// Scan codes of F1-F12, plain and with Shift, Ctrl and Alt (character 00h).
struct FunctionScans {
    uint8_t plain, shift, ctrl, alt;
};
constexpr std::array<FunctionScans, 12> function_scans = {{
//   plain  shift  ctrl   alt
    {0x3B,  0x54,  0x5E,  0x68},  // F1
    {0x3C,  0x55,  0x5F,  0x69},  // F2
    {0x3D,  0x56,  0x60,  0x6A},  // F3
    {0x3E,  0x57,  0x61,  0x6B},  // F4
    {0x3F,  0x58,  0x62,  0x6C},  // F5
    {0x40,  0x59,  0x63,  0x6D},  // F6
    {0x41,  0x5A,  0x64,  0x6E},  // F7
    {0x42,  0x5B,  0x65,  0x6F},  // F8
    {0x43,  0x5C,  0x66,  0x70},  // F9
    {0x44,  0x5D,  0x67,  0x71},  // F10
    {0x85,  0x87,  0x89,  0x8B},  // F11
    {0x86,  0x88,  0x8A,  0x8C},  // F12
}};
// clang-format on

// A key as the terminal names it, before the PC gives it a code.
struct Key {
    enum class Type : uint8_t { None, Named, Function, Keypad, Character };
    Type type = Type::None;
    uint32_t value = 0;  // Named, function number, Keypad, or Unicode code point
    int modifiers = 0;
};

Key named(Named n, int modifiers = 0) { return {Key::Type::Named, static_cast<uint32_t>(n), modifiers}; }
Key function(uint32_t number, int modifiers = 0) { return {Key::Type::Function, number, modifiers}; }
Key keypad(Keypad k) { return {Key::Type::Keypad, static_cast<uint32_t>(k), 0}; }
Key character(uint32_t code_point, int modifiers = 0) { return {Key::Type::Character, code_point, modifiers}; }

// How a terminal family numbers its modified function keys in terminfo.
enum class FunctionKeyNumbering {
    Xterm,         // F13-F24 Shift, F25-F36 Ctrl, F37-F48 Ctrl-Shift, F49-F60 Alt, F61- Alt-Shift
    LinuxConsole,  // F11-F20 are Shift-F1 to Shift-F10 (Shift-F1/F2 read as F11/F12)
};

}  // namespace

// The key strings of one terminal type's terminfo entry that are sequences
// (Esc and more), sorted for lookup.
struct TerminalKeyStrings {
    FunctionKeyNumbering numbering = FunctionKeyNumbering::Xterm;
    bool xterm_meta_mode = false;  // smm and rmm are xterm's mode 1034
    std::vector<std::pair<std::string, Key>> keys;

    std::array<bool, 0x80> last_bytes{};  // the bytes that end one of them

    Key find(std::string_view sequence) const {
        auto last = static_cast<uint8_t>(sequence.back());
        if (last >= last_bytes.size() || !last_bytes[last]) return {};
        auto it = std::lower_bound(keys.begin(), keys.end(), sequence,
                                   [](const auto& entry, std::string_view s) { return entry.first < s; });
        return it != keys.end() && it->first == sequence ? it->second : Key{};
    }
};

namespace {

// xterm's mode 1034: Meta sets the eighth bit (set), or sends Esc in front
// (reset); and the DECRQM question for it and the answer saying it is set.
constexpr std::string_view meta_mode_set = "\x1b[?1034h";
constexpr std::string_view meta_mode_reset = "\x1b[?1034l";
constexpr std::string_view meta_mode_question = "\x1b[?1034$p";
constexpr std::string_view meta_mode_is_set = "\x1b[?1034;1$y";

std::shared_ptr<const TerminalKeyStrings> read_key_strings(const Terminfo& terminal) {
    auto strings = std::make_shared<TerminalKeyStrings>();
    if (terminal.termtype.rfind("linux", 0) == 0) strings->numbering = FunctionKeyNumbering::LinuxConsole;
    if (!terminal.entry) return strings;
    const TerminfoEntry& entry = *terminal.entry;
    std::vector<std::pair<std::string, Key>> names = {
        {"kcuu1", named(Named::Up)},       {"kcud1", named(Named::Down)},    {"kcub1", named(Named::Left)},
        {"kcuf1", named(Named::Right)},    {"khome", named(Named::Home)},    {"kend", named(Named::End)},
        {"kich1", named(Named::Insert)},   {"kdch1", named(Named::Delete)},  {"kpp", named(Named::PageUp)},
        {"knp", named(Named::PageDown)},   {"kent", named(Named::KpEnter)},  {"kbeg", named(Named::Begin)},
        {"kb2", named(Named::Begin)},      {"kfnd", named(Named::Home)},     {"kslt", named(Named::End)},
        {"kcbt", named(Named::Tab, mod_shift)},
    };
    for (uint32_t n = 1; n <= 63; ++n) names.emplace_back("kf" + std::to_string(n), function(n));
    strings->xterm_meta_mode = entry.string("smm") == meta_mode_set && entry.string("rmm") == meta_mode_reset;
    for (const auto& [name, key] : names) {
        std::optional<std::string_view> sequence = entry.string(name);
        // Single bytes keep their own meaning (some entries call ^H
        // Backspace, where it is Ctrl-H).
        if (sequence && sequence->size() >= 2 && sequence->size() <= 16 && (*sequence)[0] == '\x1b')
            strings->keys.emplace_back(std::string(*sequence), key);
    }
    for (const auto& [sequence, key] : strings->keys) {
        auto last = static_cast<uint8_t>(sequence.back());
        if (last < strings->last_bytes.size()) strings->last_bytes[last] = true;
    }
    std::stable_sort(strings->keys.begin(), strings->keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The first name that claims a string keeps it.
    strings->keys.erase(std::unique(strings->keys.begin(), strings->keys.end(),
                                    [](const auto& a, const auto& b) { return a.first == b.first; }),
                        strings->keys.end());
    return strings;
}

// Read once for each terminal type a process names (tests, tools).
std::shared_ptr<const TerminalKeyStrings> key_strings_for(const std::string& termtype) {
    static std::map<std::string, std::shared_ptr<const TerminalKeyStrings>> read;
    auto it = read.find(termtype);
    if (it == read.end()) it = read.emplace(termtype, read_key_strings(Terminfo::load(termtype))).first;
    return it->second;
}

// The BIOS gives Alt first, then Ctrl, then Shift when several are held.
uint16_t pick(int modifiers, const KeyCodes& codes) {
    if (modifiers & (mod_alt | mod_meta)) return codes.alt;
    if (modifiers & mod_ctrl) return codes.ctrl;
    if (modifiers & mod_shift) return codes.shift;
    return codes.plain;
}

// F13 and up as terminfo numbers them: back to F1-F12 and modifiers.
void unfold_function_key(uint32_t& number, int& modifiers, FunctionKeyNumbering numbering) {
    if (numbering == FunctionKeyNumbering::LinuxConsole) {
        if (number >= 13 && number <= 20) {
            number -= 10;
            modifiers |= mod_shift;
        }
        return;
    }
    // clang-format off
    constexpr std::array<int, 6> by_block = {
    //  F1-F12  F13-F24    F25-F36   F37-F48               F49-F60  F61-F72
        0,      mod_shift, mod_ctrl, mod_ctrl | mod_shift, mod_alt, mod_alt | mod_shift,
    };
    // clang-format on
    uint32_t block = (number - 1) / 12;
    if (number == 0 || block >= by_block.size()) return;
    modifiers |= by_block[block];
    number = (number - 1) % 12 + 1;
}

// A character key (an ASCII character) with modifiers.
std::optional<uint16_t> character_key(uint8_t c, int modifiers) {
    if (c < 0x20 || c > 0x7E) return std::nullopt;
    uint16_t scan = ascii_scan[c - 0x20];
    if (modifiers & (mod_alt | mod_meta)) {
        if (c == ' ') return 0x3920;
        if (scan >= 0x02 && scan <= 0x0D) return static_cast<uint16_t>((scan + 0x76) << 8);  // Alt-1 .. Alt-=
        return static_cast<uint16_t>(scan << 8);
    }
    if (modifiers & mod_ctrl) {
        if (c == ' ' || c == '@' || c == '2') return 0x0300;  // Ctrl-2: NUL
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return static_cast<uint16_t>(scan << 8 | (c & 0x1F));
        switch (c) {
        case '[': return 0x1A1B;
        case '\\': return 0x2B1C;
        case ']': return 0x1B1D;
        case '^': case '6': return 0x071E;
        case '_': case '-': return 0x0C1F;
        default: return std::nullopt;  // no code on the PC
        }
    }
    if ((modifiers & mod_shift) && c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 0x20);
    return static_cast<uint16_t>(scan << 8 | c);
}

// What the PC makes of a key: a BIOS code, a refused character, or nothing.
std::optional<DecodedKey> translate(Key key, FunctionKeyNumbering numbering) {
    constexpr DecodedKey::Kind code = DecodedKey::Kind::Key;
    auto some = [](uint16_t value) -> std::optional<DecodedKey> {
        if (value == 0) return std::nullopt;
        return DecodedKey{DecodedKey::Kind::Key, value};
    };
    switch (key.type) {
    case Key::Type::None:
        return std::nullopt;
    case Key::Type::Named:
        return some(pick(key.modifiers, named_codes[key.value]));
    case Key::Type::Keypad:
        return some(pick(key.modifiers, keypad_codes[key.value]));
    case Key::Type::Function: {
        uint32_t number = key.value;
        unfold_function_key(number, key.modifiers, numbering);
        if (number < 1 || number > 12) return std::nullopt;
        const FunctionScans& f = function_scans[number - 1];
        return some(static_cast<uint16_t>(pick(key.modifiers, {f.plain, f.shift, f.ctrl, f.alt}) << 8));
    }
    case Key::Type::Character:
        break;
    }
    uint32_t c = key.value;
    switch (c) {
    case 0x09: return translate(named(Named::Tab, key.modifiers), numbering);
    case 0x0D: return translate(named(Named::Enter, key.modifiers), numbering);
    case 0x1B: return translate(named(Named::Escape, key.modifiers), numbering);
    case 0x7F: return translate(named(Named::Backspace, key.modifiers), numbering);
    default: break;
    }
    if (c < 0x20) {
        // A control byte is its key with Ctrl (00h is Ctrl-@, 1Ch-1Fh Ctrl-\ to Ctrl-_).
        std::optional<uint16_t> value = character_key(static_cast<uint8_t>(c + 0x40), key.modifiers | mod_ctrl);
        return value ? std::optional<DecodedKey>(DecodedKey{code, *value}) : std::nullopt;
    }
    if (c < 0x7F) {
        std::optional<uint16_t> value = character_key(static_cast<uint8_t>(c), key.modifiers);
        return value ? std::optional<DecodedKey>(DecodedKey{code, *value}) : std::nullopt;
    }
    // Beyond ASCII: its code page 437 byte with scan code 0 (as the PC gives
    // a character typed with Alt and the keypad digits), Alt or not.
    if (key.modifiers & mod_ctrl) return std::nullopt;
    if (std::optional<uint8_t> byte = cp437_byte(static_cast<char32_t>(c))) return DecodedKey{code, *byte};
    return DecodedKey{DecodedKey::Kind::Refused, 0};
}

// One step of reading: how many bytes a key took (0: it is not complete
// yet), and what they mean.
struct Step {
    size_t length = 0;
    Key key;
    bool refused = false;  // bytes that are no character (broken UTF-8)
    bool skip = false;     // a sequence too long to keep: its rest follows
    bool eight_bit_meta = false;  // the terminal's answer: Meta sets the eighth bit
};

Step need_more() { return {}; }
Step dropped(size_t length) { return {length, {}, false, false}; }
Step keyed(size_t length, Key key) { return {length, key, false, false}; }

constexpr size_t longest_sequence = 32;  // longer ones are no key
constexpr size_t most_parameters = 3;
constexpr size_t most_digits = 7;

bool final_byte(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// Numbers of a parameter string of digits and semicolons; an empty one is
// 0. Anything else (private markers, sub-parameters, too many or too long
// numbers) is no key's.
std::optional<std::array<uint32_t, most_parameters>> parameters(std::string_view text, size_t& count) {
    std::array<uint32_t, most_parameters> values{};
    count = 0;
    if (text.empty()) return values;
    size_t digits = 0;
    count = 1;
    for (char c : text) {
        if (c == ';') {
            if (count == most_parameters) return std::nullopt;
            ++count;
            digits = 0;
            continue;
        }
        if (c < '0' || c > '9' || ++digits > most_digits) return std::nullopt;
        values[count - 1] = values[count - 1] * 10 + static_cast<uint32_t>(c - '0');
    }
    return values;
}

// xterm's modifier parameter: 1 plus the bits of the modifiers held.
int modifiers_of(uint32_t parameter) { return parameter <= 1 ? 0 : static_cast<int>((parameter - 1) & 0x0F); }

// The keys whose final byte names them (cursor keys, F1-F4, Shift-Tab),
// in Esc [ and Esc O forms alike.
Key lettered(uint8_t final) {
    switch (final) {
    case 'A': return named(Named::Up);
    case 'B': return named(Named::Down);
    case 'C': return named(Named::Right);
    case 'D': return named(Named::Left);
    case 'E': return named(Named::Begin);
    case 'F': return named(Named::End);
    case 'H': return named(Named::Home);
    case 'P': return function(1);
    case 'Q': return function(2);
    case 'R': return function(3);
    case 'S': return function(4);
    case 'Z': return named(Named::Tab, mod_shift);
    default: return {};
    }
}

// Esc [ number ~: the editing keys and F1-F12 by their VT220 numbers.
Key numbered(uint32_t number) {
    switch (number) {
    case 1: case 7: return named(Named::Home);
    case 2: return named(Named::Insert);
    case 3: return named(Named::Delete);
    case 4: case 8: return named(Named::End);
    case 5: return named(Named::PageUp);
    case 6: return named(Named::PageDown);
    case 11: case 12: case 13: case 14: case 15: return function(number - 10);
    case 17: case 18: case 19: case 20: case 21: return function(number - 11);
    case 23: case 24: return function(number - 12);
    default: return {};  // F13 and up are the terminal's own (terminfo); 200, 201 mark a paste
    }
}

// The application keypad: Esc O and a letter.
Key keypad_key(uint8_t final) {
    switch (final) {
    case 'M': return named(Named::KpEnter);
    case 'j': return keypad(Keypad::Multiply);
    case 'k': return keypad(Keypad::Plus);
    case 'l': return character(',');  // VT220 keypad keys the PC has not: their characters
    case 'X': return character('=');
    case 'm': return keypad(Keypad::Minus);
    case 'n': return keypad(Keypad::Point);
    case 'o': return keypad(Keypad::Divide);
    default: break;
    }
    if (final >= 'p' && final <= 'y') return keypad(static_cast<Keypad>(final - 'p'));
    return {};
}

Key with_modifiers(Key key, int modifiers) {
    key.modifiers |= modifiers;
    return key;
}

// A whole control sequence without intermediates: its key in the shared forms.
Key shared_form(bool csi, std::string_view text, uint8_t final) {
    size_t count = 0;
    std::optional<std::array<uint32_t, most_parameters>> p = parameters(text, count);
    if (!p) return {};
    const std::array<uint32_t, most_parameters>& v = *p;
    Key by_letter = lettered(final);
    if (!csi && by_letter.type == Key::Type::None) by_letter = keypad_key(final);
    if (by_letter.type != Key::Type::None) {
        // Esc [ 1 ; m A, Esc O m A: modified; a first parameter other than 1 is no key's.
        if (count == 0) return by_letter;
        if (count == 1) return csi ? Key{} : with_modifiers(by_letter, modifiers_of(v[0]));
        if (count == 2 && v[0] <= 1) return with_modifiers(by_letter, modifiers_of(v[1]));
        return {};
    }
    if (!csi) return {};
    if (final == '~') {
        if (count == 3 && v[0] == 27) return character(v[2], modifiers_of(v[1]));  // xterm's other keys
        if (count == 0 || count == 3) return {};
        return with_modifiers(numbered(v[0]), count == 2 ? modifiers_of(v[1]) : 0);
    }
    if (final == 'u' && count >= 1 && v[0] >= 1 && v[0] <= 0x10FFFF)
        return character(v[0], count >= 2 ? modifiers_of(v[1]) : 0);
    return {};
}

// A character that is not Esc: a byte of ASCII or UTF-8 text.
Step read_text(std::string_view s, bool expired) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    uint8_t lead = byte(0);
    if (lead < 0x80) return keyed(1, character(lead));
    size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    Step broken{1, {}, true, false};
    if (length == 0) return broken;
    uint32_t code_point = lead & (0x7Fu >> length);
    for (size_t i = 1; i < length; ++i) {
        if (i == s.size()) return expired ? Step{i, {}, true, false} : need_more();
        uint8_t b = byte(i);
        // The second byte also rules out overlong forms, surrogates and
        // code points past 10FFFFh.
        uint8_t low = 0x80, high = 0xBF;
        if (i == 1 && lead == 0xE0) low = 0xA0;
        if (i == 1 && lead == 0xED) high = 0x9F;
        if (i == 1 && lead == 0xF0) low = 0x90;
        if (i == 1 && lead == 0xF4) high = 0x8F;
        if (b < low || b > high) return broken;
        code_point = code_point << 6 | (b & 0x3Fu);
    }
    return keyed(length, character(code_point));
}

// s starts with Esc [ or Esc O.
Step read_sequence(std::string_view s, bool expired, const TerminalKeyStrings& strings) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    bool csi = s[1] == '[';
    auto unfinished = [&]() {
        if (!expired) return need_more();
        // The wait is over: Esc [ or Esc O alone were Alt with that key.
        if (s.size() == 2) return keyed(2, character(byte(1), mod_alt));
        return dropped(s.size());
    };
    if (csi && s.size() > 2 && s[2] == '[') {
        // The Linux console's F1-F5: Esc [ [ and one letter.
        if (s.size() == 3) return unfinished();
        if (!final_byte(byte(3))) return dropped(3);
        return keyed(4, strings.find(s.substr(0, 4)));
    }
    bool bad = false, intermediates = false;
    size_t i = 2;
    for (; i < s.size() && !final_byte(byte(i)); ++i) {
        uint8_t b = byte(i);
        if (b == 0x1B) return dropped(i);  // cut off by a new sequence
        if (!csi && (b < 0x30 || b > 0x3F)) {
            // Esc O takes one final byte, or parameters and then one.
            return i == 2 ? keyed(2, character('O', mod_alt)) : dropped(i);
        }
        if (b >= 0x20 && b <= 0x2F) {
            intermediates = true;
        } else if (b >= 0x30 && b <= 0x3F) {
            bad = bad || intermediates;
        } else {
            bad = true;  // control bytes and bytes past 7Eh: never in a key's sequence
        }
        if (i + 1 >= longest_sequence) return {i + 1, {}, false, true};
    }
    if (i == s.size()) return unfinished();
    if (csi && byte(i) == 'M' && i == 2) {
        // A mouse report: three bytes of button and position follow.
        if (s.size() < 6) return expired ? dropped(s.size()) : need_more();
        return dropped(6);
    }
    size_t length = i + 1;
    if (s.substr(0, length) == meta_mode_is_set) return {length, {}, false, false, true};
    if (bad || intermediates) return dropped(length);
    Key key = shared_form(csi, s.substr(2, i - 2), byte(i));
    if (key.type == Key::Type::None) key = strings.find(s.substr(0, length));
    return keyed(length, key);
}

// The next key at the start of s (never empty).
Step read_key(std::string_view s, bool expired, const TerminalKeyStrings& strings) {
    if (s[0] != '\x1b') return read_text(s, expired);
    if (s.size() == 1) return expired ? keyed(1, named(Named::Escape)) : need_more();
    if (s[1] == '[' || s[1] == 'O') return read_sequence(s, expired, strings);
    if (s[1] == '\x1b') {
        // Esc in front of a sequence is Alt with its key; Esc Esc alone is two Escs.
        if (s.size() == 2) return expired ? keyed(1, named(Named::Escape)) : need_more();
        if (s[2] != '[' && s[2] != 'O') return keyed(1, named(Named::Escape));
        Step inner = read_sequence(s.substr(1), expired, strings);
        if (inner.length == 0) return inner;
        inner.length += 1;
        inner.key.modifiers |= mod_alt;
        return inner;
    }
    // A terminal's own two-byte strings (the Linux console's Shift-Tab is
    // Esc Tab); otherwise Esc and a character is Alt with it.
    Key own = strings.find(s.substr(0, 2));
    if (own.type != Key::Type::None) return keyed(2, own);
    Step inner = read_text(s.substr(1), expired);
    if (inner.length == 0) return inner;
    inner.length += 1;
    inner.key.modifiers |= mod_alt;
    return inner;
}

std::chrono::steady_clock::time_point steady_now() { return std::chrono::steady_clock::now(); }

// The codes of the single bytes that are keys by themselves (ASCII but
// Esc), worked out once: most typed and pasted bytes are these.
const std::array<uint16_t, 0x80>& single_byte_codes() {
    static const std::array<uint16_t, 0x80> codes = [] {
        std::array<uint16_t, 0x80> table{};
        for (uint32_t b = 0; b < table.size(); ++b) {
            std::optional<DecodedKey> key = translate(character(b), FunctionKeyNumbering::Xterm);
            table[b] = key ? key->code : 0;
        }
        return table;
    }();
    return codes;
}

}  // namespace

KeyDecoder::KeyDecoder(const std::string& termtype, Clock clock) : KeyDecoder(key_strings_for(termtype), clock) {}

KeyDecoder::KeyDecoder(const Terminfo& terminal, Clock clock) : KeyDecoder(read_key_strings(terminal), clock) {}

KeyDecoder::KeyDecoder(std::shared_ptr<const TerminalKeyStrings> strings, Clock clock)
    : strings_(std::move(strings)), clock_(clock != nullptr ? clock : steady_now) {
    held_.reserve(64);
    decoded_.reserve(32);
}

KeyDecoder::~KeyDecoder() = default;

std::chrono::steady_clock::time_point KeyDecoder::now() const { return clock_(); }

void KeyDecoder::decode(bool expired) {
    const std::array<uint16_t, 0x80>& single = single_byte_codes();
    size_t at = 0;
    while (at < held_.size()) {
        auto first = static_cast<uint8_t>(held_[at]);
        if (!skipping_ && first < 0x80 && first != 0x1B && single[first] != 0) {
            decoded_.push_back({DecodedKey::Kind::Key, single[first]});
            ++at;
            continue;
        }
        std::string_view rest = std::string_view(held_).substr(at);
        if (skipping_) {
            // The rest of a sequence too long to keep, up to its final byte.
            auto b = static_cast<uint8_t>(rest[0]);
            if (b == 0x1B) {
                skipping_ = false;
                continue;
            }
            skipping_ = !final_byte(b);
            ++at;
            continue;
        }
        Step step = read_key(rest, expired, *strings_);
        if (step.length == 0) break;
        at += step.length;
        skipping_ = step.skip;
        eight_bit_meta_ = eight_bit_meta_ || step.eight_bit_meta;
        if (step.refused) {
            decoded_.push_back({DecodedKey::Kind::Refused, 0});
        } else if (std::optional<DecodedKey> key = translate(step.key, strings_->numbering)) {
            decoded_.push_back(*key);
        }
    }
    held_.erase(0, at);
    if (expired) skipping_ = false;
}

void KeyDecoder::push(const uint8_t* bytes, size_t count) {
    held_.append(reinterpret_cast<const char*>(bytes), count);
    decode(false);
    if (!held_.empty() || skipping_) held_since_ = now();
}

int KeyDecoder::pending_ms() {
    if (held_.empty() && !skipping_) return -1;
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now() - held_since_).count();
    long left = hold_ms - static_cast<long>(elapsed);
    return left > 0 ? static_cast<int>(left) : 0;
}

void KeyDecoder::expire() {
    if (pending_ms() != 0) return;
    decode(true);
}

bool KeyDecoder::next(DecodedKey& key) {
    if (taken_ == decoded_.size()) {
        decoded_.clear();
        taken_ = 0;
        return false;
    }
    key = decoded_[taken_++];
    return true;
}

const std::string& KeyDecoder::meta_query() const {
    static const std::string question(meta_mode_question), none;
    return strings_->xterm_meta_mode ? question : none;
}

bool KeyDecoder::eight_bit_meta_found() { return std::exchange(eight_bit_meta_, false); }

const std::string& KeyDecoder::meta_escaped() {
    static const std::string reset(meta_mode_reset);
    return reset;
}

const std::string& KeyDecoder::meta_eight_bit() {
    static const std::string set(meta_mode_set);
    return set;
}

#include "host/keys/key_decoder.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "host/charset/terminal_cp437.h"
#include "host/terminfo/terminfo_entry.h"
#include "io/clock.h"

namespace {

// Modifier bits as xterm's modifier parameter gives them (the parameter
// less one). Meta reads as Alt: PC users press Alt where Unix users press Meta.
constexpr int mod_shift = 1;
constexpr int mod_alt = 2;
constexpr int mod_ctrl = 4;
constexpr int mod_meta = 8;

// The PC keyboard's keys and the code each gives (INT 16h function 10h:
// scan code << 8 | character) alone, with Shift, with Ctrl and with Alt.
// 0000h: the PC gives no code for that combination. The character keys
// come first, in scan code order; a character is the key whose normal or
// Shift column types it. The keypad's digits and point are as Num Lock on
// gives them: with Shift their cursor keys, and with Alt they compose a
// character, which is no key by itself.
// clang-format off
enum class PcKey : uint8_t {
    K1, K2, K3, K4, K5, K6, K7, K8, K9, K0, Minus, Equals, Q, W, E, R, T, Y, U, I, O, P, LeftBracket, RightBracket,
    A, S, D, F, G, H, J, K, L, Semicolon, Quote, Backquote, Backslash, Z, X, C, V, B, N, M, Comma, Period, Slash,
    Space, Enter, KpEnter, Tab, Backspace, Escape, Home, Up, PageUp, Left, Right, End, Down, PageDown, Insert,
    Delete, Begin, Kp0, Kp1, Kp2, Kp3, Kp4, Kp5, Kp6, Kp7, Kp8, Kp9, KpPoint, KpDivide, KpMultiply, KpMinus,
    KpPlus, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12
};
constexpr size_t character_keys = static_cast<size_t>(PcKey::Space) + 1;
struct KeyCodes {
    uint16_t normal, shift, ctrl, alt;
};
constexpr std::array<KeyCodes, 91> pc_keys = {{
//   normal  shift   ctrl    alt
    {0x0231, 0x0221, 0x0000, 0x7800},  // 1 !
    {0x0332, 0x0340, 0x0300, 0x7900},  // 2 @
    {0x0433, 0x0423, 0x0000, 0x7A00},  // 3 #
    {0x0534, 0x0524, 0x0000, 0x7B00},  // 4 $
    {0x0635, 0x0625, 0x0000, 0x7C00},  // 5 %
    {0x0736, 0x075E, 0x071E, 0x7D00},  // 6 ^
    {0x0837, 0x0826, 0x0000, 0x7E00},  // 7 &
    {0x0938, 0x092A, 0x0000, 0x7F00},  // 8 *
    {0x0A39, 0x0A28, 0x0000, 0x8000},  // 9 (
    {0x0B30, 0x0B29, 0x0000, 0x8100},  // 0 )
    {0x0C2D, 0x0C5F, 0x0C1F, 0x8200},  // - _
    {0x0D3D, 0x0D2B, 0x0000, 0x8300},  // = +
    {0x1071, 0x1051, 0x1011, 0x1000},  // q Q
    {0x1177, 0x1157, 0x1117, 0x1100},  // w W
    {0x1265, 0x1245, 0x1205, 0x1200},  // e E
    {0x1372, 0x1352, 0x1312, 0x1300},  // r R
    {0x1474, 0x1454, 0x1414, 0x1400},  // t T
    {0x1579, 0x1559, 0x1519, 0x1500},  // y Y
    {0x1675, 0x1655, 0x1615, 0x1600},  // u U
    {0x1769, 0x1749, 0x1709, 0x1700},  // i I
    {0x186F, 0x184F, 0x180F, 0x1800},  // o O
    {0x1970, 0x1950, 0x1910, 0x1900},  // p P
    {0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},  // [ {
    {0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},  // ] }
    {0x1E61, 0x1E41, 0x1E01, 0x1E00},  // a A
    {0x1F73, 0x1F53, 0x1F13, 0x1F00},  // s S
    {0x2064, 0x2044, 0x2004, 0x2000},  // d D
    {0x2166, 0x2146, 0x2106, 0x2100},  // f F
    {0x2267, 0x2247, 0x2207, 0x2200},  // g G
    {0x2368, 0x2348, 0x2308, 0x2300},  // h H
    {0x246A, 0x244A, 0x240A, 0x2400},  // j J
    {0x256B, 0x254B, 0x250B, 0x2500},  // k K
    {0x266C, 0x264C, 0x260C, 0x2600},  // l L
    {0x273B, 0x273A, 0x0000, 0x2700},  // ; :
    {0x2827, 0x2822, 0x0000, 0x2800},  // ' "
    {0x2960, 0x297E, 0x0000, 0x2900},  // ` ~
    {0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},  // \ |
    {0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},  // z Z
    {0x2D78, 0x2D58, 0x2D18, 0x2D00},  // x X
    {0x2E63, 0x2E43, 0x2E03, 0x2E00},  // c C
    {0x2F76, 0x2F56, 0x2F16, 0x2F00},  // v V
    {0x3062, 0x3042, 0x3002, 0x3000},  // b B
    {0x316E, 0x314E, 0x310E, 0x3100},  // n N
    {0x326D, 0x324D, 0x320D, 0x3200},  // m M
    {0x332C, 0x333C, 0x0000, 0x3300},  // , <
    {0x342E, 0x343E, 0x0000, 0x3400},  // . >
    {0x352F, 0x353F, 0x0000, 0x3500},  // / ?
    {0x3920, 0x3920, 0x0300, 0x3920},  // space (a terminal sends Ctrl-Space as NUL, Ctrl-@)
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},  // Enter
    {0xE00D, 0xE00D, 0xE00A, 0xA600},  // keypad Enter
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // Tab
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},  // Backspace
    {0x011B, 0x011B, 0x011B, 0x0100},  // Esc
    {0x47E0, 0x47E0, 0x77E0, 0x9700},  // Home
    {0x48E0, 0x48E0, 0x8DE0, 0x9800},  // Up
    {0x49E0, 0x49E0, 0x84E0, 0x9900},  // PgUp
    {0x4BE0, 0x4BE0, 0x73E0, 0x9B00},  // Left
    {0x4DE0, 0x4DE0, 0x74E0, 0x9D00},  // Right
    {0x4FE0, 0x4FE0, 0x75E0, 0x9F00},  // End
    {0x50E0, 0x50E0, 0x91E0, 0xA000},  // Down
    {0x51E0, 0x51E0, 0x76E0, 0xA100},  // PgDn
    {0x52E0, 0x52E0, 0x92E0, 0xA200},  // Ins
    {0x53E0, 0x53E0, 0x93E0, 0xA300},  // Del
    {0x4CF0, 0x4CF0, 0x8FE0, 0x0000},  // keypad 5 without Num Lock
    {0x5230, 0x5200, 0x9200, 0x0000},  // keypad 0
    {0x4F31, 0x4F00, 0x7500, 0x0000},  // keypad 1
    {0x5032, 0x5000, 0x9100, 0x0000},  // keypad 2
    {0x5133, 0x5100, 0x7600, 0x0000},  // keypad 3
    {0x4B34, 0x4B00, 0x7300, 0x0000},  // keypad 4
    {0x4C35, 0x4C00, 0x8F00, 0x0000},  // keypad 5
    {0x4D36, 0x4D00, 0x7400, 0x0000},  // keypad 6
    {0x4737, 0x4700, 0x7700, 0x0000},  // keypad 7
    {0x4838, 0x4800, 0x8D00, 0x0000},  // keypad 8
    {0x4939, 0x4900, 0x8400, 0x0000},  // keypad 9
    {0x532E, 0x5300, 0x9300, 0x0000},  // keypad .
    {0xE02F, 0xE02F, 0x9500, 0xA400},  // keypad /
    {0x372A, 0x372A, 0x9600, 0x3700},  // keypad *
    {0x4A2D, 0x4A2D, 0x8E00, 0x4A00},  // keypad -
    {0x4E2B, 0x4E2B, 0x9000, 0x4E00},  // keypad +
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},  // F2
    {0x3D00, 0x5600, 0x6000, 0x6A00},  // F3
    {0x3E00, 0x5700, 0x6100, 0x6B00},  // F4
    {0x3F00, 0x5800, 0x6200, 0x6C00},  // F5
    {0x4000, 0x5900, 0x6300, 0x6D00},  // F6
    {0x4100, 0x5A00, 0x6400, 0x6E00},  // F7
    {0x4200, 0x5B00, 0x6500, 0x6F00},  // F8
    {0x4300, 0x5C00, 0x6600, 0x7000},  // F9
    {0x4400, 0x5D00, 0x6700, 0x7100},  // F10
    {0x8500, 0x8700, 0x8900, 0x8B00},  // F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // F12
}};
// clang-format on
static_assert(pc_keys.size() == static_cast<size_t>(PcKey::F12) + 1);

// The character key and column that type each printable ASCII character.
struct CharacterKey {
    PcKey key;
    bool shifted;
};
constexpr std::array<CharacterKey, 0x5F> character_key_of = [] {
    std::array<CharacterKey, 0x5F> table{};
    for (size_t k = 0; k < character_keys; ++k) {
        const KeyCodes& codes = pc_keys[k];
        table[(codes.shift & 0xFF) - 0x20] = {static_cast<PcKey>(k), true};
        table[(codes.normal & 0xFF) - 0x20] = {static_cast<PcKey>(k), false};
    }
    return table;
}();

// A key as the terminal names it, before the PC gives it a code.
struct Key {
    enum class Type : uint8_t { None, Pc, Function, Character };
    Type type = Type::None;
    uint32_t value = 0;  // PcKey, function number (F13 and up fold into F1-F12), or Unicode code point
    int modifiers = 0;
};

Key named(PcKey k, int modifiers = 0) { return {Key::Type::Pc, static_cast<uint32_t>(k), modifiers}; }
Key function(uint32_t number, int modifiers = 0) { return {Key::Type::Function, number, modifiers}; }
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

// xterm's mode 1034 (Meta sets the eighth bit) as terminfo's smm and rmm.
constexpr std::string_view meta_mode_set = "\x1b[?1034h";
constexpr std::string_view meta_mode_reset = "\x1b[?1034l";

std::shared_ptr<const TerminalKeyStrings> read_key_strings(const Terminfo& terminal) {
    auto strings = std::make_shared<TerminalKeyStrings>();
    if (terminal.termtype.rfind("linux", 0) == 0) strings->numbering = FunctionKeyNumbering::LinuxConsole;
    if (!terminal.entry) return strings;
    const TerminfoEntry& entry = *terminal.entry;
    std::vector<std::pair<std::string, Key>> names = {
        {"kcuu1", named(PcKey::Up)},       {"kcud1", named(PcKey::Down)},    {"kcub1", named(PcKey::Left)},
        {"kcuf1", named(PcKey::Right)},    {"khome", named(PcKey::Home)},    {"kend", named(PcKey::End)},
        {"kich1", named(PcKey::Insert)},   {"kdch1", named(PcKey::Delete)},  {"kpp", named(PcKey::PageUp)},
        {"knp", named(PcKey::PageDown)},   {"kent", named(PcKey::KpEnter)},  {"kbeg", named(PcKey::Begin)},
        {"kb2", named(PcKey::Begin)},      {"kfnd", named(PcKey::Home)},     {"kslt", named(PcKey::End)},
        {"kcbt", named(PcKey::Tab, mod_shift)},
    };
    for (uint32_t n = 1; n <= 63; ++n) names.emplace_back("kf" + std::to_string(n), function(n));
    // The cursor and editing keys with modifiers: terminfo's names end in
    // xterm's modifier parameter (kLFT5 is Ctrl-Left), or in nothing for
    // Shift (kLFT, and kri and kind for Shift-Up and Shift-Down).
    // clang-format off
    constexpr std::array<std::pair<std::string_view, PcKey>, 10> modified = {{
    //   stem    key
        {"kUP",  PcKey::Up},   {"kDN",  PcKey::Down},     {"kLFT", PcKey::Left},   {"kRIT", PcKey::Right},
        {"kHOM", PcKey::Home}, {"kEND", PcKey::End},      {"kIC",  PcKey::Insert}, {"kDC",  PcKey::Delete},
        {"kPRV", PcKey::PageUp}, {"kNXT", PcKey::PageDown},
    }};
    // clang-format on
    for (const auto& [stem, key] : modified) {
        names.emplace_back(std::string(stem), named(key, mod_shift));
        for (uint32_t parameter = 2; parameter <= 8; ++parameter)
            names.emplace_back(std::string(stem) + std::to_string(parameter), named(key, static_cast<int>(parameter - 1)));
    }
    names.emplace_back("kri", named(PcKey::Up, mod_shift));
    names.emplace_back("kind", named(PcKey::Down, mod_shift));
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
    return codes.normal;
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
// A printable ASCII character: the code of its key, in the Shift column
// when the character is the shifted one (or a letter with Shift held).
std::optional<uint16_t> character_key(uint8_t c, int modifiers) {
    if (c < 0x20 || c > 0x7E) return std::nullopt;
    const CharacterKey& key = character_key_of[c - 0x20];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    int held = modifiers & ~mod_shift;
    if (key.shifted || (letter && (modifiers & mod_shift))) held |= mod_shift;
    uint16_t code = pick(held, pc_keys[static_cast<size_t>(key.key)]);
    return code != 0 ? std::optional<uint16_t>(code) : std::nullopt;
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
    case Key::Type::Pc:
        return some(pick(key.modifiers, pc_keys[key.value]));
    case Key::Type::Function: {
        uint32_t number = key.value;
        unfold_function_key(number, key.modifiers, numbering);
        if (number < 1 || number > 12) return std::nullopt;
        return some(pick(key.modifiers, pc_keys[static_cast<size_t>(PcKey::F1) + number - 1]));
    }
    case Key::Type::Character:
        break;
    }
    uint32_t c = key.value;
    switch (c) {
    case 0x09: return translate(named(PcKey::Tab, key.modifiers), numbering);
    case 0x0D: return translate(named(PcKey::Enter, key.modifiers), numbering);
    case 0x1B: return translate(named(PcKey::Escape, key.modifiers), numbering);
    case 0x7F: return translate(named(PcKey::Backspace, key.modifiers), numbering);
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
    KeySkip skip = KeySkip::None;  // the bytes begin something too long to keep: its rest follows
    // A reply of the terminal, never a key: for a setting (DECRQSS), its
    // text is bytes text_from to text_to of the step.
    std::optional<TerminalReply::Kind> reply;
    uint32_t mode = 0, value = 0;
    size_t text_from = 0, text_to = 0;
};

Step need_more() { return {}; }
Step dropped(size_t length) {
    Step step;
    step.length = length;
    return step;
}
Step keyed(size_t length, Key key) {
    Step step = dropped(length);
    step.key = key;
    return step;
}
Step skipped(size_t length, KeySkip skip) {
    Step step = dropped(length);
    step.skip = skip;
    return step;
}
Step broken(size_t length) {
    Step step = dropped(length);
    step.refused = true;
    return step;
}

constexpr size_t longest_sequence = 32;  // longer ones are no key
constexpr size_t longest_reply = 128;    // a terminal's device attributes run longer
constexpr size_t longest_string = 512;   // control strings longer than this are dropped as they come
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
    case 'A': return named(PcKey::Up);
    case 'B': return named(PcKey::Down);
    case 'C': return named(PcKey::Right);
    case 'D': return named(PcKey::Left);
    case 'E': return named(PcKey::Begin);
    case 'F': return named(PcKey::End);
    case 'H': return named(PcKey::Home);
    case 'P': return function(1);
    case 'Q': return function(2);
    case 'R': return function(3);
    case 'S': return function(4);
    case 'Z': return named(PcKey::Tab, mod_shift);
    default: return {};
    }
}

// Esc [ number ~: the editing keys and F1-F12 by their VT220 numbers.
Key numbered(uint32_t number) {
    switch (number) {
    case 1: case 7: return named(PcKey::Home);
    case 2: return named(PcKey::Insert);
    case 3: return named(PcKey::Delete);
    case 4: case 8: return named(PcKey::End);
    case 5: return named(PcKey::PageUp);
    case 6: return named(PcKey::PageDown);
    case 11: case 12: case 13: case 14: case 15: return function(number - 10);
    case 17: case 18: case 19: case 20: case 21: return function(number - 11);
    case 23: case 24: return function(number - 12);
    default: return {};  // F13 and up are the terminal's own (terminfo); 200, 201 mark a paste
    }
}

// The application keypad: Esc O and a letter.
Key keypad_key(uint8_t final) {
    switch (final) {
    case 'M': return named(PcKey::KpEnter);
    case 'j': return named(PcKey::KpMultiply);
    case 'k': return named(PcKey::KpPlus);
    case 'l': return character(',');  // VT220 keypad keys the PC has not: their characters
    case 'X': return character('=');
    case 'm': return named(PcKey::KpMinus);
    case 'n': return named(PcKey::KpPoint);
    case 'o': return named(PcKey::KpDivide);
    default: break;
    }
    if (final >= 'p' && final <= 'y') return named(static_cast<PcKey>(static_cast<int>(PcKey::Kp0) + (final - 'p')));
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

// A character that is not Esc: a byte of ASCII, of the locale's set of
// single bytes (upper: the code points of 80h-FFh), or UTF-8 text.
Step read_text(std::string_view s, bool expired, const std::array<char32_t, 0x80>* upper) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    uint8_t lead = byte(0);
    if (lead < 0x80) return keyed(1, character(lead));
    if (upper != nullptr) {
        char32_t c = (*upper)[lead - 0x80];
        return c != 0 ? keyed(1, character(c)) : broken(1);
    }
    size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0) return broken(1);
    uint32_t code_point = lead & (0x7Fu >> length);
    for (size_t i = 1; i < length; ++i) {
        if (i == s.size()) return expired ? broken(i) : need_more();
        uint8_t b = byte(i);
        // The second byte also rules out overlong forms, surrogates and
        // code points past 10FFFFh.
        uint8_t low = 0x80, high = 0xBF;
        if (i == 1 && lead == 0xE0) low = 0xA0;
        if (i == 1 && lead == 0xED) high = 0x9F;
        if (i == 1 && lead == 0xF0) low = 0x90;
        if (i == 1 && lead == 0xF4) high = 0x8F;
        if (b < low || b > high) return broken(1);
        code_point = code_point << 6 | (b & 0x3Fu);
    }
    return keyed(length, character(code_point));
}

// A whole control sequence Esc [ ? ... that no key sends: the terminal's
// answer to a mode question (DECRPM, Esc [ ? mode ; value $ y), or to the
// device attributes question (DA, Esc [ ? ... c); anything else is
// dropped.
Step read_reply(std::string_view s) {
    Step step = dropped(s.size());
    const std::string_view body = s.substr(3, s.size() - 4);
    if (s.back() == 'c') {
        step.reply = TerminalReply::Kind::Attributes;
    } else if (s.back() == 'y' && !body.empty() && body.back() == '$') {
        size_t count = 0;
        std::optional<std::array<uint32_t, most_parameters>> p = parameters(body.substr(0, body.size() - 1), count);
        if (p && count == 2) {
            step.reply = TerminalReply::Kind::Mode;
            step.mode = (*p)[0];
            step.value = (*p)[1];
        }
    }
    return step;
}

// A control string (OSC, DCS, APC, PM, SOS: Esc ] ... Esc \ and the like)
// whose text starts at s[start]: read whole up to its terminator (ST as
// Esc \, as C1 in the form the string began with, or BEL; CAN and SUB
// cancel it; an Esc of anything else cuts it off) and dropped, but for a
// DCS that answers a setting question (DECRQSS: 1 $ r text, or 0 $ r for a
// question the terminal does not know). eight_bit_st: 9Ch alone ends it.
Step read_string(std::string_view s, size_t start, bool dcs, bool eight_bit_st, bool expired) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    for (size_t i = start; i < s.size(); ++i) {
        uint8_t b = byte(i);
        size_t end = 0;
        if (b == 0x07 || b == 0x18 || b == 0x1A || (b == 0x9C && eight_bit_st)) {
            end = i + 1;
        } else if (b == 0x1B || b == 0xC2) {
            if (i + 1 == s.size()) break;
            if (b == 0x1B) end = byte(i + 1) == '\\' ? i + 2 : i;
            if (b == 0xC2 && byte(i + 1) == 0x9C) end = i + 2;
        }
        if (end == 0) {
            if (i - start >= longest_string) return skipped(i + 1, KeySkip::String);
            continue;
        }
        Step step = dropped(end);
        const std::string_view text = s.substr(start, i - start);
        if (dcs && b != 0x18 && b != 0x1A && text.size() >= 3 && (text[0] == '0' || text[0] == '1') &&
            text.substr(1, 2) == "$r") {
            step.reply = TerminalReply::Kind::Setting;
            if (text[0] == '1') {
                step.text_from = start + 3;
                step.text_to = i;
            }
        }
        return step;
    }
    return expired ? dropped(s.size()) : need_more();
}

bool string_introducer(uint8_t b) { return b == 'P' || b == ']' || b == 'X' || b == '^' || b == '_'; }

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
    const bool reply = csi && s.size() > 2 && s[2] == '?';
    size_t i = 2;
    for (; i < s.size() && !final_byte(byte(i)); ++i) {
        uint8_t b = byte(i);
        if (b == 0x1B) return dropped(i);  // cut off by a new sequence
        if (!csi && (b < 0x30 || b > 0x3F)) {
            // Esc O takes one final byte, or parameters and then one.
            return i == 2 ? keyed(2, character('O', mod_alt)) : dropped(i);
        }
        if (b >= 0x20 && b <= 0x2F) {
            // rxvt's Shift with the editing keys ends in $, which the
            // grammar reads as an intermediate: the entry's string is whole.
            if (!bad && !intermediates) {
                Key own = strings.find(s.substr(0, i + 1));
                if (own.type != Key::Type::None) return keyed(i + 1, own);
            }
            intermediates = true;
        } else if (b >= 0x30 && b <= 0x3F) {
            bad = bad || intermediates;
        } else {
            bad = true;  // control bytes and bytes past 7Eh: never in a key's sequence
        }
        if (i + 1 >= (reply ? longest_reply : longest_sequence)) return skipped(i + 1, KeySkip::Sequence);
    }
    if (i == s.size()) return unfinished();
    if (csi && byte(i) == 'M' && i == 2) {
        // A mouse report: three bytes of button and position follow.
        if (s.size() < 6) return expired ? dropped(s.size()) : need_more();
        return dropped(6);
    }
    size_t length = i + 1;
    if (reply) return read_reply(s.substr(0, length));
    if (bad || intermediates) return dropped(length);
    Key key = shared_form(csi, s.substr(2, i - 2), byte(i));
    if (key.type == Key::Type::None) key = strings.find(s.substr(0, length));
    return keyed(length, key);
}

// A C1 control at the start of s: its length, and the final byte of its
// 7-bit form (Esc and 40h-5Fh); 0 for none. In a set of single bytes it is
// a byte of its own (80h-9Fh); in UTF-8 it is a character (C2h 80h-9Fh),
// and a byte 80h-BFh alone is a stray continuation byte, no control.
size_t c1_control(std::string_view s, bool utf8, uint8_t& final) {
    auto b = static_cast<uint8_t>(s[0]);
    if (!utf8 && b >= 0x80 && b <= 0x9F) {
        final = static_cast<uint8_t>(b - 0x40);
        return 1;
    }
    if (utf8 && b == 0xC2 && s.size() >= 2 && static_cast<uint8_t>(s[1]) >= 0x80 && static_cast<uint8_t>(s[1]) <= 0x9F) {
        final = static_cast<uint8_t>(static_cast<uint8_t>(s[1]) - 0x40);
        return 2;
    }
    return 0;
}

// A C1 control: CSI and SS3 as their 7-bit forms, the string introducers
// in UTF-8 as theirs; any other (a stray ST among them) is dropped. In a
// set of single bytes a string introducer is dropped alone: the program
// never asks for 8-bit controls, and those bytes are what a UTF-8
// character's later bytes look like (ß is C3h 9Fh), which would otherwise
// open a string that swallows every key typed after it.
Step read_c1(std::string_view s, size_t length, uint8_t final, bool utf8, bool expired,
             const TerminalKeyStrings& strings) {
    if (string_introducer(final) && utf8) return read_string(s, length, final == 'P', false, expired);
    if (final != '[' && final != 'O') return dropped(length);
    std::string seven = std::string("\x1b") + static_cast<char>(final);
    seven.append(s.substr(length));
    Step step = read_sequence(seven, expired, strings);
    if (step.length == 0) return step;
    if (step.length <= 2) return dropped(length);  // nothing followed: no key
    step.length = step.length - 2 + length;
    return step;
}

// The next key at the start of s (never empty).
Step read_key(std::string_view s, bool expired, const TerminalKeyStrings& strings,
              const std::array<char32_t, 0x80>* upper) {
    uint8_t c1 = 0;
    if (size_t length = c1_control(s, upper == nullptr, c1)) return read_c1(s, length, c1, upper == nullptr, expired, strings);
    if (s[0] != '\x1b') return read_text(s, expired, upper);
    if (s.size() == 1) return expired ? keyed(1, named(PcKey::Escape)) : need_more();
    if (s[1] == '[' || s[1] == 'O') return read_sequence(s, expired, strings);
    // Esc and a string's introducer alone is Alt with that key; with more
    // after it, a control string.
    if (string_introducer(static_cast<uint8_t>(s[1]))) {
        if (s.size() > 2) return read_string(s, 2, s[1] == 'P', upper != nullptr, expired);
        if (!expired) return need_more();
    }
    if (s[1] == '\x1b') {
        // Esc in front of a sequence is Alt with its key; Esc Esc alone is two Escs.
        if (s.size() == 2) return expired ? keyed(1, named(PcKey::Escape)) : need_more();
        if (s[2] != '[' && s[2] != 'O') return keyed(1, named(PcKey::Escape));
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
    Step inner = read_text(s.substr(1), expired, upper);
    if (inner.length == 0) return inner;
    inner.length += 1;
    inner.key.modifiers |= mod_alt;
    return inner;
}

constexpr uint16_t keypad_enter_code = pc_keys[static_cast<size_t>(PcKey::KpEnter)].normal;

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
    : strings_(std::move(strings)), clock_(clock != nullptr ? clock : monotonic_ms) {
    held_.reserve(64);
    decoded_.reserve(32);
}

KeyDecoder::~KeyDecoder() = default;

long long KeyDecoder::now_ms() const { return clock_(); }

void KeyDecoder::decode(bool expired) {
    const std::array<uint16_t, 0x80>& single = single_byte_codes();
    size_t at = 0;
    while (at < held_.size()) {
        auto first = static_cast<uint8_t>(held_[at]);
        if (skipping_ == KeySkip::None && first < 0x80 && first != 0x1B && single[first] != 0) {
            const bool keypad_enter = first == '\n' && line_feed_is_keypad_enter_;
            decoded_.push_back({DecodedKey::Kind::Key, keypad_enter ? keypad_enter_code : single[first]});
            ++at;
            continue;
        }
        std::string_view rest = std::string_view(held_).substr(at);
        if (skipping_ != KeySkip::None) {
            size_t used = skip(rest);
            at += used;
            if (used == 0 && skipping_ != KeySkip::None) {
                // A terminator may be starting at the end of what came.
                if (!expired) break;
                // The wait is over: it goes with what it would have ended.
                at = held_.size();
                skipping_ = KeySkip::None;
            }
            continue;
        }
        Step step = read_key(rest, expired, *strings_, upper_);
        if (step.length == 0) break;
        at += step.length;
        skipping_ = step.skip;
        if (step.reply) {
            TerminalReply reply{*step.reply, step.mode, step.value, {}};
            if (step.text_to > step.text_from) reply.setting.assign(rest.substr(step.text_from, step.text_to - step.text_from));
            replies_.push_back(std::move(reply));
        } else if (step.refused) {
            decoded_.push_back({DecodedKey::Kind::Refused, 0});
        } else if (std::optional<DecodedKey> key = translate(step.key, strings_->numbering)) {
            decoded_.push_back(*key);
        }
    }
    held_.erase(0, at);
    if (expired) skipping_ = KeySkip::None;
}

// The rest of something too long to keep, dropped as it comes: how many
// bytes of rest it took (0: all of rest is held, a terminator may be
// starting). An Esc that ends it is left for the next key.
size_t KeyDecoder::skip(std::string_view rest) {
    size_t i = 0;
    for (; i < rest.size(); ++i) {
        auto b = static_cast<uint8_t>(rest[i]);
        if (b == 0x1B) {
            if (skipping_ == KeySkip::Sequence) break;
            if (i + 1 == rest.size()) return i;
            skipping_ = KeySkip::None;
            return rest[i + 1] == '\\' ? i + 2 : i;
        }
        if (skipping_ == KeySkip::Sequence) {
            if (final_byte(b)) {
                skipping_ = KeySkip::None;
                return i + 1;
            }
            continue;
        }
        if (b == 0x07 || b == 0x18 || b == 0x1A || (b == 0x9C && upper_ != nullptr)) {
            skipping_ = KeySkip::None;
            return i + 1;
        }
        if (b == 0xC2 && upper_ == nullptr) {
            if (i + 1 == rest.size()) return i;
            if (static_cast<uint8_t>(rest[i + 1]) == 0x9C) {
                skipping_ = KeySkip::None;
                return i + 2;
            }
        }
    }
    if (i < rest.size()) skipping_ = KeySkip::None;  // an Esc cut a sequence off
    return i;
}

void KeyDecoder::push(const uint8_t* bytes, size_t count) {
    held_.append(reinterpret_cast<const char*>(bytes), count);
    decode(false);
    if (!held_.empty() || skipping_ != KeySkip::None) held_since_ms_ = now_ms();
}

// What is held can only be the terminal's (a reply, a control string, a
// sequence begun with a C1 control; no key is typed that fast): its rest is
// waited for longer than a lone Esc's, so that a reply split in two is not
// taken for keys.
bool KeyDecoder::terminals_own() const {
    if (skipping_ != KeySkip::None) return true;
    if (held_.empty()) return false;
    uint8_t c1 = 0;
    if (c1_control(held_, upper_ == nullptr, c1) != 0) return true;
    return held_[0] == '\x1b' && held_.size() >= 3 && held_[1] != '\x1b';
}

int KeyDecoder::pending_ms() {
    if (held_.empty() && skipping_ == KeySkip::None) return -1;
    long long left = (terminals_own() ? reply_hold_ms : hold_ms) - (now_ms() - held_since_ms_);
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

bool KeyDecoder::next_reply(TerminalReply& reply) {
    if (replies_taken_ == replies_.size()) {
        replies_.clear();
        replies_taken_ = 0;
        return false;
    }
    reply = std::move(replies_[replies_taken_++]);
    return true;
}

bool KeyDecoder::xterm_meta_mode() const { return strings_->xterm_meta_mode; }

void KeyDecoder::set_character_set(const std::array<char32_t, 0x80>* upper) { upper_ = upper; }

#include "host/keys/pc_keys.h"

#include <algorithm>
#include <map>

#include "host/charset/terminal_cp437.h"
#include "host/terminfo/terminfo_entry.h"

namespace {

// Each key's codes alone, with Shift, with Ctrl and with Alt, in PcKey's
// order (0000h: no code for that combination).
// clang-format off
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

// xterm's mode 1034 (Meta sets the eighth bit) as terminfo's smm and rmm.
constexpr std::string_view meta_mode_set = "\x1b[?1034h";
constexpr std::string_view meta_mode_reset = "\x1b[?1034l";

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

}  // namespace

const KeyCodes& pc_key_codes(PcKey key) { return pc_keys[static_cast<size_t>(key)]; }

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

std::shared_ptr<const TerminalKeyStrings> key_strings_for(const std::string& termtype) {
    static std::map<std::string, std::shared_ptr<const TerminalKeyStrings>> read;
    auto it = read.find(termtype);
    if (it == read.end()) it = read.emplace(termtype, read_key_strings(Terminfo::load(termtype))).first;
    return it->second;
}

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

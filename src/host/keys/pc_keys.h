// The PC keyboard's keys, the codes its BIOS gives for them (INT 16h
// function 10h), and a terminal's own key strings from its terminfo entry:
// what a key the decoder has read means on the PC.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/keys/decoded_key.h"

struct Terminfo;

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
// clang-format on
constexpr size_t character_keys = static_cast<size_t>(PcKey::Space) + 1;
struct KeyCodes {
    uint16_t normal, shift, ctrl, alt;
};

// The code of each key alone, with Shift, with Ctrl and with Alt.
const KeyCodes& pc_key_codes(PcKey key);

// A key as the terminal names it, before the PC gives it a code.
struct Key {
    enum class Type : uint8_t { None, Pc, Function, Character };
    Type type = Type::None;
    uint32_t value = 0;  // PcKey, function number (F13 and up fold into F1-F12), or Unicode code point
    int modifiers = 0;
};

inline Key named(PcKey k, int modifiers = 0) { return {Key::Type::Pc, static_cast<uint32_t>(k), modifiers}; }
inline Key function(uint32_t number, int modifiers = 0) { return {Key::Type::Function, number, modifiers}; }
inline Key character(uint32_t code_point, int modifiers = 0) { return {Key::Type::Character, code_point, modifiers}; }

// How a terminal family numbers its modified function keys in terminfo.
enum class FunctionKeyNumbering {
    Xterm,         // F13-F24 Shift, F25-F36 Ctrl, F37-F48 Ctrl-Shift, F49-F60 Alt, F61- Alt-Shift
    LinuxConsole,  // F11-F20 are Shift-F1 to Shift-F10 (Shift-F1/F2 read as F11/F12)
};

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

// The key strings of a terminal's entry, and those of a terminal type read
// once for each type a process names (tests, tools).
std::shared_ptr<const TerminalKeyStrings> read_key_strings(const Terminfo& terminal);
std::shared_ptr<const TerminalKeyStrings> key_strings_for(const std::string& termtype);

// What the PC makes of a key: a BIOS code, a refused character, or nothing.
std::optional<DecodedKey> translate(Key key, FunctionKeyNumbering numbering);

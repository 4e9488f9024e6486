#include "host/key_decoder.h"

#include <tickit.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "host/terminal_cp437.h"
#include "host/terminal_terminfo.h"

namespace {

// libtickit's modifier bits, and the Meta bit of xterm's modifier
// parameter (read as Alt, as PC users press Alt where Unix users press Meta).
constexpr int mod_shift = TICKIT_MOD_SHIFT;
constexpr int mod_alt = TICKIT_MOD_ALT;
constexpr int mod_ctrl = TICKIT_MOD_CTRL;
constexpr int mod_meta = 0x08;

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
struct NamedKey {
    std::string_view name;
    uint16_t plain, shift, ctrl, alt;
};
constexpr std::array<NamedKey, 19> named_keys = {{
//   name         plain    shift    ctrl     alt
    {"Enter",     0x1C0D,  0x1C0D,  0x1C0A,  0x1C00},
    {"KPEnter",   0xE00D,  0xE00D,  0xE00A,  0xA600},
    {"Tab",       0x0F09,  0x0F00,  0x9400,  0xA500},
    {"Backspace", 0x0E08,  0x0E08,  0x0E7F,  0x0E00},
    {"Escape",    0x011B,  0x011B,  0x011B,  0x0100},
    {"Home",      0x47E0,  0x47E0,  0x77E0,  0x9700},
    {"Find",      0x47E0,  0x47E0,  0x77E0,  0x9700},  // VT220 key where Home is
    {"Up",        0x48E0,  0x48E0,  0x8DE0,  0x9800},
    {"PageUp",    0x49E0,  0x49E0,  0x84E0,  0x9900},
    {"Left",      0x4BE0,  0x4BE0,  0x73E0,  0x9B00},
    {"Right",     0x4DE0,  0x4DE0,  0x74E0,  0x9D00},
    {"End",       0x4FE0,  0x4FE0,  0x75E0,  0x9F00},
    {"Select",    0x4FE0,  0x4FE0,  0x75E0,  0x9F00},  // VT220 key where End is
    {"Down",      0x50E0,  0x50E0,  0x91E0,  0xA000},
    {"PageDown",  0x51E0,  0x51E0,  0x76E0,  0xA100},
    {"Insert",    0x52E0,  0x52E0,  0x92E0,  0xA200},
    {"Delete",    0x53E0,  0x53E0,  0x93E0,  0xA300},
    {"Suspend",   0x2C1A,  0x2C1A,  0x2C1A,  0x2C00},  // Ctrl-Z where terminfo names it
    {"Begin",     0x4CF0,  0x4CF0,  0x8FE0,  0x0000},  // keypad 5 without Num Lock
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

// The BIOS gives Alt first, then Ctrl, then Shift when several are held.
uint16_t pick(int modifiers, uint16_t plain, uint16_t shift, uint16_t ctrl, uint16_t alt) {
    if (modifiers & (mod_alt | mod_meta)) return alt;
    if (modifiers & mod_ctrl) return ctrl;
    if (modifiers & mod_shift) return shift;
    return plain;
}

// F13 and up as terminfo numbers them: back to F1-F12 and modifiers.
void unfold_function_key(int& number, int& modifiers, FunctionKeyNumbering numbering) {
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
    int block = (number - 1) / 12;
    if (block < 0 || block >= static_cast<int>(by_block.size())) return;
    modifiers |= by_block[static_cast<size_t>(block)];
    number = (number - 1) % 12 + 1;
}

// A character key (an ASCII character) with modifiers.
std::optional<uint16_t> character_key(char ch, int modifiers) {
    auto c = static_cast<uint8_t>(ch);
    if (c < 0x20 || c > 0x7E) return std::nullopt;
    uint16_t scan = ascii_scan[c - 0x20];
    if (modifiers & (mod_alt | mod_meta)) {
        if (c == ' ') return 0x3920;
        if (scan >= 0x02 && scan <= 0x0D) return static_cast<uint16_t>((scan + 0x76) << 8);  // Alt-1 .. Alt-=
        return static_cast<uint16_t>(scan << 8);
    }
    if (modifiers & mod_ctrl) {
        if (c == ' ' || c == '@' || c == '2') return 0x0300;  // Ctrl-2: NUL
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            return static_cast<uint16_t>(scan << 8 | (c & 0x1F));
        switch (c) {
        case '[': return 0x1A1B;
        case '\\': return 0x2B1C;
        case ']': return 0x1B1D;
        case '^': case '6': return 0x071E;
        case '_': case '-': return 0x0C1F;
        default: return std::nullopt;  // no code on the PC
        }
    }
    return static_cast<uint16_t>(scan << 8 | c);
}

// UTF-8 text of one character.
std::optional<char32_t> decode_utf8(std::string_view s) {
    if (s.empty()) return std::nullopt;
    auto b = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
    char32_t lead = b(0);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || s.size() < length) return std::nullopt;
    char32_t cp = length == 1 ? lead : lead & (0x7Fu >> length);
    for (size_t i = 1; i < length; ++i) cp = (cp << 6) | (b(i) & 0x3F);
    return cp;
}

// The text of a typed character: ASCII on its key, anything else as its
// code page 437 byte with scan code 0 (as the PC gives a character typed
// with Alt and the keypad digits).
DecodedKey text_key(std::string_view text) {
    std::optional<char32_t> cp = decode_utf8(text);
    if (cp && *cp >= 0x20 && *cp < 0x7F) {
        if (std::optional<uint16_t> code = character_key(static_cast<char>(*cp), 0)) return {DecodedKey::Kind::Key, *code};
    }
    if (cp) {
        if (std::optional<uint8_t> byte = cp437_byte(*cp)) return {DecodedKey::Kind::Key, *byte};
    }
    return {DecodedKey::Kind::Refused, 0};
}

// "M-C-Left" -> "Left": libtickit names a key with its modifiers in front.
std::string_view strip_modifier_prefixes(std::string_view name) {
    while (name.size() > 2 && name[1] == '-' && (name[0] == 'S' || name[0] == 'C' || name[0] == 'M'))
        name.remove_prefix(2);
    return name;
}

int on_tickit_key(TickitTerm*, TickitEventFlags flags, void* info, void* user) {
    if (!(flags & TICKIT_EV_FIRE)) return 0;
    auto* sink = static_cast<KeyDecoder::Sink*>(user);
    auto* key = static_cast<TickitKeyEventInfo*>(info);
    if (key->type == TICKIT_KEYEV_TEXT) {
        sink->decoded.push_back(text_key(key->str));
        return 1;
    }
    uint16_t code = 0;
    if (KeyDecoder::translate_key(std::string(strip_modifier_prefixes(key->str)), key->mod, sink->numbering, code))
        sink->decoded.push_back({DecodedKey::Kind::Key, code});
    return 1;
}

}  // namespace

bool KeyDecoder::translate_key(const std::string& name, int modifiers, FunctionKeyNumbering numbering,
                               uint16_t& code) {
    if (name.size() >= 2 && name[0] == 'F' && name[1] >= '1' && name[1] <= '9') {
        int number = std::stoi(name.substr(1));
        unfold_function_key(number, modifiers, numbering);
        if (number < 1 || number > 12) return false;
        const FunctionScans& f = function_scans[static_cast<size_t>(number - 1)];
        code = static_cast<uint16_t>(pick(modifiers, f.plain, f.shift, f.ctrl, f.alt) << 8);
        return true;
    }
    for (const NamedKey& k : named_keys) {
        if (k.name != name) continue;
        code = pick(modifiers, k.plain, k.shift, k.ctrl, k.alt);
        return code != 0;
    }
    if (name.size() == 1) {
        std::optional<uint16_t> c = character_key(name[0], modifiers);
        if (!c) return false;
        code = *c;
        return true;
    }
    if (modifiers & (mod_alt | mod_meta)) {
        // Alt with a character beyond ASCII: the character alone.
        DecodedKey k = text_key(name);
        if (k.kind == DecodedKey::Kind::Key) {
            code = k.code;
            return true;
        }
    }
    return false;  // mouse and keys the PC keyboard does not have
}

namespace {

// A control sequence in `data` that must not reach libtickit's reader as it
// stands: one with intermediate bytes (Esc [ params intermediates final),
// which no key sends and on which the reader crashes, or one that is not
// finished yet, whose next bytes might make it such a sequence.
struct HeldSequence {
    size_t start = std::string::npos;
    size_t end = std::string::npos;  // npos: not finished yet
    bool foreign = false;            // has intermediate bytes: never a key
};

// Esc [ code ; modifiers u names a key by its Unicode code; the reader
// crashes on one without a valid code, so only those with one pass.
bool plausible_csi_u(const std::string& data, size_t start, size_t final_at) {
    if (data[final_at] != 'u') return true;
    size_t i = start + (data[start] == '\x1b' ? 2 : 1);
    uint32_t code = 0;
    size_t digits = 0;
    for (; i < final_at && data[i] >= '0' && data[i] <= '9' && digits < 8; ++i, ++digits)
        code = code * 10 + static_cast<uint32_t>(data[i] - '0');
    return digits > 0 && code >= 1 && code <= 0x10FFFF;
}

HeldSequence find_sequence_to_hold(const std::string& data) {
    // Sequences are read left to right as the reader reads them: from the
    // introducer (Esc [, or the one byte 9Bh) to the final byte (40h-7Fh),
    // every byte between belonging to the sequence whatever it is.
    size_t at = 0;
    while (at < data.size()) {
        size_t i = at + 1;
        if (data[at] == '\x1b') {
            if (i == data.size()) return {at, std::string::npos, false};  // a lone Esc at the end
            if (data[i] != '[') {
                at = i;
                continue;
            }
            ++i;
        } else if (data[at] != '\x9b') {
            ++at;
            continue;
        }
        bool intermediates = false;
        for (; i < data.size(); ++i) {
            auto byte = static_cast<unsigned char>(data[i]);
            if (byte >= 0x40 && byte <= 0x7F) break;
            if (byte == 0x1B || byte == 0x9B) break;  // a new sequence cuts this one off
            if (byte >= 0x20 && byte <= 0x2F) intermediates = true;
        }
        // Cut off unfinished: it goes, so the reader never waits in it.
        if (i < data.size() && (data[i] == '\x1b' || data[i] == '\x9b')) return {at, i, true};
        if (i == data.size()) return {at, std::string::npos, intermediates};
        if (intermediates || !plausible_csi_u(data, at, i)) return {at, i + 1, true};
        at = i + 1;
    }
    return {};
}

}  // namespace

KeyDecoder::KeyDecoder(const std::string& termtype) {
    // libtickit is asked only for types terminfo has: it leaks what it
    // built for one it cannot find, and aborts the process for one that
    // lacks a control string it requires (vt100, ansi, dumb). Those read
    // keys as xterm does.
    std::string type = terminfo_known(termtype) && terminfo_has_strings(termtype, {"ich", "setaf", "csr", "cup", "cuu"})
                           ? termtype
                           : "xterm";
    term_ = tickit_term_new_for_termtype(type.c_str());
    if (type.rfind("linux", 0) == 0) sink_.numbering = FunctionKeyNumbering::LinuxConsole;
    if (term_ == nullptr) return;
    tickit_term_set_utf8(term_, true);
    tickit_term_bind_event(term_, TICKIT_TERM_ON_KEY, TickitBindFlags{}, on_tickit_key, &sink_);
}

KeyDecoder::~KeyDecoder() {
    if (term_ != nullptr) tickit_term_unref(term_);
}

void KeyDecoder::push(const uint8_t* bytes, size_t count) {
    if (term_ == nullptr) return;
    std::string data = held_ + std::string(reinterpret_cast<const char*>(bytes), count);
    held_.clear();
    // Cutting a sequence out can join the bytes around it into another: look
    // again from the start each time.
    for (HeldSequence h = find_sequence_to_hold(data); h.start != std::string::npos;
         h = find_sequence_to_hold(data)) {
        // The Escs in front of a sequence belong to it (Esc before a key is Alt).
        while (h.start > 0 && data[h.start - 1] == '\x1b') --h.start;
        if (h.end == std::string::npos) {
            // Held until the rest arrives (the wait for it is the Esc wait).
            held_ = data.substr(h.start);
            held_since_ = std::chrono::steady_clock::now();
            data.resize(h.start);
            break;
        }
        data.erase(h.start, h.end - h.start);
    }
    // libtickit reads "Esc [ [" as a whole sequence when it ends a read, so
    // the Linux console's F1-F5 (Esc [ [ A to E) split there would come out
    // as two keys: hold those three bytes for the next read.
    constexpr std::string_view linux_function_prefix = "\x1b[[";
    if (held_.empty() && data.size() >= linux_function_prefix.size() &&
        std::string_view(data).substr(data.size() - linux_function_prefix.size()) == linux_function_prefix) {
        held_ = linux_function_prefix;
        data.resize(data.size() - linux_function_prefix.size());
        held_since_ = std::chrono::steady_clock::now();
    }
    if (!data.empty()) tickit_term_input_push_bytes(term_, data.data(), data.size());
}

int KeyDecoder::held_ms_left() const {
    if (held_.empty()) return -1;
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - held_since_);
    long left = hold_ms - static_cast<long>(elapsed.count());
    return left > 0 ? static_cast<int>(left) : 0;
}

int KeyDecoder::pending_ms() {
    if (term_ == nullptr) return -1;
    int tickit_ms = tickit_term_input_check_timeout_msec(term_);
    int held_ms = held_ms_left();
    if (held_ms < 0) return tickit_ms;
    return tickit_ms < 0 ? held_ms : std::min(tickit_ms, held_ms);
}

void KeyDecoder::expire() {
    if (term_ == nullptr) return;
    if (held_ms_left() == 0) {
        // Escs alone were typed as Esc; a sequence that never finished is
        // no key, and given to the reader it could join with what comes next.
        if (held_.find_first_not_of('\x1b') == std::string::npos)
            for (size_t i = 0; i < held_.size(); ++i) sink_.decoded.push_back({DecodedKey::Kind::Key, 0x011B});
        held_.clear();
    }
    (void)tickit_term_input_check_timeout_msec(term_);
}

bool KeyDecoder::next(DecodedKey& key) {
    if (sink_.decoded.empty()) return false;
    key = sink_.decoded.front();
    sink_.decoded.pop_front();
    return true;
}

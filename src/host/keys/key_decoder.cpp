#include "host/keys/key_decoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "host/charset/terminal_cp437.h"
#include "host/keys/pc_keys.h"
#include "io/clock.h"

namespace {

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

const uint16_t keypad_enter_code = pc_key_codes(PcKey::KpEnter).normal;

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

#include "host/keys/key_decoder.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

enum Form : unsigned { Xterm = 1, Tmux = 2, Linux = 4, Rxvt = 8, All = 15 };

struct KeyCase {
    const char* key;
    uint16_t code;
    unsigned forms;  // terminals that send these bytes for the key
    const char* bytes;
};

// clang-format off
const std::vector<KeyCase> key_cases = {
//   key                code    forms          bytes
    {"a",               0x1E61, All,           "a"},
    {"A",               0x1E41, All,           "A"},
    {"1",               0x0231, All,           "1"},
    {"space",           0x3920, All,           " "},
    {".",               0x342E, All,           "."},
    {"Enter",           0x1C0D, All,           "\r"},
    {"Backspace",       0x0E08, All,           "\x7f"},
    {"Ctrl-H",          0x2308, All,           "\x08"},
    {"Tab",             0x0F09, All,           "\t"},
    {"Shift-Tab",       0x0F00, Xterm | Tmux,  "\x1b[Z"},
    {"Ctrl-C",          0x2E03, All,           "\x03"},
    {"Ctrl-A",          0x1E01, All,           "\x01"},
    {"Ctrl-B",          0x3002, All,           "\x02"},
    {"Ctrl-E",          0x1205, All,           "\x05"},
    {"Ctrl-F",          0x2106, All,           "\x06"},
    {"Ctrl-G",          0x2207, All,           "\x07"},
    {"Ctrl-J",          0x240A, All,           "\x0a"},
    {"Ctrl-K",          0x250B, All,           "\x0b"},
    {"Ctrl-L",          0x260C, All,           "\x0c"},
    {"Ctrl-N",          0x310E, All,           "\x0e"},
    {"Ctrl-R",          0x1312, All,           "\x12"},
    {"Ctrl-T",          0x1414, All,           "\x14"},
    {"Ctrl-U",          0x1615, All,           "\x15"},
    {"Ctrl-Z",          0x2C1A, All,           "\x1a"},
    {"Ctrl-\\",         0x2B1C, All,           "\x1c"},
    {"Ctrl-]",          0x1B1D, All,           "\x1d"},
    {"Ctrl-^",          0x071E, All,           "\x1e"},
    {"Ctrl-_",          0x0C1F, All,           "\x1f"},
    {"Ctrl-2",          0x0300, All,           std::string("\0", 1).c_str()},
    {"Home",            0x47E0, Xterm,         "\x1b[H"},
    {"Home",            0x47E0, Xterm,         "\x1bOH"},
    {"Home",            0x47E0, Tmux | Linux,  "\x1b[1~"},
    {"End",             0x4FE0, Xterm,         "\x1b[F"},
    {"End",             0x4FE0, Xterm,         "\x1bOF"},
    {"End",             0x4FE0, Tmux | Linux,  "\x1b[4~"},
    {"Left",            0x4BE0, All,           "\x1b[D"},
    {"Left",            0x4BE0, Xterm | Tmux,  "\x1bOD"},
    {"Right",           0x4DE0, All,           "\x1b[C"},
    {"Up",              0x48E0, All,           "\x1b[A"},
    {"Down",            0x50E0, All,           "\x1b[B"},
    {"Ins",             0x52E0, All,           "\x1b[2~"},
    {"Del",             0x53E0, All,           "\x1b[3~"},
    {"PgUp",            0x49E0, All,           "\x1b[5~"},
    {"PgDn",            0x51E0, All,           "\x1b[6~"},
    {"Ctrl-Left",       0x73E0, Xterm | Tmux,  "\x1b[1;5D"},
    {"Ctrl-Right",      0x74E0, Xterm | Tmux,  "\x1b[1;5C"},
    {"Ctrl-Up",         0x8DE0, Xterm | Tmux,  "\x1b[1;5A"},
    {"Ctrl-Down",       0x91E0, Xterm | Tmux,  "\x1b[1;5B"},
    {"Ctrl-Home",       0x77E0, Xterm | Tmux,  "\x1b[1;5H"},
    {"Ctrl-End",        0x75E0, Xterm | Tmux,  "\x1b[1;5F"},
    {"Ctrl-PgUp",       0x84E0, Xterm | Tmux,  "\x1b[5;5~"},
    {"Ctrl-PgDn",       0x76E0, Xterm | Tmux,  "\x1b[6;5~"},
    {"Ctrl-Left",       0x73E0, Rxvt,          "\x1bOd"},
    {"Ctrl-Right",      0x74E0, Rxvt,          "\x1bOc"},
    {"Ctrl-Up",         0x8DE0, Rxvt,          "\x1bOa"},
    {"Ctrl-Down",       0x91E0, Rxvt,          "\x1bOb"},
    {"Ctrl-Home",       0x77E0, Rxvt,          "\x1b[7^"},
    {"Ctrl-End",        0x75E0, Rxvt,          "\x1b[8^"},
    {"Ctrl-PgUp",       0x84E0, Rxvt,          "\x1b[5^"},
    {"Ctrl-PgDn",       0x76E0, Rxvt,          "\x1b[6^"},
    {"Ctrl-Ins",        0x92E0, Rxvt,          "\x1b[2^"},
    {"Ctrl-Del",        0x93E0, Rxvt,          "\x1b[3^"},
    {"Ctrl-Shift-Del",  0x93E0, Rxvt,          "\x1b[3@"},
    {"Ctrl-Shift-End",  0x75E0, Rxvt,          "\x1b[8@"},
    {"Shift-Del",       0x53E0, Rxvt,          "\x1b[3$"},
    {"Shift-End",       0x4FE0, Rxvt,          "\x1b[8$"},
    {"Shift-Home",      0x47E0, Rxvt,          "\x1b[7$"},
    {"Shift-PgDn",      0x51E0, Rxvt,          "\x1b[6$"},
    {"Shift-Left",      0x4BE0, Rxvt,          "\x1b[d"},
    {"Shift-Right",     0x4DE0, Rxvt,          "\x1b[c"},
    {"Shift-Up",        0x48E0, Rxvt,          "\x1b[a"},
    {"Shift-Down",      0x50E0, Rxvt,          "\x1b[b"},
    {"Shift-Left",      0x4BE0, Xterm | Tmux,  "\x1b[1;2D"},
    {"Alt-Left",        0x9B00, Xterm | Tmux,  "\x1b[1;3D"},
    {"Meta-Left",       0x9B00, Xterm,         "\x1b[1;9D"},
    {"Alt-A",           0x1E00, All,           "\x1b" "a"},
    {"Alt-Shift-A",     0x1E00, All,           "\x1b" "A"},
    {"Alt-Q",           0x1000, All,           "\x1bq"},
    {"Alt-M",           0x3200, All,           "\x1bm"},
    {"Alt-1",           0x7800, All,           "\x1b" "1"},
    {"Alt-0",           0x8100, All,           "\x1b" "0"},
    {"Alt-=",           0x8300, All,           "\x1b="},
    {"F1",              0x3B00, Xterm | Tmux,  "\x1bOP"},
    {"F1",              0x3B00, Linux,         "\x1b[[A"},
    {"F4",              0x3E00, Xterm | Tmux,  "\x1bOS"},
    {"F5",              0x3F00, Xterm | Tmux,  "\x1b[15~"},
    {"F5",              0x3F00, Linux,         "\x1b[[E"},
    {"F6",              0x4000, All,           "\x1b[17~"},
    {"F10",             0x4400, All,           "\x1b[21~"},
    {"F11",             0x8500, All,           "\x1b[23~"},
    {"F12",             0x8600, All,           "\x1b[24~"},
    {"Shift-F1",        0x5400, Xterm | Tmux,  "\x1b[1;2P"},
    {"Shift-F3",        0x5600, Linux,         "\x1b[25~"},
    {"Shift-F5",        0x5800, Xterm | Tmux,  "\x1b[15;2~"},
    {"Shift-F5",        0x5800, Linux,         "\x1b[28~"},
    {"Shift-F10",       0x5D00, Xterm | Tmux,  "\x1b[21;2~"},
    {"Shift-F10",       0x5D00, Linux,         "\x1b[34~"},
    {"Ctrl-F1",         0x5E00, Xterm | Tmux,  "\x1b[1;5P"},
    {"Ctrl-F10",        0x6700, Xterm | Tmux,  "\x1b[21;5~"},
    {"Alt-F1",          0x6800, Xterm | Tmux,  "\x1b[1;3P"},
    {"Alt-F10",         0x7100, Xterm | Tmux,  "\x1b[21;3~"},
    {"Ctrl-Shift-F5",   0x6200, Xterm | Tmux,  "\x1b[15;6~"},
    {"Alt-Shift-F5",    0x6C00, Xterm | Tmux,  "\x1b[15;4~"},
    {"Ctrl-Alt-F5",     0x6C00, Xterm | Tmux,  "\x1b[15;7~"},
    {"Shift-F11",       0x8700, Xterm | Tmux,  "\x1b[23;2~"},
    {"Shift-F12",       0x8800, Xterm | Tmux,  "\x1b[24;2~"},
    {"Ctrl-F11",        0x8900, Xterm | Tmux,  "\x1b[23;5~"},
    {"Ctrl-F12",        0x8A00, Xterm | Tmux,  "\x1b[24;5~"},
    {"Alt-F11",         0x8B00, Xterm | Tmux,  "\x1b[23;3~"},
    {"Alt-F12",         0x8C00, Xterm | Tmux,  "\x1b[24;3~"},
    {"Alt-Up",          0x9800, All,           "\x1b\x1b[A"},
    {"Alt-Enter",       0x1C00, All,           "\x1b\r"},
    {"Shift-Tab",       0x0F00, Linux,         "\x1b\t"},
    {"Alt-Tab",         0xA500, Xterm | Tmux,  "\x1b\t"},
    {"keypad 5",        0x4CF0, Xterm,         "\x1b[E"},
    {"keypad 5",        0x4CF0, Linux,         "\x1b[G"},
    {"Ctrl-A",          0x1E01, All,           "\x1b[97;5u"},
    {"Alt-A",           0x1E00, All,           "\x1b[97;3u"},
    {"Shift-A",         0x1E41, All,           "\x1b[97;2u"},
    {"Enter",           0x1C0D, All,           "\x1b[13u"},
    {"Ctrl-Enter",      0x1C0A, All,           "\x1b[13;5u"},
    {"Esc",             0x011B, All,           "\x1b[27u"},
    {"e acute",         0x0082, All,           "\x1b[233u"},
    {"Ctrl-A",          0x1E01, Xterm,         "\x1b[27;5;97~"},
    // The keypad in its application mode (Num Lock on), as the terminal
    // sends it once the program has asked for keypad-transmit mode.
    {"keypad Enter",    0xE00D, All,           "\x1bOM"},
    {"Ctrl-keypad Enter", 0xE00A, Xterm | Tmux, "\x1bO5M"},
    {"keypad 0",        0x5230, All,           "\x1bOp"},
    {"keypad 1",        0x4F31, All,           "\x1bOq"},
    {"keypad 2",        0x5032, All,           "\x1bOr"},
    {"keypad 3",        0x5133, All,           "\x1bOs"},
    {"keypad 4",        0x4B34, All,           "\x1bOt"},
    {"keypad 5",        0x4C35, All,           "\x1bOu"},
    {"keypad 6",        0x4D36, All,           "\x1bOv"},
    {"keypad 7",        0x4737, All,           "\x1bOw"},
    {"keypad 8",        0x4838, All,           "\x1bOx"},
    {"keypad 9",        0x4939, All,           "\x1bOy"},
    {"keypad .",        0x532E, All,           "\x1bOn"},
    {"keypad /",        0xE02F, All,           "\x1bOo"},
    {"keypad *",        0x372A, All,           "\x1bOj"},
    {"keypad -",        0x4A2D, All,           "\x1bOm"},
    {"keypad +",        0x4E2B, All,           "\x1bOk"},
    {"Shift-keypad 4",  0x4B00, Xterm | Tmux,  "\x1bO2t"},
    {"keypad Up",       0x48E0, All,           "\x1bOA"},
    {"keypad Home",     0x47E0, All,           "\x1bOH"},
    {"e acute",         0x0082, All,           "\xc3\xa9"},
    {"one half",        0x00AB, All,           "\xc2\xbd"},
    {"full block",      0x00DB, All,           "\xe2\x96\x88"},
    {"smiley glyph",    0x0001, All,           "\xe2\x98\xba"},
    {"no-break space",  0x00FF, All,           "\xc2\xa0"},
};
// clang-format on

struct Terminal {
    Form form;
    const char* termtype;
};
const Terminal terminals[] = {{Xterm, "xterm"}, {Xterm, "xterm-256color"}, {Tmux, "tmux-256color"},
                              {Tmux, "screen"}, {Linux, "linux"}, {Rxvt, "rxvt-unicode-256color"}};

std::vector<DecodedKey> drain(KeyDecoder& decoder) {
    std::vector<DecodedKey> keys;
    DecodedKey key;
    while (decoder.next(key)) keys.push_back(key);
    return keys;
}

void push(KeyDecoder& decoder, const std::string& bytes) {
    decoder.push(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string bytes_of(const KeyCase& c) {
    // Ctrl-2 is the one key whose bytes hold a NUL.
    return std::string(c.key) == "Ctrl-2" ? std::string(1, '\0') : std::string(c.bytes);
}

std::string hex(uint16_t code) {
    char text[8];
    snprintf(text, sizeof text, "%04Xh", code);
    return text;
}

TEST(KeyDecoder, EveryKeyFormGivesItsBiosCodeWholeAndSplitAtEveryByte) {
    for (const Terminal& terminal : terminals) {
        KeyDecoder decoder(terminal.termtype);
        for (const KeyCase& c : key_cases) {
            if (!(c.forms & terminal.form)) continue;
            const std::string bytes = bytes_of(c);
            for (size_t split = 0; split < bytes.size(); ++split) {
                SCOPED_TRACE(std::string(terminal.termtype) + " " + c.key + " split after byte " + std::to_string(split));
                if (split > 0) push(decoder, bytes.substr(0, split));
                push(decoder, bytes.substr(split));
                std::vector<DecodedKey> keys = drain(decoder);
                ASSERT_EQ(keys.size(), 1u);
                EXPECT_EQ(keys[0].kind, DecodedKey::Kind::Key);
                EXPECT_EQ(hex(keys[0].code), hex(c.code));
                EXPECT_EQ(decoder.pending_ms(), -1);
            }
        }
    }
}

TEST(KeyDecoder, KeysInOneReadComeOutInOrder) {
    KeyDecoder decoder("xterm");
    push(decoder, "4\x1b[D\x1b[1;5C\x7f\r");
    std::vector<DecodedKey> keys = drain(decoder);
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[0].code, 0x0534);
    EXPECT_EQ(keys[1].code, 0x4BE0);
    EXPECT_EQ(keys[2].code, 0x74E0);
    EXPECT_EQ(keys[3].code, 0x0E08);
    EXPECT_EQ(keys[4].code, 0x1C0D);
}

TEST(KeyDecoder, LoneEscIsHeldUntilTheWaitIsOver) {
    KeyDecoder decoder("xterm");
    push(decoder, "\x1b");
    EXPECT_TRUE(drain(decoder).empty());
    int wait_ms = decoder.pending_ms();
    ASSERT_GT(wait_ms, 0);
    EXPECT_LE(wait_ms, 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms + 5));
    decoder.expire();
    std::vector<DecodedKey> keys = drain(decoder);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].code, 0x011B);
    EXPECT_EQ(decoder.pending_ms(), -1);
}

TEST(KeyDecoder, CharacterWithoutCodePage437ByteIsRefused) {
    KeyDecoder decoder("xterm");
    push(decoder, "\xe2\x82\xac" "\xe4\xb8\xad" "x");  // euro sign, a CJK character, then x
    std::vector<DecodedKey> keys = drain(decoder);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].kind, DecodedKey::Kind::Refused);
    EXPECT_EQ(keys[1].kind, DecodedKey::Kind::Refused);
    EXPECT_EQ(keys[2].kind, DecodedKey::Kind::Key);
    EXPECT_EQ(keys[2].code, 0x2D78);
}

TEST(KeyDecoder, KeysThePcKeyboardLacksGiveNothing) {
    KeyDecoder decoder("xterm");
    push(decoder, "\x1b[1;5Z" "\x1b[M !!");  // Ctrl-Shift-Tab is Ctrl-Tab; then a mouse report
    std::vector<DecodedKey> keys = drain(decoder);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].code, 0x9400);
}

TEST(KeyDecoder, UnknownTerminalTypeReadsXtermForms) {
    KeyDecoder decoder("no-such-terminal-type");
    push(decoder, "\x1b[1;5D\x1bOP\x1b[24;3~");
    std::vector<DecodedKey> keys = drain(decoder);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].code, 0x73E0);
    EXPECT_EQ(keys[1].code, 0x3B00);
    EXPECT_EQ(keys[2].code, 0x8C00);
}

// Byte strings that are no key, each fed whole and one byte at a time:
// control sequences no key sends (some found by fuzzing to crash other
// readers), malformed and overlong ones. Each is read to its end and
// dropped whole (or, where its bytes cannot belong to one sequence, read
// as the keys they are), and the keys around it keep their meaning.
TEST(KeyDecoder, SequencesNoKeySendsAreDroppedWhole) {
    struct Case {
        std::string bytes;
        std::vector<uint16_t> keys;  // what it gives between the a and the b around it
    };
    const std::string digits(100, '1');
    const std::vector<Case> cases = {
        {"\x1b[0011964705171651195325u", {}},
        {"\x1b[5\x0f" + std::string(22, '5') + "u", {}},
        {"\x1b[" + digits + "~", {}},
        {"\x1b[" + digits + "\x1b[D", {0x4BE0}},
        {"\x1b[1;2;3;4;5;6;7;8;9;1;2;3;4;5;6;7;8;9u", {}},
        {"\x1b[1114112u", {}},
        {"\x1b[27;5;99999999~", {}},
        {"\x1b[?1;2c", {}},
        {"\x1b[<0;1;1M", {}},
        {"\x1b[M !!", {}},
        {"\x1b[200~", {}},
        {"\x1b[1:2A", {}},
        {"\x1b[3;1;5A", {}},
        {"\x1b[,E", {}},
        {"\x1b[1,E", {}},
        {"\x1b[)D", {}},
        {"\x1b[\xff!D", {}},
        {"\x1b[;u", {}},
        {"\x1b[<;1;\x1b[*D", {}},
        {"\x1bO1;2;3;4P", {}},
        {"\xc2\x9b&E", {}},  // C1 CSI: CSI & E
        {"\x1b[\x1b[&[!D", {0x0221, 0x2044}},
        {"\x1b\x1b\x1b[&][!D", {0x011B, 0x1A5B, 0x0221, 0x2044}},
        {"\x1b[\x7f\x1b[!\x1b[)A\x1b[%[E", {0x1245}},
        {"\x1bO\x01", {0x1800, 0x1E01}},  // Esc O and a control byte: Alt-O, then Ctrl-A
    };
    for (const char* termtype : {"xterm", "linux"}) {
        for (const Case& c : cases) {
            for (bool bytewise : {false, true}) {
                SCOPED_TRACE(std::string(termtype) + " case " + std::to_string(&c - cases.data()) +
                             (bytewise ? " one byte at a time" : " whole"));
                KeyDecoder decoder(termtype);
                std::string bytes = "a" + c.bytes + "b";
                if (bytewise) {
                    for (char ch : bytes) push(decoder, std::string(1, ch));
                } else {
                    push(decoder, bytes);
                }
                std::vector<uint16_t> want = {0x1E61};
                want.insert(want.end(), c.keys.begin(), c.keys.end());
                want.push_back(0x3062);
                std::vector<uint16_t> codes;
                for (const DecodedKey& k : drain(decoder)) codes.push_back(k.code);
                EXPECT_EQ(codes, want);
                EXPECT_EQ(decoder.pending_ms(), -1);
            }
        }
    }
}

// A clock the test moves by hand.
long long test_time = 0;
long long test_clock() { return test_time; }

// What is held when the wait ends: Esc [ alone was Alt-[, a longer start of
// a sequence is no key, and one too long to keep stops swallowing bytes.
// Before the wait is over nothing is taken. What only a terminal sends (a
// sequence begun, a control string, a C1 control) is waited for longer
// than what a person can type (Esc, Esc and a key).
TEST(KeyDecoder, WhatIsHeldWhenTheWaitEndsCountsAsTyped) {
    struct Case {
        std::string bytes;
        std::vector<uint16_t> keys;
        int wait_ms;
    };
    const std::vector<Case> cases = {
        {"\x1b", {0x011B}, 50},
        {"\x1b\x1b", {0x011B, 0x011B}, 50},
        {"\x1b[", {0x1A00}, 50},
        {"\x1bO", {0x1800}, 50},
        {"\x1b]", {0x1B00}, 50},  // Alt-]: with more after it, a control string
        {"\x1bP", {0x1900}, 50},
        {"\x1b[12;", {}, 1000},
        {"\x1b[M !", {}, 1000},
        {"\x1b[" + std::string(40, '7'), {}, 1000},
        {"\x1b[?1034;1", {}, 1000},
        {"\x1b]11;rgb:0000/00", {}, 1000},
        {"\x1bP1$r4 q\x1b", {}, 1000},
        {"\xc2\x9b", {}, 1000},
        {"\xc2\x9b" "1", {}, 1000},
        // A string too long to keep, cut where its terminator may begin.
        {"\x1b]0;" + std::string(600, 'x') + "\x1b", {}, 1000},
        {"\x1b]0;" + std::string(600, 'x') + "\xc2", {}, 1000},
        {"\xc3", {0x0000}, 50},  // half a UTF-8 character: refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(&c - cases.data()));
        KeyDecoder decoder("xterm", test_clock);
        push(decoder, c.bytes);
        EXPECT_TRUE(drain(decoder).empty());
        EXPECT_EQ(decoder.pending_ms(), c.wait_ms);
        test_time += c.wait_ms - 1;
        decoder.expire();
        EXPECT_TRUE(drain(decoder).empty());
        EXPECT_EQ(decoder.pending_ms(), 1);
        test_time += 1;
        decoder.expire();
        std::vector<uint16_t> codes;
        for (const DecodedKey& k : drain(decoder)) codes.push_back(k.code);
        EXPECT_EQ(codes, c.keys);
        EXPECT_EQ(decoder.pending_ms(), -1);
        push(decoder, "5");
        codes.clear();
        for (const DecodedKey& k : drain(decoder)) codes.push_back(k.code);
        EXPECT_EQ(codes, std::vector<uint16_t>{0x0635});
    }
}

// Where the terminal sends LF for keypad Enter (and for Ctrl-J), LF is
// keypad Enter, typed alone, among keys, or queued; elsewhere Ctrl-J.
TEST(KeyDecoder, LineFeedIsKeypadEnterWhereTheTerminalSendsItSo) {
    for (bool keypad_enter : {false, true}) {
        KeyDecoder decoder("xterm-256color");
        decoder.set_line_feed_is_keypad_enter(keypad_enter);
        push(decoder, "1\n\r\x1bOM");
        std::vector<DecodedKey> keys = drain(decoder);
        ASSERT_EQ(keys.size(), 4u);
        EXPECT_EQ(hex(keys[1].code), keypad_enter ? "E00Dh" : "240Ah");
        EXPECT_EQ(hex(keys[2].code), "1C0Dh") << "Enter stays Enter";
        EXPECT_EQ(hex(keys[3].code), "E00Dh");
    }
}

// Terminal types whose entries name few keys (or none) still read the
// forms the xterm family shares.
TEST(KeyDecoder, TerminalTypesWithFewKeyStringsReadTheSharedForms) {
    for (const char* termtype : {"vt100", "vt220", "ansi", "dumb"}) {
        KeyDecoder decoder(termtype);
        push(decoder, "\x1b[A\x1b[1;5C");
        std::vector<DecodedKey> keys = drain(decoder);
        ASSERT_EQ(keys.size(), 2u) << termtype;
        EXPECT_EQ(keys[0].code, 0x48E0) << termtype;
        EXPECT_EQ(keys[1].code, 0x74E0) << termtype;
    }
}

}  // namespace

namespace {

// The terminal's replies and control strings, wherever they come between
// keys, whole or a byte at a time: the replies to the program's questions
// are reported, never typed; every control string (OSC, DCS, APC, PM, SOS,
// ended by ST or BEL, in 7-bit and UTF-8 C1 forms) is dropped whole; a C1
// CSI is CSI. No byte that can be part of a typed character opens a string.
TEST(KeyDecoder, RepliesAndControlStringsAreNeverTyped) {
    using Kind = TerminalReply::Kind;
    enum Set : uint8_t { Utf8, Latin1 };
    struct Case {
        std::string bytes;
        std::vector<uint16_t> keys;  // between the 1 and the 2 around it (0000h: refused)
        std::vector<TerminalReply> replies;
        Set set = Utf8;  // the locale's character set
    };
    const std::string long_text(600, 'x');
    const std::vector<Case> cases = {
        {"\x1b[?1034;1$y", {}, {{Kind::Mode, 1034, 1, ""}}},
        {"\x1b[?12;2$y", {}, {{Kind::Mode, 12, 2, ""}}},
        {"\x1bP1$r4 q\x1b\\", {}, {{Kind::Setting, 0, 0, "4 q"}}},
        {"\x1bP0$r\x1b\\", {}, {{Kind::Setting, 0, 0, ""}}},
        {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", {}, {{Kind::Attributes, 0, 0, ""}}},
        {"\x1b[?1;2$y\x1b[?1;2c", {}, {{Kind::Mode, 1, 2, ""}, {Kind::Attributes, 0, 0, ""}}},
        {"\x1b]11;rgb:0000/0000/0000\x1b\\", {}, {}},
        {"\x1b]11;rgb:0000/0000/0000\a", {}, {}},
        {"\x1b]0;t\xc3\xa9tulo \xe2\x80\x9c\a", {}, {}},  // UTF-8 text with a 9Ch byte inside
        {"\x1bP>|xterm(379)\x1b\\", {}, {}},
        {"\x1b_app\x1b\\", {}, {}},
        {"\x1b^privacy\x1b\\", {}, {}},
        {"\x1bXstring\x1b\\", {}, {}},
        {"\xc2\x9d" "0;title\xc2\x9c", {}, {}},
        {"\xc2\x90" "1$r2 q\xc2\x9c", {}, {{Kind::Setting, 0, 0, "2 q"}}},
        {"\xc2\x9b" "A", {0x48E0}, {}},  // C1 CSI A: Up
        {"\xc2\x8f" "P", {0x3B00}, {}},  // C1 SS3 P: F1
        {"\xc2\x85", {}, {}},  // another C1 control: dropped
        {"\x1b]0;" + long_text + "\a", {}, {}},
        {"\x1bP" + long_text + "\x1b\\", {}, {}},
        {"\x1b]0;cut off\x1b[D", {0x4BE0}, {}},  // an Esc ends the string
        {"\x1b]0;cancelled\x18", {}, {}},
        {"\x1b]0;cancelled\x1a", {}, {}},
        {"\x1bP1$r4 q\x18", {}, {}},  // a cancelled reply is none
        // In UTF-8 a byte 80h-BFh alone is no C1 control but a byte that
        // starts no character: refused alone, and what follows is typed.
        {"\x9b" "A", {0x0000, 0x1E41}, {}},
        {"\x9d" "3", {0x0000, 0x0433}, {}},
        {"\xf4\x90\x80\x80" "345\r", {0x0000, 0x0000, 0x0000, 0x0000, 0x0433, 0x0534, 0x0635, 0x1C0D}, {}},
        // In a set of single bytes (Latin-1 here) C1 CSI and SS3 are theirs
        // up to the final byte, while a string introducer (DCS, SOS, OSC,
        // PM, APC) and a stray ST are dropped alone: ß and an emoji typed
        // as UTF-8 leave the keys after them.
        {"\x9b?1036;2$y", {}, {{Kind::Mode, 1036, 2, ""}}, Latin1},
        {"\x9b" "A", {0x48E0}, {}, Latin1},
        {"\x8f" "P", {0x3B00}, {}, Latin1},
        {"\x9b" "A" "\x9d\x90\x9c", {0x48E0}, {}, Latin1},
        {"\xc3\x9f" "345\r", {0x0000, 0x0433, 0x0534, 0x0635, 0x1C0D}, {}, Latin1},  // Ã refused, 9Fh dropped
        {"\xf0\x9f\x98\x80" "3", {0x0000, 0x0433}, {}, Latin1},  // ð refused, 9Fh 98h 80h dropped
        {"\x90" "3\x98" "4\x9d" "5\x9e" "6\x9f" "7\r", {0x0433, 0x0534, 0x0635, 0x0736, 0x0837, 0x1C0D}, {}, Latin1},
        {"\x1b]0;title\x9c" "3", {0x0433}, {}, Latin1},  // 8-bit ST still ends a 7-bit string
    };
    std::array<char32_t, 0x80> latin1{};
    for (char32_t c = 0xA0; c <= 0xFF; ++c) latin1[c - 0x80] = c;
    for (const Case& c : cases) {
        for (bool bytewise : {false, true}) {
            SCOPED_TRACE("case " + std::to_string(&c - cases.data()) + (bytewise ? " one byte at a time" : " whole"));
            KeyDecoder decoder("xterm-256color");
            if (c.set == Latin1) decoder.set_character_set(&latin1);
            std::string bytes = "1" + c.bytes + "2";
            if (bytewise) {
                for (char ch : bytes) push(decoder, std::string(1, ch));
            } else {
                push(decoder, bytes);
            }
            std::vector<uint16_t> want = {0x0231};
            want.insert(want.end(), c.keys.begin(), c.keys.end());
            want.push_back(0x0332);
            std::vector<uint16_t> codes;
            for (const DecodedKey& k : drain(decoder)) codes.push_back(k.code);
            EXPECT_EQ(codes, want);
            std::vector<TerminalReply> replies;
            TerminalReply reply;
            while (decoder.next_reply(reply)) replies.push_back(reply);
            ASSERT_EQ(replies.size(), c.replies.size());
            for (size_t i = 0; i < replies.size(); ++i) {
                EXPECT_EQ(replies[i].kind, c.replies[i].kind);
                EXPECT_EQ(replies[i].mode, c.replies[i].mode);
                EXPECT_EQ(replies[i].value, c.replies[i].value);
                EXPECT_EQ(replies[i].setting, c.replies[i].setting);
            }
            EXPECT_EQ(decoder.pending_ms(), -1);
        }
    }
}

// A reply whose halves come apart by more than a lone Esc's wait is still
// one reply; one cut off for longer than the terminal's wait is dropped.
TEST(KeyDecoder, ARepliesHalvesFarApartAreOneReply) {
    KeyDecoder decoder("xterm-256color", test_clock);
    push(decoder, "1\x1b[?1034;1");
    test_time += 300;
    decoder.expire();
    push(decoder, "$y2");
    std::vector<uint16_t> codes;
    for (const DecodedKey& k : drain(decoder)) codes.push_back(k.code);
    EXPECT_EQ(codes, (std::vector<uint16_t>{0x0231, 0x0332}));
    TerminalReply reply;
    ASSERT_TRUE(decoder.next_reply(reply));
    EXPECT_EQ(reply.mode, 1034u);
    // A control string split the same way.
    push(decoder, "\x1b]11;rgb:00");
    test_time += 300;
    decoder.expire();
    push(decoder, "00/0000/0000\a3");
    codes.clear();
    for (const DecodedKey& k : drain(decoder)) codes.push_back(k.code);
    EXPECT_EQ(codes, (std::vector<uint16_t>{0x0433}));
}

// A locale of single bytes (Latin-1 here): its characters read back to
// their code page 437 bytes, C1 bytes are controls, bytes it has no
// character for are refused.
TEST(KeyDecoder, SingleByteLocaleReadsItsCharacters) {
    std::array<char32_t, 0x80> latin1{};
    for (char32_t c = 0xA0; c <= 0xFF; ++c) latin1[c - 0x80] = c;
    latin1[0xA4 - 0x80] = 0;  // as if the set had no character there
    KeyDecoder decoder("xterm");
    decoder.set_character_set(&latin1);
    push(decoder, "\xe9\xf1\xa4\x9b" "A\xb0\xc3\xa9");
    std::vector<DecodedKey> keys = drain(decoder);
    ASSERT_EQ(keys.size(), 7u);
    EXPECT_EQ(keys[0].code, 0x0082);  // é
    EXPECT_EQ(keys[1].code, 0x00A4);  // ñ
    EXPECT_EQ(keys[2].kind, DecodedKey::Kind::Refused);
    EXPECT_EQ(keys[3].code, 0x48E0);  // C1 CSI A: Up
    EXPECT_EQ(keys[4].code, 0x00F8);  // °
    // C3h A9h is no UTF-8 here but Ã and ©, which code page 437 lacks.
    EXPECT_EQ(keys[5].kind, DecodedKey::Kind::Refused);
    EXPECT_EQ(keys[6].kind, DecodedKey::Kind::Refused);
}

}  // namespace

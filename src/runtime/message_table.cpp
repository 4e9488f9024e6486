/*
 * Packs a fixed list of keyed texts into one byte table at compile time and searches it at run
 * time. The size is counted first, build_table then fills an array of that size, and a static
 * assertion checks the order of the keys. message_table_bytes exposes the whole image, while
 * find_message walks it record by record and hands out a pointer into it. Nothing writes to the
 * table after the build, so lookups share no changing state.
 */
#include "runtime/message_table.h"

#include <array>
#include <string_view>

namespace {

struct Message {
    uint16_t key;
    std::string_view text;
};

// clang-format off
// key     text
constexpr Message messages[] = {
    {0x1002, "Syntax error"},
    {0x1005, "Illegal function call"},
    {0x1006, "Overflow"},
    {0x1007, "Out of memory"},
    {0x1009, "Subscript out of range"},
    {0x100B, "Division by zero"},
    {0x100D, "Type mismatch"},
    {0x100E, "Out of string space"},
    {0x1018, "Device timeout"},
    {0x1019, "Device fault"},
    {0x101B, "Out of paper"},
    {0x1035, "File not found"},
    {0x1039, "Device I/O error"},
    {0x103D, "Disk full"},
    {0x103E, "Input past end of file"},
    {0x1044, "Device unavailable"},
    {0x1046, "Permission denied"},
    {0x1047, "Disk not ready"},
    {0x1048, "Disk-media error"},
    {0x10FF, "Unprintable error"},
    {0x8000, "Redo from start"},
    {0x8007, "Hit any key to return to system"},
    {0x8008, " in "},
    {0x8009, "line "},
    {0x800A, " of "},
    {0x800B, "module "},
    {0x800C, " at address "},
    {0x800D, "*Break*"},
    {0x800E, "No line number in "},
    {0x9800, "Requires DOS 2.10 or later"},
    {0x9802, "Out of memory"},
    {0x9A03, "R6003\r\n- integer divide by 0\r\n"},
    {0x9AFF, "\r\nrun-time error "},
};
// clang-format on

constexpr size_t stored_size() {
    size_t size = 8 + 3;  // heading, end record
    // Two key bytes, the text and its NUL: "Overflow" takes 2 + 8 + 1 = 11 bytes. The sum must
    // match what build_table writes, because a write past the array stops the compilation.
    for (const Message& m : messages) size += 2 + m.text.size() + 1;
    return size;
}

constexpr std::array<uint8_t, stored_size()> build_table() {
    std::array<uint8_t, stored_size()> table{};
    size_t at = 0;
    for (char c : std::string_view("<<FMSG>>")) table[at++] = static_cast<uint8_t>(c);
    for (const Message& m : messages) {
        table[at++] = static_cast<uint8_t>(m.key & 0xFF);
        table[at++] = static_cast<uint8_t>(m.key >> 8);
        for (char c : m.text) table[at++] = static_cast<uint8_t>(c);
        table[at++] = 0;
    }
    table[at++] = 0xFF;
    table[at++] = 0xFF;
    table[at++] = 0xFF;  // the end record's text is the single byte FFh
    return table;
}

// Equal keys fail as well, since find_message returns at the first match and would hide the second
// text.
constexpr bool keys_ascend() {
    for (size_t i = 1; i < std::size(messages); ++i)
        if (messages[i - 1].key >= messages[i].key) return false;
    return true;
}
static_assert(keys_ascend(), "message keys must ascend");

constexpr auto stored_table = build_table();

}  // namespace

std::span<const uint8_t> message_table_bytes() { return stored_table; }

const uint8_t* find_message(uint16_t key) {
    size_t at = 8;
    for (;;) {
        uint16_t record = static_cast<uint16_t>(stored_table[at] | (stored_table[at + 1] << 8));
        at += 2;
        // The end record first: its text (the byte FFh) has no NUL, so it is
        // nobody's text, not even of a search for FFFFh.
        if (record == 0xFFFF) return nullptr;
        // Points into the static table, so the text stays valid and the caller has nothing to
        // free.
        if (record == key) return &stored_table[at];
        while (stored_table[at] != 0) ++at;
        ++at;
    }
}

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/message_table.h"

namespace {

TEST(MessageTable, StoredFormIsHeadingRecordsAndEndRecord) {
    // (That the keys ascend is held at compile time, next to the table.)
    std::span<const uint8_t> table = message_table_bytes();
    ASSERT_GE(table.size(), 11u);
    EXPECT_EQ(std::string(table.begin(), table.begin() + 8), "<<FMSG>>");
    size_t at = 8;
    for (;;) {
        ASSERT_LT(at + 2, table.size());
        int key = table[at] | (table[at + 1] << 8);
        at += 2;
        if (key == 0xFFFF) {
            EXPECT_EQ(table[at], 0xFF) << "the end record's text is FFh";
            EXPECT_EQ(at + 1, table.size()) << "nothing after the end record";
            break;
        }
        while (table[at] != 0) ++at;
        ++at;
    }
}

TEST(MessageTable, FindMessageGivesTheTextOrNothing) {
    const struct {
        uint16_t key;
        const char* text;  // nullptr: no record
    } cases[] = {
        {0x1006, "Overflow"},
        {0x100D, "Type mismatch"},
        {0x103E, "Input past end of file"},
        {0x10FF, "Unprintable error"},
        {0x8000, "Redo from start"},
        {0x8007, "Hit any key to return to system"},
        {0x8008, " in "},
        {0x800B, "module "},
        {0x800C, " at address "},
        {0x800D, "*Break*"},
        {0x9800, "Requires DOS 2.10 or later"},
        {0x9802, "Out of memory"},
        {0x9A03, "R6003\r\n- integer divide by 0\r\n"},
        {0x9AFF, "\r\nrun-time error "},
        {0x1001, nullptr},
        {0x1008, nullptr},
        {0x0006, nullptr},  // error numbers are looked up as 1000h + n by the caller
        {0xFFFE, nullptr},
        {0xFFFF, nullptr},  // the end record holds no text (its FFh has no NUL)
    };
    for (const auto& c : cases) {
        const uint8_t* text = find_message(c.key);
        if (c.text == nullptr) {
            EXPECT_EQ(text, nullptr) << std::hex << c.key;
        } else {
            ASSERT_NE(text, nullptr) << std::hex << c.key;
            EXPECT_STREQ(reinterpret_cast<const char*>(text), c.text) << std::hex << c.key;
        }
    }
}

}  // namespace

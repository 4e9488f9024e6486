#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/memory.h"

namespace {

size_t first_nonzero(const PcMemory& memory) {
    for (size_t i = 0; i < PcMemory::size_bytes; ++i) {
        if (memory.data()[i] != 0) return i;
    }
    return PcMemory::size_bytes;
}

// Writes by every path, in several parts of the space and across the 1 MiB
// wrap; the machine after it must start from zeros all the same.
TEST(PcMemory, TheNextMachineStartsZeroFilledWhateverTheOneBeforeWrote) {
    const uint8_t* block = nullptr;
    {
        PcMemory memory;
        block = memory.data();
        memory.set_byte(0x00000, 0x11);
        memory.set_word(0x0FFFFF, 0x2233);  // wraps to 0
        memory.set_vector(0x21, FarPtr{0x1234, 0x5678});
        std::vector<uint8_t> bytes(0x9000, 0x5A);
        memory.write(0x3F000, bytes.data(), bytes.size());         // over three parts
        memory.write(0x0FFFF0, bytes.data(), 0x20);               // across the wrap
        memory.move(0x80010, 0x3F000, 0x4000);
        memory.move(0x0FFFF8, 0x3F000, 0x10);                      // across the wrap
        memory.fill_words(0xB8000, 80 * 25, 0x0720);
        memory.fill_words(0x0FFFFC, 4, 0x0720);                    // across the wrap
        ASSERT_LT(first_nonzero(memory), PcMemory::size_bytes);
    }
    PcMemory next;
    if (next.data() != block) GTEST_SKIP() << "another machine holds the shared block";
    EXPECT_EQ(first_nonzero(next), PcMemory::size_bytes);
}

TEST(PcMemory, WordFillsWriteExactlyTheirWords) {
    struct Case {
        uint32_t at;
        size_t count;
    };
    // Whole pairs of words from a 4-byte boundary, a word before and after.
    for (Case c : {Case{0xB8000, 1}, Case{0xB8001, 3}, Case{0xB8000, 2000}, Case{0xB8002, 2000}, Case{0xB8002, 1},
                   Case{0xB8002, 8}, Case{0xB80A2, 77}, Case{0xB8000, 0}, Case{0xBFFFE, 5}, Case{0x0FFFFE, 3}}) {
        PcMemory memory;
        memory.fill_words(c.at, c.count, 0x1F41);
        for (uint32_t i = 0; i < c.count * 2; ++i) {
            uint32_t at = (c.at + i) & (PcMemory::size_bytes - 1);
            ASSERT_EQ(memory.byte(at), i % 2 == 0 ? 0x41 : 0x1F) << std::hex << c.at << " + " << i;
        }
        // Nothing on either side.
        EXPECT_EQ(memory.byte(c.at - 1), 0) << std::hex << c.at;
        EXPECT_EQ(memory.byte(c.at + static_cast<uint32_t>(c.count * 2)), 0) << std::hex << c.at;
    }
}

}  // namespace

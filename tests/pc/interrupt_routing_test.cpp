// Where the stand-in sends INT 21h: straight to its DOS while the vector is
// DOS's own, to a handler of the program once the vector or a handler says
// so, however the vector was changed and whenever the handler came.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "pc/pc.h"

namespace {

// Standard output redirected and held the way the terminal host holds it,
// so the usual one-byte write is appended to the held bytes with no call.
class HoldingHost final : public Host {
public:
    char held[64] = {};
    volatile int held_length = 0;
    volatile size_t room = sizeof held;
    std::string written;  // what came through write_output

    std::string held_text() const { return std::string(held, static_cast<size_t>(held_length)); }

    HandleKind handle_kind(int) override { return HandleKind::File; }
    HostIo read_input(uint8_t*) override { return {0, 0}; }
    HostIo write_output(const uint8_t* bytes, size_t count) override {
        written.append(reinterpret_cast<const char*>(bytes), count);
        return {count, 0};
    }
    HeldOutput held_output() override { return {held, &held_length, &room}; }
    HostIo flush_output() override { return {0, 0}; }
    bool next_key(uint16_t&, bool) override { return false; }
    std::vector<std::string_view> environment() override { return {}; }
};

constexpr FarPtr buffer{0x2000, 0x0010};
constexpr FarPtr hook{0x1800, 0x0100};

class InterruptRouting : public testing::Test {
protected:
    HoldingHost host;
    StandInPc pc{PcSettings{}, host};
    std::vector<uint16_t> hooked;  // AX of each call the program's handler saw

    void SetUp() override { pc.load_process(); }

    // INT 21h AH=40h of one byte to handle 1 from the buffer; gives AX.
    uint16_t write_byte(char byte) {
        pc.memory().set_byte(buffer, static_cast<uint8_t>(byte));
        Registers regs;
        regs.set_ah(0x40);
        regs.bx = 1;
        regs.cx = 1;
        regs.ds = buffer.segment;
        regs.dx = buffer.offset;
        pc.interrupt(0x21, regs);
        return regs.ax;
    }
    void install_hook(FarPtr at) {
        pc.install_handler(at, [this](Registers& regs) {
            hooked.push_back(regs.ax);
            regs.ax = 0xBEEF;
        });
    }
    void set_vector_through_dos(uint8_t n, FarPtr to) {
        Registers regs;
        regs.set_ah(0x25);
        regs.set_al(n);
        regs.ds = to.segment;
        regs.dx = to.offset;
        pc.interrupt(0x21, regs);
    }
    FarPtr vector_through_dos(uint8_t n) {
        Registers regs;
        regs.set_ah(0x35);
        regs.set_al(n);
        pc.interrupt(0x21, regs);
        return {regs.es, regs.bx};
    }
};

TEST_F(InterruptRouting, OneByteWritesAreHeldWhileTheVectorIsDosOwn) {
    EXPECT_EQ(write_byte('A'), 1);
    EXPECT_EQ(write_byte('B'), 1);
    EXPECT_EQ(host.held_text(), "AB");
    EXPECT_EQ(host.written, "");
}

TEST_F(InterruptRouting, FullHeldOutputGoesToTheHostInstead) {
    host.room = 0;  // the host must see every write
    EXPECT_EQ(write_byte('A'), 1);
    EXPECT_EQ(host.held_text(), "");
    EXPECT_EQ(host.written, "A");
}

TEST_F(InterruptRouting, VectorWrittenInTheTableReachesTheHandlerThenDosAgain) {
    FarPtr dos = pc.memory().vector(0x21);
    install_hook(hook);
    EXPECT_EQ(write_byte('A'), 1) << "a handler nobody points at changes nothing";
    pc.memory().set_vector(0x21, hook);
    EXPECT_EQ(write_byte('B'), 0xBEEF);
    pc.memory().set_vector(0x21, dos);
    EXPECT_EQ(write_byte('C'), 1);
    EXPECT_EQ(host.held_text(), "AC");
    EXPECT_EQ(hooked, std::vector<uint16_t>{0x4000});
}

TEST_F(InterruptRouting, VectorPointedAtTheHandlerBeforeItCameReachesItOnceInstalled) {
    pc.memory().set_vector(0x21, hook);
    EXPECT_EQ(write_byte('A'), 0x4000) << "no handler there yet: an IRET";
    install_hook(hook);
    EXPECT_EQ(write_byte('B'), 0xBEEF);
    EXPECT_EQ(host.held_text(), "");
}

TEST_F(InterruptRouting, HandlerInstalledAtDosOwnEntryTakesItsCalls) {
    FarPtr dos = pc.memory().vector(0x21);
    ASSERT_EQ(dos, StandInPc::builtin_vector(0x21));
    EXPECT_EQ(write_byte('A'), 1);
    install_hook(dos);
    EXPECT_EQ(write_byte('B'), 0xBEEF);
    EXPECT_EQ(host.held_text(), "A");
}

TEST_F(InterruptRouting, VectorsSetAndReadThroughDosAreTheTables) {
    set_vector_through_dos(0x60, hook);
    EXPECT_EQ(pc.memory().vector(0x60), hook);
    pc.memory().set_vector(0x61, buffer);
    EXPECT_EQ(vector_through_dos(0x61), buffer);
    // INT 21h itself moved through DOS: the next call goes to the handler.
    install_hook(hook);
    set_vector_through_dos(0x21, hook);
    EXPECT_EQ(write_byte('A'), 0xBEEF);
    EXPECT_EQ(host.held_text(), "");
}

}  // namespace

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pc/pc.h"
#include "host/scripted_host.h"
#include "pc/video_modes.h"

namespace {

VideoSettings card(VideoCard c) {
    VideoSettings v;
    v.card = c;
    return v;
}

// The defaults describe a 256 KB colour card, so a case spells out memory or monitor just where
// they matter. The switches tell the BIOS which monitor is attached: the cases below get 350 lines
// in mode 3 from 09h and 200 lines from 06h.
VideoSettings ega(uint8_t switches, unsigned kb = 256, bool monochrome = false) {
    VideoSettings v = card(VideoCard::Ega);
    v.ega_switches = switches;
    v.ega_memory_kb = kb;
    v.ega_monochrome = monochrome;
    return v;
}

VideoSettings vga(VgaMonitor monitor) {
    VideoSettings v = card(VideoCard::Vga);
    v.vga_monitor = monitor;
    return v;
}

// INT 10h with the four general registers given.
Registers call_int10(StandInPc& pc, uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    pc.interrupt(0x10, r);
    return r;
}

// Fixture for tests that choose their own card. There is no machine until boot() is called, and
// the other helpers go through pc, so boot() has to come first. Calling it again replaces the
// machine and its memory, while the host stays the same.
class VideoBiosTest : public ::testing::Test {
protected:
    ScriptedHost host;
    std::unique_ptr<StandInPc> pc;

    void boot(const VideoSettings& video) {
        PcSettings s;
        s.video = video;
        pc = std::make_unique<StandInPc>(s, host);
    }
    // Registers not given are zero, ES among them. Calls that pass a buffer in ES therefore fill a
    // Registers themselves and go to pc->interrupt directly.
    Registers int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        return call_int10(*pc, ax, bx, cx, dx);
    }
    uint8_t bda_byte(uint16_t offset) const { return pc->memory().byte(FarPtr{bda::segment, offset}); }
    uint16_t bda_word(uint16_t offset) const { return pc->memory().word(FarPtr{bda::segment, offset}); }
    // Taken anew at each call, so a test that changes the state must ask again to see the change.
    VideoBios::View view() const { return pc->video().view(); }
    uint16_t cell(int row, int column) const {
        VideoBios::View v = view();
        return pc->memory().word(v.page_linear + static_cast<uint32_t>((row * v.columns + column) * 2));
    }
    void fill(uint32_t linear, uint32_t bytes, uint8_t value) {
        for (uint32_t i = 0; i < bytes; ++i) pc->memory().set_byte(linear + i, value);
    }
};

TEST_F(VideoBiosTest, DetectionQuestionsAnswerAsTheCardDoes) {
    struct Case {
        const char* name;
        VideoSettings video;
        uint8_t equipment_bits;  // 0040:0010 bits 4-5
        bool answers_1b;
        uint8_t ega_bl, ega_bh, ega_cl;  // after AH=12h BL=10h (BL stays 10h when unanswered)
        uint8_t rows_dl;                 // after AX=1130h with DL preset to 55h
        uint8_t hercules_dl;             // after AH=EFh DX=FFFFh
    };
    // Fixes the DH that the card reports, so that the check on DH further down has a known value.
    VideoSettings hercules = card(VideoCard::Hercules);
    hercules.hercules_dh = 0;
    // clang-format off
    const Case cases[] = {
        // name             settings                                  eq    1Bh    BL    BH    CL    DL    EFh DL
        {"MDA",             card(VideoCard::Mda),                     0x30, false, 0x10, 0x00, 0x00, 0x55, 0xFF},
        {"CGA",             card(VideoCard::Cga),                     0x20, false, 0x10, 0x00, 0x00, 0x55, 0xFF},
        {"EGA enhanced",    ega(0x09, 256),                           0x20, false, 0x03, 0x00, 0x09, 0x18, 0xFF},
        {"EGA plain",       ega(0x06, 64),                            0x20, false, 0x00, 0x00, 0x06, 0x18, 0xFF},
        {"EGA monochrome",  ega(0x0B, 128, true),                     0x30, false, 0x01, 0x01, 0x0B, 0x18, 0xFF},
        {"MCGA",            card(VideoCard::Mcga),                    0x20, true,  0x10, 0x00, 0x00, 0x18, 0xFF},
        {"VGA colour",      vga(VgaMonitor::Colour),                  0x20, true,  0x03, 0x00, 0x09, 0x18, 0xFF},
        {"VGA monochrome",  vga(VgaMonitor::Monochrome),              0x30, true,  0x03, 0x01, 0x0B, 0x18, 0xFF},
        {"Hercules",        hercules,                                 0x30, false, 0x10, 0x00, 0x00, 0x55, 0x00},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boot(c.video);
        EXPECT_EQ(bda_word(bda::equipment) & 0x30, c.equipment_bits);
        Registers r;
        r.ax = 0x1B00;
        // The answer is written to ES:DI. With ES left at 0 it would land on the interrupt vectors
        // at the bottom of memory.
        r.es = 0x2000;
        pc->interrupt(0x10, r);
        EXPECT_EQ(r.al() == 0x1B, c.answers_1b);
        // A card that lacks the call leaves the registers as they were: BL stays 10h, and BH and
        // CL stay at the 0 passed in. The MDA, CGA, MCGA and Hercules rows expect just that.
        r = int10(0x1200, 0x0010);
        EXPECT_EQ(r.bl(), c.ega_bl);
        EXPECT_EQ(r.bh(), c.ega_bh);
        EXPECT_EQ(r.cl(), c.ega_cl);
        // 55h is no plausible row count, so finding it again means the call went unanswered. A
        // card that answers gives the last row's number, 18h = 24 for 25 rows.
        EXPECT_EQ(int10(0x1130, 0, 0, 0x0055).dl(), c.rows_dl);
        r = int10(0xEF00, 0, 0, 0xFFFF);
        EXPECT_EQ(r.dl(), c.hercules_dl);
        // DH went in as FFh and has a meaning only when DL was changed, so it is looked at for the
        // Hercules case alone.
        if (c.hercules_dl != 0xFF) {
            EXPECT_EQ(r.dh(), 0);
        }
    }
}

TEST_F(VideoBiosTest, FunctionalityTableTellsVgaFromMcga) {
    struct Case {
        VideoSettings video;
        bool mode_12h;
        uint8_t memory_code;
    };
    // The smaller memory must show up in the memory code, 1 in place of 3, while mode 12h stays
    // available.
    VideoSettings small_vga = vga(VgaMonitor::Colour);
    small_vga.vga_memory_kb = 128;
    const Case cases[] = {
        {vga(VgaMonitor::Colour), true, 3},
        {small_vga, true, 1},
        {card(VideoCard::Mcga), false, 0},
    };
    for (const Case& c : cases) {
        boot(c.video);
        Registers r;
        r.ax = 0x1B00;
        r.es = 0x2000;
        // An offset above 0 leaves room in the segment for a byte before the buffer, which is
        // checked below.
        r.di = 0x0010;
        pc->interrupt(0x10, r);
        ASSERT_EQ(r.al(), 0x1B);
        const PcMemory& m = pc->memory();
        // The buffer begins with a far pointer to the static table, offset first: the offset is
        // the word at 10h and the segment the word at 12h.
        FarPtr table = {m.word(FarPtr{0x2000, 0x12}), m.word(FarPtr{0x2000, 0x10})};
        // The table has one bit for each mode, eight to a byte. Mode 12h is 18 = 2 x 8 + 2, so it
        // is bit 2 (04h) of byte 2; modes 0-3 are the low four bits of byte 0.
        EXPECT_EQ((m.byte(FarPtr{table.segment, static_cast<uint16_t>(table.offset + 2)}) & 0x04) != 0, c.mode_12h);
        EXPECT_EQ(m.byte(FarPtr{table.segment, table.offset}) & 0x0F, 0x0F) << "text modes 0-3";
        EXPECT_EQ(m.byte(FarPtr{0x2000, 0x10 + 0x31}), c.memory_code);
        EXPECT_EQ(m.byte(FarPtr{0x2000, 0x10 + 0x04}), 3) << "mode";
        EXPECT_EQ(m.byte(FarPtr{0x2000, 0x10 + 0x22}), 25) << "rows";
        // The buffer covers 64 bytes, 10h to 4Fh. The bytes at 0Fh and 50h must keep the zero that
        // the new machine's memory started with.
        EXPECT_EQ(m.byte(FarPtr{0x2000, 0x0F}), 0) << "nothing before the buffer";
        EXPECT_EQ(m.byte(FarPtr{0x2000, 0x10 + 64}), 0) << "nothing after the buffer";
    }
}

TEST_F(VideoBiosTest, VgaDataBytesCarryTheMonitorType) {
    struct Case {
        VgaMonitor monitor;
        // The mask keeps bits 1 and 3 of the switches. A colour monitor's 09h gives 08h and a
        // monochrome one's 0Bh gives 0Ah, so bit 1 is what tells them apart.
        uint8_t switches_bits_1_3;  // 0040:0088 AND 0Ah
        uint8_t flags_bit_0;        // 0040:0089 AND 01h
    };
    const Case cases[] = {
        {VgaMonitor::Colour, 0x08, 0},
        {VgaMonitor::Monochrome, 0x0A, 0},
        {VgaMonitor::McgaVga, 0x08, 1},
    };
    for (const Case& c : cases) {
        boot(vga(c.monitor));
        EXPECT_EQ(bda_byte(bda::ega_switches) & 0x0A, c.switches_bits_1_3);
        EXPECT_EQ(bda_byte(bda::vga_flags) & 0x01, c.flags_bit_0);
    }
}

TEST_F(VideoBiosTest, ModeSetClearsMemoryAndRecordsTheMode) {
    struct Case {
        const char* name;
        VideoSettings video;
        uint16_t ax;
        // Differs from AL when the card refuses the mode; the machine then stays in the mode it
        // started in.
        uint8_t mode_after;
        uint32_t cleared_at;   // linear
        uint16_t cleared_to;   // word found there afterwards
        uint8_t columns;
        uint16_t page_size;
    };
    // clang-format off
    const Case cases[] = {
        // name                   settings                 AX      mode  cleared  to      cols page
        {"VGA 40 columns",        vga(VgaMonitor::Colour), 0x0001, 0x01, 0xB8000, 0x0720, 40,  0x0800},
        {"VGA graphics 6",        vga(VgaMonitor::Colour), 0x0006, 0x06, 0xB8000, 0x0000, 80,  0x4000},
        {"VGA graphics 13h",      vga(VgaMonitor::Colour), 0x0013, 0x13, 0xA0000, 0x0000, 40,  0xFA00},
        {"VGA mode 7",            vga(VgaMonitor::Colour), 0x0007, 0x07, 0xB0000, 0x0720, 80,  0x1000},
        {"VGA keeps memory",      vga(VgaMonitor::Colour), 0x0083, 0x03, 0xB8000, 0xAAAA, 80,  0x1000},
        {"MDA refuses mode 3",    card(VideoCard::Mda),    0x0003, 0x07, 0xB8000, 0xAAAA, 80,  0x1000},
        {"CGA refuses mode 7",    card(VideoCard::Cga),    0x0007, 0x03, 0xB0000, 0xAAAA, 80,  0x1000},
        {"MCGA refuses mode 12h", card(VideoCard::Mcga),   0x0012, 0x03, 0xA0000, 0xAAAA, 80,  0x1000},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boot(c.video);
        // Covers A0000h to BFFFFh, so the graphics window and both text windows hold a pattern
        // that neither a text blank (0720h) nor cleared graphics (0000h) could be taken for. AAAAh
        // found afterwards means that nothing cleared the place.
        fill(0xA0000, 0x20000, 0xAA);
        // Moves the cursor away from 0,0 so that a mode set which homes it can be told from a
        // refused one which leaves it at row 5, column 5.
        int10(0x0200, 0, 0, 0x0505);
        int10(c.ax);
        EXPECT_EQ(bda_byte(bda::video_mode), c.mode_after);
        EXPECT_EQ(pc->memory().word(c.cleared_at), c.cleared_to);
        EXPECT_EQ(bda_word(bda::video_columns), c.columns);
        EXPECT_EQ(bda_word(bda::video_page_size), c.page_size);
        Registers r = int10(0x0F00);
        // Bit 7 of the mode asks for memory to be kept and is no part of the mode's number, so it
        // is masked off before comparing.
        EXPECT_EQ(r.al() & 0x7F, c.mode_after);
        EXPECT_EQ(r.ah(), c.columns);
        // Bit 7 is dropped here as well: 83h is an accepted mode 3 and homes the cursor although
        // it clears no memory. MDA with mode 3 stays in 7, and 3 is not 7, so there the cursor
        // must not move.
        bool accepted = c.mode_after == (c.ax & 0x7F);
        EXPECT_EQ(bda_word(bda::cursor_positions), accepted ? 0 : 0x0505) << "a mode set homes the cursor";
    }
}

// With characters 8 lines high the rows are the scan lines divided by 8, rounded down: 350 gives
// 43, 400 gives 50 and 200 gives 25. The new count has to reach the view, the BIOS data and
// function 1130h alike.
TEST_F(VideoBiosTest, EightLineFontGivesTheRowsTheScanLinesHold) {
    struct Case {
        const char* name;
        VideoSettings video;
        int scan_line_select;  // AL of AH=12h BL=30h, or -1
        uint8_t mode;
        uint8_t rows;
        // For 43 and 50 rows this is the bytes of the cells plus 100h: 43 x 80 x 2 = 1AE0h gives
        // 1BE0h, and 50 x 40 x 2 = 0FA0h gives 10A0h. The 25-row case keeps the usual 1000h.
        uint16_t page_size;
    };
    // clang-format off
    const Case cases[] = {
        // name                  settings                 select mode rows page
        {"VGA 350 lines",        vga(VgaMonitor::Colour), 1,     3,   43,  0x1BE0},
        {"VGA 400 lines",        vga(VgaMonitor::Colour), 2,     3,   50,  0x2040},
        {"VGA 400 lines, 40",    vga(VgaMonitor::Colour), 2,     1,   50,  0x10A0},
        {"VGA 350, 40 columns",  vga(VgaMonitor::Colour), 1,     1,   43,  0x0E70},
        {"EGA enhanced colour",  ega(0x09),               -1,    3,   43,  0x1BE0},
        {"EGA monochrome",       ega(0x0B, 256, true),    -1,    7,   43,  0x1BE0},
        {"EGA plain colour",     ega(0x06),               -1,    3,   25,  0x1000},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boot(c.video);
        // The choice of scan lines takes effect at the next mode set, so it is made before it. AL
        // = 12h on return says the function is supported; the EGA cases pass -1 and leave it out.
        if (c.scan_line_select >= 0) {
            EXPECT_EQ(int10(static_cast<uint16_t>(0x1200 | c.scan_line_select), 0x30).al(), 0x12);
        }
        int10(c.mode);
        // Loads the 8 x 8 font and works out the rows again. It follows the mode set because that
        // would bring back the mode's own font.
        int10(0x1112, 0);
        EXPECT_EQ(view().rows, c.rows);
        // The BIOS data hold the number of the last row, one less than the count of rows in the
        // view.
        EXPECT_EQ(bda_byte(bda::video_rows), c.rows - 1);
        EXPECT_EQ(bda_word(bda::video_page_size), c.page_size);
        EXPECT_EQ(bda_byte(bda::char_height), 8);
        EXPECT_EQ(int10(0x1130, 0, 0, 0x0018).dl(), c.rows - 1);
    }
}

// A host that looks at video memory when the BIOS reports a scroll.
class SnoopingHost final : public Host {
public:
    // Has to be set before the first scroll, as video_scrolled reads through it unchecked.
    const PcMemory* memory = nullptr;
    // Linear address of the word to read at each report; a test sets it before it scrolls.
    uint32_t watched = 0;
    std::vector<ScrollEvent> events;
    // Runs parallel to events: seen[i] is the watched word as it was when events[i] was reported.
    std::vector<uint16_t> seen;
    unsigned bells = 0;

    HandleKind handle_kind(int) override { return HandleKind::Console; }
    HostIo read_input(uint8_t*) override { return {}; }
    HostIo write_output(const uint8_t*, size_t count) override { return {count, 0}; }
    HostIo flush_output() override { return {}; }
    bool next_key(uint16_t&, bool) override { return false; }
    std::vector<std::string_view> environment() override { return {}; }
    void video_scrolled(const ScrollEvent& e) override {
        events.push_back(e);
        seen.push_back(memory->word(watched));
    }
    void bell() override { ++bells; }
};

// One machine with default settings for each test. The address helper relies on its starting in
// 80-column colour text, with pages of 1000h bytes from B8000h.
class VideoBiosScroll : public ::testing::Test {
protected:
    SnoopingHost host;
    PcSettings settings;
    std::unique_ptr<StandInPc> pc;

    void SetUp() override {
        pc = std::make_unique<StandInPc>(settings, host);
        // The memory belongs to the machine, so the host can be pointed at it only once the
        // machine exists.
        host.memory = &pc->memory();
    }
    Registers int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        return call_int10(*pc, ax, bx, cx, dx);
    }
    // Two bytes a cell, 160 a row: page 1, row 3, column 10 is B8000h + 1000h + (3 x 80 + 10) x 2
    // = B91F4h.
    uint32_t cell_at(uint8_t page, int row, int column) const {
        return 0xB8000u + page * 0x1000u + static_cast<uint32_t>((row * 80 + column) * 2);
    }
    // Attribute 1Eh differs from the usual 07h and from the fill 47h used below, so a moved cell
    // can be told from a blanked one.
    void put_row(uint8_t page, int row, char ch) {
        for (int c = 0; c < 80; ++c) pc->memory().set_word(cell_at(page, row, c), static_cast<uint16_t>(0x1E00 | ch));
    }
};

TEST_F(VideoBiosScroll, HostHearsOfTheScrollBeforeTheCellsMove) {
    int10(0x0501);  // page 1 displayed
    put_row(1, 3, 'a');
    put_row(1, 4, 'b');
    host.watched = cell_at(1, 3, 10);
    // CX holds the top row and left column, DX the bottom row and right column, row in the high
    // byte. AH=06h names no page, so it works on the displayed one, which is why page 1 was
    // selected first.
    int10(0x0601, 0x4700, 0x0300 | 2, 0x0400 | 70);  // rows 3-4, columns 2-70, one line, fill 47h
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.seen[0], 0x1E00 | 'a') << "reported before the move";
    const ScrollEvent& e = host.events[0];
    EXPECT_EQ(e.page_linear, 0xB9000u);
    EXPECT_EQ(e.columns, 80);
    EXPECT_EQ(e.top, 3);
    EXPECT_EQ(e.bottom, 4);
    EXPECT_EQ(e.left, 2);
    EXPECT_EQ(e.right, 70);
    EXPECT_EQ(e.lines, 1);
    EXPECT_EQ(e.fill_attribute, 0x47);
    // Row 4 has moved up into row 3, and row 4 now holds blanks (20h) in the attribute from BH.
    // Columns 1 and 71 lie just outside the window 2-70 and keep their old cells.
    EXPECT_EQ(pc->memory().word(cell_at(1, 3, 10)), 0x1E00 | 'b');
    EXPECT_EQ(pc->memory().word(cell_at(1, 4, 10)), 0x4720);
    EXPECT_EQ(pc->memory().word(cell_at(1, 3, 1)), 0x1E00 | 'a') << "outside the window";
    EXPECT_EQ(pc->memory().word(cell_at(1, 3, 71)), 0x1E00 | 'a') << "outside the window";

    int10(0x0600, 0x0700, 0x0000, 0x184F);  // AL=0 blanks the whole page
    EXPECT_EQ(pc->memory().word(cell_at(1, 3, 10)), 0x0720);
    // Page 0 was not written to in this test and still has its blanks from the start.
    EXPECT_EQ(pc->memory().word(cell_at(0, 3, 10)), 0x0720);
}

TEST_F(VideoBiosScroll, TeletypeWrapsScrollsAndRingsAtTheCursor) {
    put_row(0, 0, 'z');
    int10(0x0200, 0, 0, 0x184E);  // row 24, column 78
    pc->video().teletype('x');
    // Column 79 is written first and the cursor then wraps past row 24. The whole screen moves up,
    // so x and y are found on row 23 and the cursor stands at row 24, column 0.
    pc->video().teletype('y');  // fills the row: wraps and scrolls the whole screen
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0].top, 0);
    EXPECT_EQ(host.events[0].bottom, 24);
    EXPECT_EQ(pc->memory().byte(cell_at(0, 23, 78)), 'x');
    EXPECT_EQ(pc->memory().byte(cell_at(0, 23, 79)), 'y');
    EXPECT_EQ(int10(0x0300).dx, 0x1800);
    pc->video().teletype('w');
    // Backspace moves the cursor from column 1 back to 0 without erasing: the w is still there
    // when it is looked for after the bell.
    pc->video().teletype(0x08);
    EXPECT_EQ(int10(0x0300).dx, 0x1800);
    pc->video().teletype(0x07);
    EXPECT_EQ(host.bells, 1u);
    EXPECT_EQ(pc->memory().byte(cell_at(0, 24, 0)), 'w') << "the bell writes no cell";
    // Carriage return goes to column 0 and line feed goes down a row. On row 24 the line feed
    // scrolls instead, which carries the w to row 23 and leaves the cursor at row 24, column 0.
    pc->video().teletype(0x0D);
    pc->video().teletype(0x0A);  // line feed on the last row: another scroll
    EXPECT_EQ(host.events.size(), 2u);
    EXPECT_EQ(pc->memory().byte(cell_at(0, 23, 0)), 'w');
    EXPECT_EQ(int10(0x0300).dx, 0x1800);

    // A cursor just past the last column, as a program leaves it after a
    // full row: the next character starts the next row.
    int10(0x0200, 0, 0, 0x0550);
    // Column 50h is 80, one past the last. The n goes to row 6, column 0, and the cursor ends at
    // row 6, column 1.
    pc->video().teletype('n');
    EXPECT_EQ(pc->memory().byte(cell_at(0, 6, 0)), 'n');
    EXPECT_EQ(int10(0x0300).dx, 0x0601);

    int10(0x0502);  // teletype writes on the displayed page
    pc->video().teletype('p');
    EXPECT_EQ(pc->memory().byte(cell_at(2, 0, 0)), 'p');
    // BH selects page 2, whose cursor is kept apart from page 0's: it began at 0,0 and has moved
    // on by the one character.
    EXPECT_EQ(int10(0x0300, 0x0200).dx, 0x0001);
}

// Programs poll this port in loops with no way out, so a bit that stayed put would hang them. Bit
// 0 stands for horizontal and bit 3 for vertical retrace, and both must change within a few reads.
TEST_F(VideoBiosTest, StatusPortCyclesSoEveryRetraceWaitEnds) {
    boot(card(VideoCard::Cga));
    auto read = [&] {
        uint8_t v = 0;
        EXPECT_TRUE(pc->video().port_in(0x3DA, v));
        return v;
    };
    // Each round waits for bit 0 to clear and then to be set, as programs do before writing to
    // video memory. Repeating it 100 times takes the waits through different points of the cycle;
    // a wait fails at its eighth read without the change.
    for (int round = 0; round < 100; ++round) {
        int reads = 0;
        while (read() & 0x01) ASSERT_LT(++reads, 8) << "wait while in horizontal retrace";
        reads = 0;
        while (!(read() & 0x01)) ASSERT_LT(++reads, 8) << "wait for horizontal retrace";
    }
    int reads = 0;
    while (!(read() & 0x08)) ASSERT_LT(++reads, 16) << "wait for vertical retrace";
    // The loops above take a varying number of reads, so the counter is checked by its difference.
    uint64_t before = pc->video().status_reads();
    read();
    read();
    EXPECT_EQ(pc->video().status_reads(), before + 2);
}

TEST_F(VideoBiosTest, PortsAreTheCardsOwnPair) {
    struct Case {
        const char* name;
        VideoSettings video;
        uint8_t mode;  // set before looking
        // Which ports answer: the colour pair, the monochrome pair and the Hercules configuration
        // port. On a VGA it depends on the mode and not just the card, so the mode is set first.
        bool colour_ports, mono_ports, hercules_port;
    };
    // clang-format off
    const Case cases[] = {
        // name            settings                    mode  3Dxh   3Bxh   3BFh
        {"MDA",            card(VideoCard::Mda),       7,    false, true,  false},
        {"CGA",            card(VideoCard::Cga),       3,    true,  false, false},
        {"Hercules",       card(VideoCard::Hercules),  7,    false, true,  true},
        {"VGA mode 3",     vga(VgaMonitor::Colour),    3,    true,  false, false},
        {"VGA mode 7",     vga(VgaMonitor::Colour),    7,    false, true,  false},
        {"EGA monochrome", ega(0x0B, 256, true),       7,    false, true,  false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boot(c.video);
        int10(c.mode);
        uint8_t v = 0;
        // The return value says whether the card claims the port. A port that it leaves alone
        // reads as FFh through the machine, as the last check of the case shows.
        EXPECT_EQ(pc->video().port_in(0x3DA, v), c.colour_ports);
        EXPECT_EQ(pc->video().port_out(0x3D4, 0x0E), c.colour_ports);
        EXPECT_EQ(pc->video().port_in(0x3BA, v), c.mono_ports);
        EXPECT_EQ(pc->video().port_out(0x3B4, 0x0E), c.mono_ports);
        EXPECT_EQ(pc->video().port_out(0x3BF, 0x03), c.hercules_port);
        if (c.hercules_port) {
            EXPECT_EQ(pc->video().hercules_config(), 0x03);
        }
        EXPECT_FALSE(pc->video().port_in(0x3C4, v));
        EXPECT_EQ(pc->port_in(c.colour_ports ? 0x3BA : 0x3DA), 0xFF) << "nobody answers";
    }
}

TEST_F(VideoBiosTest, CursorShapeReachesTheCrtController) {
    boot(vga(VgaMonitor::Colour));
    // CH is the first line of the cursor and CL the last; they go to CRT controller registers 0Ah
    // and 0Bh.
    int10(0x0100, 0, 0x0D0E);
    EXPECT_EQ(view().cursor_shape, 0x0D0E);
    EXPECT_EQ(pc->video().crtc_register(0x0A), 0x0D);
    EXPECT_EQ(pc->video().crtc_register(0x0B), 0x0E);

    // The start register written directly: the display follows, the BIOS's
    // idea of the shape does not.
    pc->port_out(0x3D4, 0x0A);
    // The index port has just selected register 0Ah, so this data byte goes there. The display's
    // shape is put together from the two registers and becomes 040Eh, while function 03h still
    // returns the 0D0Eh it was given.
    pc->port_out(0x3D5, 0x04);
    EXPECT_EQ(pc->port_in(0x3D4), 0x0A);
    EXPECT_EQ(pc->port_in(0x3D5), 0x04);
    EXPECT_EQ(view().cursor_shape, 0x040E);
    EXPECT_EQ(int10(0x0300).cx, 0x0D0E);
    // Counts the data written through the port; the two registers that the BIOS call set are not
    // included.
    EXPECT_EQ(pc->video().crtc_data_writes(), 1u);
}

TEST_F(VideoBiosTest, StartStateComesFromTheSettings) {
    struct Case {
        const char* name;
        VideoSettings video;
        uint8_t mode, columns, rows, page;
        // The mode's base plus page times page size: page 5 of 800h bytes is B8000h + 2800h =
        // BA800h, and with 50 rows page 1 starts 2040h further on, at BA040h.
        uint32_t page_linear;
    };
    // Takes the settings by value and returns a changed copy. The cursor's place and shape are the
    // same in all the cases, so the checks can use fixed numbers.
    auto with = [](VideoSettings v, uint8_t mode, uint8_t rows, uint8_t page) {
        v.start_mode = mode;
        v.start_rows = rows;
        v.start_page = page;
        v.start_cursor_row = 7;
        v.start_cursor_column = 9;
        v.start_cursor_shape = 0x0506;
        return v;
    };
    // clang-format off
    const Case cases[] = {
        // name                 settings                                         mode cols rows page linear
        {"VGA page 2",          with(vga(VgaMonitor::Colour), 3, 25, 2),         3,   80,  25,  2,   0xBA000},
        {"VGA 40 columns",      with(vga(VgaMonitor::Colour), 1, 25, 5),         1,   40,  25,  5,   0xBA800},
        {"VGA 50 rows",         with(vga(VgaMonitor::Colour), 3, 50, 1),         3,   80,  50,  1,   0xBA040},
        {"EGA 43 rows",         with(ega(0x09), 3, 43, 0),                       3,   80,  43,  0,   0xB8000},
        {"MDA in mode 3",       with(card(VideoCard::Mda), 3, 25, 0),            7,   80,  25,  0,   0xB0000},
        {"VGA mono in mode 3",  with(vga(VgaMonitor::Monochrome), 3, 25, 0),     7,   80,  25,  0,   0xB0000},
        {"CGA page 5 of 4",     with(card(VideoCard::Cga), 3, 25, 5),            3,   80,  25,  0,   0xB8000},
        {"VGA graphics",        with(vga(VgaMonitor::Colour), 0x12, 25, 0),      0x12, 80, 30,  0,   0xA0000},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boot(c.video);
        VideoBios::View v = view();
        // What the card cannot do is replaced: mode 3 on a monochrome display becomes 7, page 5 on
        // a CGA with four pages becomes 0, and mode 12h has its own 30 rows whatever start_rows
        // says.
        EXPECT_EQ(v.mode, c.mode);
        EXPECT_EQ(v.columns, c.columns);
        EXPECT_EQ(v.rows, c.rows);
        EXPECT_EQ(v.page, c.page);
        EXPECT_EQ(v.page_linear, c.page_linear);
        EXPECT_EQ(v.cursor_row, 7);
        EXPECT_EQ(v.cursor_column, 9);
        EXPECT_EQ(v.cursor_shape, 0x0506);
        Registers r = int10(0x0F00);
        EXPECT_EQ(r.al(), c.mode);
        EXPECT_EQ(r.bh(), c.page);
        // The page goes in BH, as the cursor was set for the start page and each page has its own.
        r = int10(0x0300, static_cast<uint16_t>(c.page << 8));
        EXPECT_EQ(r.dx, 0x0709);
        EXPECT_EQ(r.cx, 0x0506);
    }
}

TEST_F(VideoBiosTest, PageSelectionStaysInsideVideoMemory) {
    struct Case {
        const char* name;
        VideoSettings video;
        uint8_t mode;
        bool tall;  // 8 x 8 font after the mode set
        // A page counts if its cells fit, even without the spare bytes after them. With 50 rows on
        // a VGA, page 3 starts at 3 x 2040h = 60C0h and its 1F40h bytes of cells end at 8000h,
        // just inside the 32 KB from B8000h.
        uint8_t highest_page;
    };
    // clang-format off
    const Case cases[] = {
        // name               settings                  mode tall   highest
        {"CGA 80 columns",    card(VideoCard::Cga),     3,   false, 3},
        {"CGA 40 columns",    card(VideoCard::Cga),     1,   false, 7},
        {"EGA 64 KB",         ega(0x09, 64),            3,   false, 3},
        {"EGA 64 KB 43 rows", ega(0x09, 64),            3,   true,  1},
        {"EGA 256 KB",        ega(0x09, 256),           3,   false, 7},
        {"VGA 50 rows",       vga(VgaMonitor::Colour),  3,   true,  3},
        {"MDA",               card(VideoCard::Mda),     7,   false, 0},
        {"VGA graphics",      vga(VgaMonitor::Colour),  0x12, false, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boot(c.video);
        int10(c.mode);
        // The font makes the pages larger and so fewer, which is why it is loaded before a page is
        // chosen.
        if (c.tall) int10(0x1112);
        int10(static_cast<uint16_t>(0x0500 | c.highest_page));
        EXPECT_EQ(bda_byte(bda::active_page), c.highest_page);
        EXPECT_EQ(bda_word(bda::video_page_start), c.highest_page * bda_word(bda::video_page_size));
        // Asks for the next page while the highest is displayed: a refusal must leave that page in
        // place.
        int10(static_cast<uint16_t>(0x0500 | (c.highest_page + 1)));
        EXPECT_EQ(bda_byte(bda::active_page), c.highest_page) << "a page beyond the memory is refused";
    }
}

TEST_F(VideoBiosTest, PaletteFollowsTheDisplayAndTheLoads) {
    struct Case {
        const char* name;
        VideoSettings video;
        uint8_t mode;
        const uint8_t* palette;
    };
    const Case cases[] = {
        {"VGA colour", vga(VgaMonitor::Colour), 3, palette_350_line},
        {"VGA mode 7", vga(VgaMonitor::Colour), 7, palette_monochrome},
        {"EGA plain colour", ega(0x06), 3, palette_200_line},
        {"EGA enhanced", ega(0x09), 3, palette_350_line},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boot(c.video);
        // Leaves a border colour behind that the mode set has to replace, since entry 16 of the
        // palette, the border, is compared below too.
        int10(0x0B00, 0x0005);  // a border before the mode set
        int10(c.mode);
        VideoBios::View v = view();
        for (int i = 0; i < 17; ++i) EXPECT_EQ(v.palette[i], c.palette[i]) << i;
    }

    boot(vga(VgaMonitor::Colour));
    // Sixteen colours and the border, numbered from 20h, so that a shifted entry would show: entry
    // 15 is 2Fh and the border 30h.
    for (uint16_t i = 0; i < 17; ++i) pc->memory().set_byte(FarPtr{0x2000, static_cast<uint16_t>(0x40 + i)}, static_cast<uint8_t>(0x20 + i));
    Registers r;
    r.ax = 0x1002;
    r.es = 0x2000;
    r.dx = 0x0040;
    pc->interrupt(0x10, r);
    EXPECT_EQ(view().palette[0], 0x20);
    EXPECT_EQ(view().palette[15], 0x2F);
    EXPECT_EQ(view().border, 0x30);
    // BL=0 turns blinking off, so attribute bit 7 gives a bright background instead.
    int10(0x1003, 0x0000);
    EXPECT_FALSE(view().blink_enabled);

    boot(card(VideoCard::Cga));
    int10(0x0B00, 0x0014);
    EXPECT_EQ(view().border, 0x14) << "border and background intensity";
}

}  // namespace

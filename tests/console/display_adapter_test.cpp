/*
 * Checks how the console recognises a display adapter, draws on it and hands it back, with INT 10h
 * routed through a recorder on a simulated PC. Small helpers build the video settings, and start()
 * turns them into a fresh machine and runs detection. The tests then call the console functions
 * and compare three things: the BIOS calls recorded, the PC's video memory and registers, and the
 * state behind display_state() and screen_state(). Order matters throughout: start_screen() only
 * detects and notes pending work, the first access carries out a pending mode set or scroll, and
 * restore_screen() comes last.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/display_adapter.h"
#include "console/display_adapter_internal.h"
#include "console/text_screen.h"
#include "lifecycle/lifecycle.h"
#include "runtime/process.h"
#include "pc/pc.h"
#include "host/scripted_host.h"

namespace {

// Registers as they stood on entry to INT 10h. BX, CX and DX are kept whole and the tests split
// them: for a character write BX 0x034E is page 3 with attribute 4Eh, and for a cursor call DX
// 0x060A is row 6, column 10, both counted from 0.
struct Int10Call {
    uint8_t ah, al;
    uint16_t bx, cx, dx;
};

// Mode 3 is the default for the colour adapters; the MDA and Hercules cases pass 7 themselves,
// since the card does not change the mode here.
VideoSettings card(VideoCard c, uint8_t mode = 3) {
    VideoSettings v;
    v.card = c;
    v.start_mode = mode;
    return v;
}

// The switch byte decides which display detection reports: in these tests 09h gives the enhanced
// colour display, 06h the plain colour one and 0Bh monochrome. The monochrome flag also selects
// start mode 7, so flag and mode cannot disagree, but the caller still has to pass a matching
// switch byte.
VideoSettings ega(uint8_t switches, unsigned kb = 256, bool monochrome = false) {
    VideoSettings v = card(VideoCard::Ega, monochrome ? 7 : 3);
    v.ega_switches = switches;
    v.ega_memory_kb = kb;
    v.ega_monochrome = monochrome;
    return v;
}

// Monitor and mode are independent, which lets a case put the same monitor in mode 3 or mode 7.
VideoSettings vga(VgaMonitor monitor, uint8_t mode = 3) {
    VideoSettings v = card(VideoCard::Vga, mode);
    v.vga_monitor = monitor;
    return v;
}

// Takes the settings by value, so it can wrap another helper, as in rows(ega(0x09), 43), without
// changing the caller's copy.
VideoSettings rows(VideoSettings v, uint8_t r) {
    v.start_rows = r;
    return v;
}

// The console started on a stand-in PC whose INT 10h goes through a
// recorder, so a test sees every video BIOS call the binding makes.
class DisplayAdapter : public ::testing::Test {
protected:
    // Settings and host are declared before pc, so they are destroyed after the machine that was
    // built from them. Both last for the whole test: start() replaces the video settings but does
    // not clear what the host has collected.
    PcSettings settings;
    ScriptedHost host;
    std::unique_ptr<StandInPc> pc;
    std::vector<Int10Call> calls;

    static constexpr FarPtr recorder_at = {0xF000, 0xD000};

    // May be called many times in one test, once per table row; each call drops the old recording
    // and builds a new machine. The vector must point at the recorder before start_screen() runs,
    // otherwise the calls made during detection would be missed and a check such as "start-up sets
    // no mode" would prove nothing.
    void start(const VideoSettings& video) {
        settings.video = video;
        calls.clear();
        pc = std::make_unique<StandInPc>(settings, host);
        // Records first and forwards second, because the BIOS returns its results in the same
        // registers and would overwrite the arguments. The machine is reached through the fixture,
        // so the handler uses whichever PC is current.
        pc->install_handler(recorder_at, [this](Registers& r) {
            calls.push_back({r.ah(), r.al(), r.bx, r.cx, r.dx});
            pc->video().interrupt10(r);
        });
        pc->memory().set_vector(0x10, recorder_at);
        reset_for_fresh_load(*pc, pc->load_process());
        start_screen();
    }

    // Counts since the last calls.clear(). Calls made by start() are included unless the test
    // clears the list after it.
    size_t count(uint8_t ah) const {
        size_t n = 0;
        for (const Int10Call& c : calls) n += c.ah == ah;
        return n;
    }
    // Gives the first matching call, or null when there is none. The pointer leads into the
    // vector, so it is good only until another call is recorded or the list is cleared. Two
    // results from the same list can be compared with < to check which call came first.
    const Int10Call* find(uint8_t ah, size_t from = 0) const {
        for (size_t i = from; i < calls.size(); ++i)
            if (calls[i].ah == ah) return &calls[i];
        return nullptr;
    }
    const DisplayState& d() const { return display_state(); }
    const ScreenState& s() const { return screen_state(); }
    VideoBios::View view() const { return pc->video().view(); }

    // Rows and columns count from 1, and the page read is the one the adapter shows. A cell is two
    // bytes, character low and attribute high: on 80 columns row 7, column 11 lies (6 * 80 + 10) *
    // 2 = 980 bytes into the page.
    uint16_t cell(int row, int column) const {
        VideoBios::View v = view();
        return pc->memory().word(v.page_linear + static_cast<uint32_t>(((row - 1) * v.columns + (column - 1)) * 2));
    }
    // Blanks at the end are cut, so a cleared row compares equal to "" and cases need no padding;
    // leading blanks stay and count.
    std::string row_text(int row) const {
        std::string text;
        for (int c = 1; c <= view().columns; ++c) text += static_cast<char>(cell(row, c) & 0xFF);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }
    // Gives each row its own letter, so a scroll shows up as letters in the wrong rows: row 1 is
    // 'A', row 10 'J', row 25 'Y', and row 27 would be 'A' again. Attribute 17h sets the marks
    // apart from console output in 07h. Writing straight to memory leaves the call recording
    // untouched.
    void mark_rows(int first, int last) {
        for (int r = first; r <= last; ++r)
            for (int c = 1; c <= view().columns; ++c) {
                uint32_t at = view().page_linear + static_cast<uint32_t>(((r - 1) * view().columns + (c - 1)) * 2);
                pc->memory().set_word(at, static_cast<uint16_t>(0x1700 | ('A' + (r - 1) % 26)));
            }
    }
};

// Checks what detection alone leaves behind, before any screen access. The cursor shapes follow
// the mode: 0C0Ch and 040Ch in mode 7, 0707h and 0407h in the others. The page limit follows
// memory and width: on the CGA's 16 KB an 80-column page takes 4 KB, giving pages 0 to 3, and a
// 40-column page takes 2 KB, giving 0 to 7.
TEST_F(DisplayAdapter, DetectionFindsTheAdapterAndDisplay) {
    struct Case {
        const char* name;
        VideoSettings video;
        AdapterClass adapter;
        DisplayType display;
        uint16_t video_kb;
        bool palette;
        uint8_t bios_mode;
        uint16_t segment;
        CursorShape normal, insert;
        uint8_t highest_page;
    };
    VideoSettings hercules_32 = card(VideoCard::Hercules, 7);
    // With this at 0 detection is expected to report 32 KB; the default settings report 64 KB.
    hercules_32.hercules_dh = 0;
    // clang-format off
    const Case cases[] = {
        // name             settings                                  adapter                 display                      KB   pal    mode seg     normal  insert  highest
        {"MDA",             card(VideoCard::Mda, 7),                  AdapterClass::Mda,      DisplayType::Monochrome,     4,   false, 7,   0xB000, 0x0C0C, 0x040C, 0},
        {"CGA",             card(VideoCard::Cga),                     AdapterClass::Cga,      DisplayType::PlainColour,    16,  false, 3,   0xB800, 0x0707, 0x0407, 3},
        {"CGA 40 columns",  card(VideoCard::Cga, 1),                  AdapterClass::Cga,      DisplayType::PlainColour,    16,  false, 1,   0xB800, 0x0707, 0x0407, 7},
        {"CGA black/white", card(VideoCard::Cga, 2),                  AdapterClass::Cga,      DisplayType::PlainColour,    16,  false, 2,   0xB800, 0x0707, 0x0407, 3},
        {"EGA enhanced",    ega(0x09),                                AdapterClass::Ega,      DisplayType::EnhancedColour, 256, true,  3,   0xB800, 0x0707, 0x0407, 7},
        {"EGA plain 64 KB", ega(0x06, 64),                            AdapterClass::Ega,      DisplayType::PlainColour,    64,  true,  3,   0xB800, 0x0707, 0x0407, 3},
        {"EGA monochrome",  ega(0x0B, 128, true),                     AdapterClass::Ega,      DisplayType::Monochrome,     128, true,  7,   0xB000, 0x0C0C, 0x040C, 7},
        {"MCGA",            card(VideoCard::Mcga),                    AdapterClass::Mcga,     DisplayType::McgaVga,        64,  false, 3,   0xB800, 0x0707, 0x0407, 7},
        {"VGA colour",      vga(VgaMonitor::Colour),                  AdapterClass::Vga,      DisplayType::VgaColour,      256, true,  3,   0xB800, 0x0707, 0x0407, 7},
        {"VGA monochrome",  vga(VgaMonitor::Monochrome, 7),           AdapterClass::Vga,      DisplayType::VgaMonochrome,  256, true,  7,   0xB000, 0x0C0C, 0x040C, 7},
        {"VGA as MCGA/VGA", vga(VgaMonitor::McgaVga),                 AdapterClass::Vga,      DisplayType::McgaVga,        256, true,  3,   0xB800, 0x0707, 0x0407, 7},
        {"VGA in mode 7",   vga(VgaMonitor::McgaVga, 7),              AdapterClass::Vga,      DisplayType::McgaVga,        256, true,  7,   0xB000, 0x0C0C, 0x040C, 7},
        {"Hercules 64 KB",  card(VideoCard::Hercules, 7),             AdapterClass::Hercules, DisplayType::Monochrome,     64,  false, 7,   0xB000, 0x0C0C, 0x040C, 0},
        {"Hercules 32 KB",  hercules_32,                              AdapterClass::Hercules, DisplayType::Monochrome,     32,  false, 7,   0xB000, 0x0C0C, 0x040C, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.video);
        EXPECT_EQ(d().adapter, c.adapter);
        EXPECT_EQ(d().display, c.display);
        EXPECT_EQ(d().video_kb, c.video_kb);
        EXPECT_EQ(d().has_palette, c.palette);
        EXPECT_EQ(display_bios_mode(), c.bios_mode);
        EXPECT_EQ(d().mode.descriptor.segment, c.segment);
        EXPECT_EQ(normal_cursor_shape(), c.normal);
        EXPECT_EQ(insert_cursor_shape(), c.insert);
        EXPECT_EQ(d().mode.highest_page, c.highest_page);
        EXPECT_FALSE(d().mode_set_pending);
        EXPECT_EQ(count(0x00), 0u) << "start-up sets no mode";
        // Just the 32 KB Hercules has its configuration register set to 1; on the other cases it
        // has to stay 0.
        EXPECT_EQ(pc->video().hercules_config(), c.adapter == AdapterClass::Hercules && c.video_kb == 32 ? 0x01 : 0x00);
    }
}

TEST_F(DisplayAdapter, VgaCheckFallsBackWhenTheDataBytesDisagree) {
    // A VGA whose switch byte says monochrome while the equipment list says
    // colour is not confirmed: CGA with a plain colour display.
    start(vga(VgaMonitor::Colour));
    pc->memory().set_byte(FarPtr{0x40, 0x88}, 0x0B);
    // Repeats only the reset and the detection on the same machine. Calling start() again would
    // build a new PC and lose the byte just changed.
    reset_for_fresh_load(*pc, psp_segment());
    start_screen();
    EXPECT_EQ(d().adapter, AdapterClass::Cga);
    EXPECT_EQ(d().display, DisplayType::PlainColour);
    EXPECT_FALSE(d().has_palette);
}

// A text mode is kept. A graphics mode is replaced by a text mode of the same width: 320-pixel
// modes such as 4 and 13h lead to 40 columns, 640-pixel modes such as 6 and 12h to 80, and 0Fh to
// monochrome mode 7. At this point the choice is only noted as pending.
TEST_F(DisplayAdapter, ModeFoundChoosesTheTextMode) {
    struct Case {
        const char* name;
        VideoSettings video;
        uint8_t bios_mode;
        uint8_t width;
        bool mode_set;
    };
    // clang-format off
    const Case cases[] = {
        // name                 settings                           mode width set
        {"text 0",              vga(VgaMonitor::Colour, 0x00),     0,   40,   false},
        {"text 3",              vga(VgaMonitor::Colour, 0x03),     3,   80,   false},
        {"CGA graphics 4",      vga(VgaMonitor::Colour, 0x04),     1,   40,   true},
        {"CGA graphics 5",      vga(VgaMonitor::Colour, 0x05),     0,   40,   true},
        {"CGA graphics 6",      vga(VgaMonitor::Colour, 0x06),     2,   80,   true},
        {"EGA graphics 0Dh",    vga(VgaMonitor::Colour, 0x0D),     0,   40,   true},
        {"EGA graphics 0Eh",    vga(VgaMonitor::Colour, 0x0E),     2,   80,   true},
        {"EGA mono graphics",   vga(VgaMonitor::Colour, 0x0F),     7,   80,   true},
        {"VGA graphics 12h",    vga(VgaMonitor::Colour, 0x12),     2,   80,   true},
        {"VGA graphics 13h",    vga(VgaMonitor::Colour, 0x13),     0,   40,   true},
        {"text 2",              vga(VgaMonitor::Colour, 0x02),     2,   80,   false},
        {"EGA monochrome 7",    ega(0x0B, 256, true),              7,   80,   false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.video);
        EXPECT_EQ(display_bios_mode(), c.bios_mode);
        EXPECT_EQ(s().width, c.width);
        EXPECT_EQ(d().mode_set_pending, c.mode_set);
    }
}

TEST_F(DisplayAdapter, GraphicsModeIsReplacedAtTheFirstAccess) {
    VideoSettings v = vga(VgaMonitor::Colour, 0x06);
    v.start_cursor_row = 10;
    v.start_cursor_column = 30;
    start(v);
    // The cursor found at row 10, column 30 is dropped, because the coming mode set clears the
    // screen and leaves nothing to continue after.
    EXPECT_EQ(s().cursor, (CursorPosition{1, 1}));
    EXPECT_EQ(count(0x00), 0u);
    // Cleared here so that everything counted below belongs to the first access.
    calls.clear();
    write_text(TextString("first"));
    const Int10Call* scan_lines = find(0x12);
    const Int10Call* mode_set = find(0x00);
    ASSERT_NE(scan_lines, nullptr);
    ASSERT_NE(mode_set, nullptr);
    EXPECT_LT(scan_lines, mode_set) << "scan lines are chosen before the mode set";
    EXPECT_EQ(scan_lines->al, 0x02) << "400 lines";
    // Only BL is compared: it carries the subfunction, and BH may hold anything.
    EXPECT_EQ(scan_lines->bx & 0xFF, 0x30);
    EXPECT_EQ(mode_set->al, 0x02);
    EXPECT_EQ(count(0x00), 1u);
    EXPECT_EQ(count(0x11), 0u) << "25 rows need no font";
    EXPECT_EQ(view().mode, 2);
    EXPECT_TRUE(view().text);
    EXPECT_EQ(row_text(1), "first");
    EXPECT_EQ(cell(2, 1), 0x0720) << "the mode set blanked the screen";
    EXPECT_EQ(count(0x05), 1u) << "the page selected again after the mode set";

    // The end keeps the text mode: the mode found maps to the one in use.
    restore_screen();
    EXPECT_EQ(count(0x00), 1u);
    EXPECT_EQ(row_text(1), "first");
}

// A tall screen is kept where adapter and display are expected to offer that height: 43 rows on an
// enhanced or monochrome EGA, 43 or 50 on a VGA. Elsewhere the console falls back to 25 rows,
// which needs a mode set at the first access.
TEST_F(DisplayAdapter, TallRowsStayOrFallBack) {
    struct Case {
        const char* name;
        VideoSettings video;
        uint8_t rows;
        bool mode_set;
        // Distance between pages in 16-byte units. Tall pages are their cells plus 256 bytes: 80 *
        // 43 * 2 + 256 = 7136 = 0x1BE * 16, and 80 * 50 * 2 + 256 = 8256 = 0x204 * 16. At 25 rows
        // of 80 columns it is 0x100, or 4096 bytes.
        uint16_t page_paragraphs;
        uint8_t highest_page;
    };
    VideoSettings vga_40 = rows(vga(VgaMonitor::Colour, 1), 50);
    // clang-format off
    const Case cases[] = {
        // name                       settings                                rows set    para   highest
        {"EGA 43 rows",               rows(ega(0x09), 43),                    43,  false, 0x1BE, 3},
        {"EGA 64 KB 43 rows",         rows(ega(0x09, 64), 43),                43,  false, 0x1BE, 1},
        {"EGA monochrome 43 rows",    rows(ega(0x0B, 256, true), 43),         43,  false, 0x1BE, 3},
        {"EGA plain colour 43 rows",  rows(ega(0x06), 43),                    25,  true,  0x100, 7},
        {"EGA 50 rows",               rows(ega(0x09), 50),                    25,  true,  0x100, 7},
        {"VGA 43 rows",               rows(vga(VgaMonitor::Colour), 43),      43,  false, 0x1BE, 3},
        {"VGA 50 rows",               rows(vga(VgaMonitor::Colour), 50),      50,  false, 0x204, 3},
        {"VGA 40 x 50",               vga_40,                                 50,  false, 0x10A, 3},
        {"MCGA 50 rows",              rows(card(VideoCard::Mcga), 50),        25,  true,  0x100, 7},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.video);
        EXPECT_EQ(s().rows, c.rows);
        // The last row is held back for the key line, so the text area ends one row above it.
        EXPECT_EQ(s().view_bottom, c.rows - 1);
        EXPECT_EQ(d().mode_set_pending, c.mode_set);
        EXPECT_EQ(d().mode.page_paragraphs, c.page_paragraphs);
        EXPECT_EQ(d().mode.highest_page, c.highest_page);
        // Offsets are in bytes while the page size is in paragraphs, hence the 16: page 3 of a
        // 43-row screen starts at 3 * 446 * 16 = 21408.
        EXPECT_EQ(d().page_offset[3], 3 * c.page_paragraphs * 16);
        calls.clear();
        // The first access, which carries out the mode set that start() left pending.
        clear_screen();
        EXPECT_EQ(count(0x00), c.mode_set ? 1u : 0u);
        EXPECT_EQ(count(0x11), 0u) << "a mode set back to 25 rows loads no font";
        EXPECT_EQ(view().rows, c.rows);
    }
}

TEST_F(DisplayAdapter, FortyThreeRowEgaKeepsItsKeyLine) {
    start(rows(ega(0x09), 43));
    pc->memory().set_word(FarPtr{0xB800, (42 * 80) * 2}, 0x1758);  // row 43
    // Uses up the first access, so that screen preparation is over before the cursor goes to the
    // bottom row.
    write_text(TextString("x"));
    set_cursor({42, 1});
    write_text(TextString("bottom"));
    end_line();
    EXPECT_EQ(row_text(41), "bottom") << "row 42 is the last row of the text area and scrolls";
    EXPECT_EQ(cell(43, 1), 0x1758) << "row 43 is the key line";
    EXPECT_EQ(s().cursor, (CursorPosition{42, 1}));

    // The EGA maps the cursor for 14-line characters: with 43 rows the start
    // register is written again, once per shape change.
    uint64_t writes = pc->video().crtc_data_writes();
    show_cursor(CursorLook::Insert);
    EXPECT_EQ(pc->video().crtc_data_writes(), writes + 1);
    // Register 0Ah holds the cursor's start line, here the high byte of the insert shape 0407h.
    EXPECT_EQ(pc->video().crtc_register(0x0A), 0x04);
    show_cursor(CursorLook::Insert);
    hide_cursor();
    EXPECT_EQ(pc->video().crtc_data_writes(), writes + 1) << "not for the same shape, nor for the hidden one";
}

// The counterpart to the 43-row EGA: a tall screen on a VGA is not enough to cause the extra
// register write, and neither is an EGA with 25 rows.
TEST_F(DisplayAdapter, CursorStartRegisterIsLeftAloneOffEga) {
    for (const VideoSettings& v : {rows(vga(VgaMonitor::Colour), 50), ega(0x09)}) {
        start(v);
        show_cursor(CursorLook::Insert);
        show_cursor(CursorLook::Normal);
        EXPECT_EQ(pc->video().crtc_data_writes(), 0u);
    }
}

TEST_F(DisplayAdapter, CursorOnTheLastRowScrollsAtTheFirstAccess) {
    VideoSettings v = vga(VgaMonitor::Colour);
    // Settings count from 0, so this is row 25, the key line's row. Output may not start there:
    // the console takes row 24 instead and owes a scroll by one line. Column 4 becomes column 5.
    v.start_cursor_row = 24;
    v.start_cursor_column = 4;
    start(v);
    EXPECT_EQ(s().cursor, (CursorPosition{24, 5}));
    EXPECT_TRUE(d().scroll_pending);
    // Marked after start() and before the first write, while the scroll is still pending. The
    // write then moves row 2's 'B' to row 1 and row 24's 'X' to row 23.
    mark_rows(1, 25);
    write_text(TextString("here"));
    EXPECT_EQ(row_text(1), std::string(80, 'B'));
    EXPECT_EQ(row_text(23), std::string(80, 'X'));
    EXPECT_EQ(row_text(24), "    here");
    EXPECT_EQ(row_text(25), std::string(80, 'Y')) << "row 25 is not moved";
    ASSERT_EQ(host.scrolls.size(), 1u);
    EXPECT_EQ(host.scrolls[0].top, 0);
    // Host rows count from 0, so 0 to 23 are rows 1 to 24.
    EXPECT_EQ(host.scrolls[0].bottom, 23);
}

TEST_F(DisplayAdapter, CursorFoundIsWhereOutputStarts) {
    VideoSettings v = vga(VgaMonitor::Colour);
    v.start_cursor_row = 9;
    v.start_cursor_column = 6;
    start(v);
    EXPECT_EQ(s().cursor, (CursorPosition{10, 7}));
    mark_rows(10, 10);
    write_text(TextString("out"));
    // Row 10 is filled with 'J'. The six cells before the cursor and those after the text keep
    // their mark; only the three written cells change, taking attribute 07h with them.
    EXPECT_EQ(row_text(10).substr(0, 10), "JJJJJJoutJ");
    EXPECT_EQ(cell(10, 7), 0x0700 | 'o');
    EXPECT_FALSE(d().scroll_pending);
    restore_screen();
    EXPECT_EQ(count(0x00), 0u) << "no mode set, start to end";
}

TEST_F(DisplayAdapter, MonochromeCellsGoToB000) {
    start(card(VideoCard::Mda, 7));
    // A marker in colour memory that has to survive, showing that the cells went to B000h alone.
    pc->memory().set_word(FarPtr{0xB800, 0}, 0x5555);
    set_cursor({3, 2});
    write_text(TextString("mono"));
    EXPECT_EQ(pc->memory().word(FarPtr{0xB000, (2 * 80 + 1) * 2}), 0x0700 | 'm');
    EXPECT_EQ(pc->memory().word(FarPtr{0xB800, 0}), 0x5555);
    show_cursor(CursorLook::Normal);
    EXPECT_EQ(view().cursor_shape, 0x0C0C);
    show_cursor(CursorLook::Insert);
    EXPECT_EQ(view().cursor_shape, 0x040C);
}

TEST_F(DisplayAdapter, StartShapeIsGivenBackAtTheEnd) {
    struct Case {
        VideoSettings video;
        uint16_t found, given_back;
    };
    VideoSettings mda = card(VideoCard::Mda, 7);
    const Case cases[] = {
        {vga(VgaMonitor::Colour), 0x2707, 0x0707},  // hidden: the normal shape
        {vga(VgaMonitor::Colour), 0x0706, 0x0707},  // split
        {vga(VgaMonitor::Colour), 0x0607, 0x0607},
        {vga(VgaMonitor::Colour), 0x000D, 0x000D},
        {mda, 0x2000, 0x0C0C},
    };
    for (const Case& c : cases) {
        VideoSettings v = c.video;
        v.start_cursor_shape = c.found;
        start(v);
        // The screen has to be touched before the end, since restore_screen() leaves an untouched
        // one alone.
        clear_screen();
        write_text(TextString("end"));
        restore_screen();
        EXPECT_EQ(view().cursor_shape, c.given_back) << std::hex << c.found;
        EXPECT_EQ(view().cursor_row, 0);
        EXPECT_EQ(view().cursor_column, 3);
        EXPECT_EQ(calls.back().ah, 0x01) << "the shape is the last thing sent";
    }
}

TEST_F(DisplayAdapter, ShapeCacheSendsEachChangeOnce) {
    start(vga(VgaMonitor::Colour));
    clear_screen();
    calls.clear();
    show_cursor(CursorLook::Normal);
    show_cursor(CursorLook::Normal);
    show_cursor(CursorLook::Insert);
    show_cursor(CursorLook::Insert);
    hide_cursor();
    hide_cursor();
    write_text(TextString("abc"));  // hidden already: nothing sent
    // Six cursor calls but three changes of shape: normal, insert, hidden. The repeats send only
    // the position, and write_text() adds neither.
    EXPECT_EQ(count(0x01), 3u);
    EXPECT_EQ(count(0x02), 6u) << "the position goes with every call";
    EXPECT_TRUE(display_cursor_hidden());
}

TEST_F(DisplayAdapter, SnowWaitOnlyOnCga) {
    struct Case {
        VideoSettings video;
        bool waits;
    };
    const Case cases[] = {
        {card(VideoCard::Cga), true},
        {vga(VgaMonitor::Colour), false},
        {ega(0x06), false},
        {card(VideoCard::Mcga), false},
        {card(VideoCard::Mda, 7), false},
    };
    for (const Case& c : cases) {
        start(c.video);
        clear_screen();
        // Taken after the clear, so only the write below counts. The exact number of reads is left
        // open; it matters only whether there were more.
        uint64_t before = pc->video().status_reads();
        set_cursor({5, 1});
        std::string text(70, 'q');
        write_text(TextString(text));
        EXPECT_EQ(pc->video().status_reads() > before, c.waits);
        EXPECT_EQ(row_text(5), text);
        EXPECT_EQ(cell(5, 70), 0x0700 | 'q');
        // Interrupts have to be on again once the cells are written, with or without the wait.
        EXPECT_TRUE(pc->interrupts_enabled());
    }
}

TEST_F(DisplayAdapter, WritesStayInsideTheOutputPage) {
    VideoSettings v = vga(VgaMonitor::Colour);
    v.start_page = 2;
    start(v);
    EXPECT_EQ(d().output_page, 2);
    clear_screen();
    // On 80 x 25 pages lie 0x1000 bytes apart, so page 2 starts at 0xBA000. Its cells take 4000 of
    // those 4096 bytes, which leaves a gap of 96 bytes that holds the 64 guard bytes behind the
    // page; the guard before it lies in page 1's gap.
    const uint32_t page = 0xB8000 + 2 * 0x1000;
    constexpr uint32_t canary_bytes = 64;
    // Planted after clear_screen(), so the guards watch just the writes, the scroll and the key
    // line redraw that follow.
    for (uint32_t i = 1; i <= canary_bytes; ++i) {
        pc->memory().set_byte(page - i, 0xA5);
        pc->memory().set_byte(page + 80 * 25 * 2 - 1 + i, 0xA5);
    }
    set_cursor({1, 1});
    write_text(TextString(std::string(80, 'f')));
    set_cursor({24, 1});
    write_text(TextString(std::string(80, 'l')));
    // Ten characters from column 71 end exactly in column 80 of the last row, the cell where one
    // step too many would leave the page.
    set_cursor({25, 71});
    write_text(TextString(std::string(10, 'k')));
    // Row 24 and column 80 counted from 0: the cursor rests one past the last column and has not
    // wrapped. The BIOS keeps one word per page from 40:50h, so page 2 is at 54h.
    EXPECT_EQ(pc->memory().word(FarPtr{0x40, 0x54}), 0x1850) << "BIOS cursor of page 2 after the last cell";
    scroll_viewport();
    refresh_key_line();
    for (uint32_t i = 1; i <= canary_bytes; ++i) {
        EXPECT_EQ(pc->memory().byte(page - i), 0xA5) << "before the page, byte " << i;
        EXPECT_EQ(pc->memory().byte(page + 80 * 25 * 2 - 1 + i), 0xA5) << "after the page, byte " << i;
    }
    EXPECT_EQ(pc->memory().word(page + 22 * 160), 0x0700 | 'l') << "row 24 scrolled up into row 23";
}

TEST_F(DisplayAdapter, ScrollOnAnOutputPageThatIsNotShown) {
    // The output page is written into the BIOS data area for the call and
    // the shown page put back afterwards.
    VideoSettings v = vga(VgaMonitor::Colour);
    v.start_page = 1;
    start(v);
    clear_screen();
    pc->memory().set_byte(FarPtr{0x40, 0x62}, 0);  // something else shows page 0
    display_scroll_up(1, 24, 1, 80, 1, 0x07);
    ASSERT_FALSE(host.scrolls.empty());
    // Page 1 begins 0x1000 bytes after 0xB8000. The scroll has to reach it even though the data
    // area named page 0 when the call was made.
    EXPECT_EQ(host.scrolls.back().page_linear, 0xB9000u);
    EXPECT_EQ(pc->memory().byte(FarPtr{0x40, 0x62}), 1);
    EXPECT_EQ(pc->memory().word(FarPtr{0x40, 0x4E}), 0x1000);
}

TEST_F(DisplayAdapter, FillRowWritesThroughTheBiosOnTheOutputPage) {
    VideoSettings v = vga(VgaMonitor::Colour);
    v.start_page = 3;
    start(v);
    clear_screen();
    calls.clear();
    // The BIOS writes characters at its own cursor, so the position must be sent first: row 7,
    // column 11 goes out as 060Ah. The second call then fills 20 cells, columns 11 to 30, and
    // column 31 keeps its old attribute.
    display_fill_row(7, 11, 20, 0x4E);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].ah, 0x02);
    EXPECT_EQ(calls[0].bx >> 8, 3);
    EXPECT_EQ(calls[0].dx, 0x060A);
    EXPECT_EQ(calls[1].ah, 0x09);
    EXPECT_EQ(calls[1].al, ' ');
    EXPECT_EQ(calls[1].bx, 0x034E);
    EXPECT_EQ(calls[1].cx, 20);
    EXPECT_EQ(cell(7, 11), 0x4E20);
    EXPECT_EQ(cell(7, 30), 0x4E20);
    EXPECT_EQ(cell(7, 31), 0x0720);
}

// Adapters with palette registers get all of them in one call at the first access; the CGA and
// MCGA must get none. The values depend on the display: colour 6 is 14h on enhanced and VGA colour
// displays but 06h on the plain colour one.
TEST_F(DisplayAdapter, PaletteLoadedAtPreparation) {
    struct Case {
        const char* name;
        VideoSettings video;
        bool loaded;
        uint8_t register_6, register_8;
    };
    // clang-format off
    const Case cases[] = {
        // name              settings                           loaded reg 6  reg 8
        {"VGA colour",       vga(VgaMonitor::Colour),           true,  0x14, 0x38},
        {"VGA monochrome",   vga(VgaMonitor::Monochrome, 7),    true,  0x08, 0x00},
        {"EGA plain colour", ega(0x06),                         true,  0x06, 0x10},
        {"EGA enhanced",     ega(0x09),                         true,  0x14, 0x38},
        {"CGA",              card(VideoCard::Cga),              false, 0,    0},
        {"MCGA",             card(VideoCard::Mcga),             false, 0,    0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.video);
        clear_screen();
        const Int10Call* load = find(0x10);
        ASSERT_EQ(load != nullptr, c.loaded);
        // Without a load there is nothing further to compare, and load is null.
        if (!load) continue;
        EXPECT_EQ(load->al, 0x02);
        EXPECT_EQ(view().palette[6], c.register_6);
        EXPECT_EQ(view().palette[8], c.register_8);
        // Entry 16 follows the sixteen colours and holds the border.
        EXPECT_EQ(view().palette[16], 0) << "border 0 at start";
    }
}

TEST_F(DisplayAdapter, BorderGoesToTheBiosOnPlainDisplays) {
    start(card(VideoCard::Cga));
    // Background 9 has its intensity bit set (9 = 8 + 1). That bit is sent as 10h and joined to
    // border 4, giving 14h.
    set_color({7, 9, 4});
    const Int10Call* border = find(0x0B);
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(border->bx, 0x0014) << "border 4 with the background's intensity bit";
    EXPECT_EQ(view().border, 0x14);
}

TEST_F(DisplayAdapter, EndGivesBackPageAndBlanksTheKeyLine) {
    VideoSettings v = vga(VgaMonitor::Colour);
    v.start_page = 1;
    start(v);
    clear_screen();
    toggle_key_line();
    EXPECT_EQ(row_text(25).substr(0, 9), "1       2");
    // Row 12, column 40 must come back from the BIOS as 11 and 39, which shows that blanking the
    // key line does not leave the cursor on row 25.
    set_cursor({12, 40});
    restore_screen();
    EXPECT_EQ(row_text(25), "");
    EXPECT_FALSE(s().key_line_on);
    EXPECT_EQ(view().page, 1);
    EXPECT_EQ(view().cursor_row, 11);
    EXPECT_EQ(view().cursor_column, 39);
    EXPECT_EQ(view().cursor_shape, 0x0607);
}

TEST_F(DisplayAdapter, EndDetectsAgainWhenTheEquipmentByteChanged) {
    struct Case {
        const char* name;
        VideoSettings video;
        uint8_t mode;
        bool font;  // the 8 x 8 characters loaded again
        uint8_t rows;
    };
    const Case cases[] = {
        {"CGA", card(VideoCard::Cga), 3, false, 25},
        {"EGA 43 rows", rows(ega(0x09), 43), 3, true, 43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.video);
        clear_screen();
        write_text(TextString("lost"));
        uint8_t found = pc->memory().byte(FarPtr{0x40, 0x10});
        // Setting both bits of 30h makes the equipment byte name a monochrome display, which
        // differs from what the colour adapters here had at start.
        pc->memory().set_byte(FarPtr{0x40, 0x10}, static_cast<uint8_t>(found | 0x30));
        // Cleared so that the calls found below can only come from restore_screen().
        calls.clear();
        restore_screen();
        EXPECT_EQ(pc->memory().byte(FarPtr{0x40, 0x10}), found) << "the equipment byte given back";
        EXPECT_NE(find(0x1B), nullptr) << "detected again";
        const Int10Call* mode_set = find(0x00);
        ASSERT_NE(mode_set, nullptr);
        EXPECT_EQ(mode_set->al, c.mode);
        // The mode set returns to 25 rows, so the 43-row screen needs its 8 x 8 characters loaded
        // again, while the CGA needs no font.
        EXPECT_EQ(find(0x11) != nullptr, c.font);
        EXPECT_EQ(view().rows, c.rows);
        EXPECT_EQ(s().rows, c.rows);
        EXPECT_EQ(row_text(1), "");
        EXPECT_EQ(view().cursor_row, 0) << "cursor at the top of the text area";
    }
}

// Detection without any screen access counts as untouched. The end must then make no BIOS call at
// all, so whatever was on the screen stays as it was.
TEST_F(DisplayAdapter, UntouchedScreenIsNotRestored) {
    start(vga(VgaMonitor::Colour));
    size_t after_start = calls.size();
    restore_screen();
    EXPECT_EQ(calls.size(), after_start);
    EXPECT_FALSE(screen_prepared());
}

}  // namespace

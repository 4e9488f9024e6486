#include <gtest/gtest.h>

#include <string>

#include "support/program_run.h"

namespace {

// The whole dialogue with four empty entries on each adapter the program
// knows: the same screen on 80 columns, the cells at the adapter's memory,
// the cursor given back with the shape found.
TEST(DisplayAdapterDialogue, SameScreenOnEveryAdapter) {
    struct Case {
        const char* name;
        VideoCard card;
        uint8_t start_mode;
        uint8_t start_rows;
        uint8_t mode_after;
        uint32_t page_linear;
        uint8_t rows_after;
    };
    // clang-format off
    const Case cases[] = {
        // name               card                  mode  rows after linear   rows
        {"MDA",               VideoCard::Mda,       7,    25,  7,    0xB0000, 25},
        {"Hercules",          VideoCard::Hercules,  7,    25,  7,    0xB0000, 25},
        {"CGA",               VideoCard::Cga,       3,    25,  3,    0xB8000, 25},
        {"CGA graphics",      VideoCard::Cga,       6,    25,  2,    0xB8000, 25},
        {"EGA 43 rows",       VideoCard::Ega,       3,    43,  3,    0xB8000, 43},
        {"MCGA",              VideoCard::Mcga,      3,    25,  3,    0xB8000, 25},
        {"VGA 50 rows",       VideoCard::Vga,       3,    50,  3,    0xB8000, 50},
        {"VGA graphics 12h",  VideoCard::Vga,       0x12, 25,  2,    0xB8000, 25},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run;
        run.settings.video.card = c.card;
        run.settings.video.start_mode = c.start_mode;
        run.settings.video.start_rows = c.start_rows;
        for (int i = 0; i < 4; ++i) run.host.type(0x1C0D);
        EXPECT_EQ(run.run(), 0);
        VideoBios::View v = run.pc->video().view();
        EXPECT_EQ(v.mode, c.mode_after);
        EXPECT_EQ(v.page_linear, c.page_linear);
        EXPECT_EQ(v.rows, c.rows_after);
        EXPECT_EQ(run.row_text(4), "          CONVERSION DE COORDENADAS") << run.screen_dump();
        EXPECT_EQ(run.row_text(17), "          Grados...... 0");
        EXPECT_EQ(run.cell(17, 23).attribute, 0x0E);
        EXPECT_EQ(run.row_text(21), "                          press ENTER to finish");
        EXPECT_EQ(run.cursor_row(), 22);
        EXPECT_EQ(run.cursor_column(), 1);
        EXPECT_EQ(run.cursor_shape(), 0x0607) << "the shape found at start";
    }
}

}  // namespace

/*
 * Runs the conversion dialogue from start to finish with empty entries and compares the result
 * with a fixed expectation. On the console that is the table of rows and attributes below plus the
 * final cursor position; with standard output redirected it is a golden file, byte for byte. Each
 * run gets four Enters, three for the entries and one for the closing prompt.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

// The screen after the dialogue with three empty entries (the result 0).
// Texts with their trailing blanks, which carry the row's attribute.
const std::vector<ExpectedRow> screen_80x25 = {
    {4, "          CONVERSION DE COORDENADAS", 0x0E},
    {5, "          de valores angulares a valor decimal:", 0x0E},
    {8, "          Valores angulares:", 0x07},
    {10, "          Grados...... ", 0x0E},
    {11, "          Minutos..... ", 0x0E},
    {12, "          Segundos.... ", 0x0E},
    {15, "          Valor decimal:", 0x07},
    {17, "          Grados...... 0 ", 0x0E},
    {21, "                          press ENTER to finish", 0x07},
};

TEST(ConversionDialogue, WholeScreenOn80x25) {
    ProgramRun run;
    for (int i = 0; i < 4; ++i) run.host.type(0x1C0D);
    EXPECT_EQ(run.run(), 0);
    EXPECT_TRUE(run.screen_is(screen_80x25));
    EXPECT_EQ(run.cursor_row(), 22);
    EXPECT_EQ(run.cursor_column(), 1);
}

}  // namespace

namespace {

// Binary mode keeps the CR LF pairs as stored. A file that cannot be opened gives an empty string,
// so the comparison with real output fails.
std::string golden(const char* name) {
    std::ifstream in(std::string(DMSCONV_GOLDEN_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ConversionDialogue, RedirectedOutputIsTheDialogueInDosForm) {
    const struct {
        HandleKind input;
        const char* why;
    } cases[] = {
        {HandleKind::File, "both streams redirected"},
        {HandleKind::Console, "only standard output redirected"},
    };
    for (const auto& c : cases) {
        ProgramRun run;
        run.host.output_kind = HandleKind::File;
        run.host.input_kind = c.input;
        run.host.input = "\n\n\n\n";
        // Queued in both cases, since with console input the entries come from these keys.
        for (int i = 0; i < 4; ++i) run.host.type(0x1C0D);
        EXPECT_EQ(run.run(), 0) << c.why;
        EXPECT_EQ(run.host.output, golden("transcripts/empty_entries.out")) << c.why;
        EXPECT_EQ(run.host.output.find('\x1b'), std::string::npos) << "no escape sequences: " << c.why;
        for (int row = 1; row <= 20; ++row) EXPECT_EQ(run.row_text(row), "") << "cleared screen, row " << row;
    }
}

}  // namespace

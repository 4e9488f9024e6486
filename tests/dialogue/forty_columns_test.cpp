#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

const std::string subtitle = "          de valores angulares a valor decimal:";
const std::string closing = "                          press ENTER to finish";

// The dialogue with four empty entries (the result 0) on a 40 x 25 colour
// screen: the two 47-character texts go on into the next row, and every
// row after the subtitle is one further down than on 80 columns.
const std::vector<ExpectedRow> screen_40x25 = {
    {4, "          CONVERSION DE COORDENADAS", 0x0E},
    {5, subtitle.substr(0, 40), 0x0E},
    {6, subtitle.substr(40), 0x0E},
    {9, "          Valores angulares:", 0x07},
    {11, "          Grados...... ", 0x0E},
    {12, "          Minutos..... ", 0x0E},
    {13, "          Segundos.... ", 0x0E},
    {16, "          Valor decimal:", 0x07},
    {18, "          Grados...... 0 ", 0x0E},
    {22, closing.substr(0, 40), 0x07},
    {23, closing.substr(40), 0x07},
};

TEST(FortyColumns, LongTextsContinueOnTheNextRow) {
    ASSERT_EQ(subtitle.size(), 47u);
    ASSERT_EQ(closing.size(), 47u);
    ProgramRun run;
    run.settings.video.start_mode = 1;
    for (int i = 0; i < 4; ++i) run.host.type(0x1C0D);
    EXPECT_EQ(run.run(), 0);
    ASSERT_EQ(run.columns(), 40);
    ASSERT_EQ(run.rows(), 25);
    EXPECT_EQ(run.pc->video().view().mode, 1) << "the mode found is kept";
    EXPECT_TRUE(run.screen_is(screen_40x25));
    EXPECT_EQ(run.cursor_row(), 24);
    EXPECT_EQ(run.cursor_column(), 1);
}

}  // namespace

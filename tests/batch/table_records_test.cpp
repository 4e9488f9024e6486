#include "batch/table_records.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

ColumnSet every_column() {
    ColumnSet all;
    all.open_from = 0;
    return all;
}

// The record's cells as "[text]" each (quotes taken off), its end and the
// line ends in it; "incomplete" when the record goes on past the text.
std::string scanned(const std::string& text, bool at_end, TableFormat format = {}) {
    RecordScan scan;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    scan_record(bytes, text.size(), at_end, format, every_column(), scan);
    if (!scan.complete) return "incomplete";
    std::string shown;
    for (int n = 0; n < scan.cell_count; ++n) {
        std::vector<uint8_t> cell(text.size() + 1);
        size_t length = cell_text(bytes, scan.cells[n], cell.data());
        shown += "[" + std::string(cell.begin(), cell.begin() + static_cast<long>(length)) + "]";
    }
    return shown + " end " + std::to_string(scan.end) + " lines " + std::to_string(scan.line_ends);
}

struct RecordCase {
    std::string text;
    bool at_end;
    std::string scanned;
};

TEST(TableRecords, CsvCellsAsRfc4180WritesThem) {
    // clang-format off
    const RecordCase cases[] = {
        {"a,b,c\nnext",                  false, "[a][b][c] end 6 lines 1"},
        {"a,b\r\n",                      false, "[a][b] end 5 lines 1"},         // CR LF: the CR is the line end's
        {"\"x, y\",2\n",                 false, "[x, y][2] end 9 lines 1"},      // a delimiter inside quotes
        {"\"say \"\"hi\"\"\",2\n",       false, "[say \"hi\"][2] end 15 lines 1"},
        {"\"two\nlines\",3\n",           false, "[two\nlines][3] end 14 lines 2"},
        {"40\xC2\xB0" "26'46\"N,1\n",    false, "[40\xC2\xB0" "26'46\"N][1] end 14 lines 1"},  // a quote inside a cell is text
        {"\"a\"b,c\n",                   false, "[ab][c] end 7 lines 1"},        // after the closing quote, text as it is
        {",,\n",                         false, "[][][] end 3 lines 1"},
        {"a,\"open\n",                   false, "incomplete"},
        {"a,\"open",                     true,  "[a][open] end 7 lines 0"},      // never closed: to the input's end
        {"a,b",                          false, "incomplete"},
        {"a,b",                          true,  "[a][b] end 3 lines 0"},
        {"a,\"b\"",                      false, "incomplete"},                    // a quote at the block's end: "" or the last?
        {"",                             true,  "[] end 0 lines 0"},
    };
    // clang-format on
    for (const RecordCase& c : cases) EXPECT_EQ(scanned(c.text, c.at_end), c.scanned) << c.text;
}

// Cells are searched 16 bytes at a time while 16 are left: a delimiter or
// line end at every place of a step, and in the bytes after the last one.
TEST(TableRecords, CellEndsAtEveryPlaceOfASearchStep) {
    for (size_t width = 0; width < 40; ++width) {
        const std::string cell(width, 'x');
        const std::string brackets = "[" + cell + "]";
        EXPECT_EQ(scanned(cell + ",b\n", false), brackets + "[b] end " + std::to_string(width + 3) + " lines 1") << width;
        EXPECT_EQ(scanned("a," + cell + "\n" + std::string(20, 'z'), false),
                  "[a]" + brackets + " end " + std::to_string(width + 3) + " lines 1")
            << width;
        EXPECT_EQ(scanned(cell, true), brackets + " end " + std::to_string(width) + " lines 0") << width;
    }
}

// A record whose line end lies in its first 64 bytes, with no double quote
// before it, is read from bit masks when 64 bytes are there; a record
// alone at the end of the text is read the general way. Random records
// read both ways, alone and with other bytes after them, must agree.
TEST(TableRecords, RecordsReadFromMasksAsTheGeneralWay) {
    const std::string alphabet = "ab,,,\"\r \t";
    std::mt19937 random(4180);  // a fixed seed: the same records each run
    const TableFormat formats[] = {{',', true}, {'\t', false}};
    for (int n = 0; n < 20000; ++n) {
        std::string record;
        size_t length = random() % 64;
        for (size_t i = 0; i < length; ++i) record += alphabet[random() % alphabet.size()];
        record += '\n';
        for (const TableFormat& format : formats) {
            std::string alone = scanned(record, false, format);
            ASSERT_EQ(scanned(record + std::string(64, 'z'), false, format), alone) << record;
        }
    }
}

TEST(TableRecords, DelimitedCellsHaveNoQuoting) {
    TableFormat tabs{'\t', false};
    EXPECT_EQ(scanned("\"a\tb\"\tc\n", false, tabs), "[\"a][b\"][c] end 8 lines 1");
    EXPECT_EQ(scanned("1 2 3\t4\n", false, tabs), "[1 2 3][4] end 8 lines 1");
}

TEST(TableRecords, OnlyTheChosenCellsAreKept) {
    FieldList list;
    ASSERT_EQ(parse_field_list("2,4-", list), "");
    RecordScan scan;
    std::string text = "a,b,c,d,e\n";
    scan_record(reinterpret_cast<const uint8_t*>(text.data()), text.size(), false, {}, list.numbered, scan);
    ASSERT_EQ(scan.cell_count, 3);
    EXPECT_EQ(scan.cells[0].column, 1u);
    EXPECT_EQ(scan.cells[1].column, 3u);
    EXPECT_EQ(scan.cells[2].column, 4u);
}

TEST(TableRecords, FieldListsOfNumbersRangesAndNames) {
    FieldList list;
    ASSERT_EQ(parse_field_list("3,1-2,lat,-1,lon2,7-", list), "");
    for (size_t column : {0u, 1u, 2u, 6u, 7u, 500u, 5000u}) EXPECT_TRUE(list.numbered.has(column)) << column;
    for (size_t column : {3u, 4u, 5u}) EXPECT_FALSE(list.numbered.has(column)) << column;
    EXPECT_EQ(list.names, (std::vector<std::string>{"lat", "lon2"}));
    // clang-format off
    const std::pair<const char*, const char*> refused[] = {
        {"0",     "fields are numbered from 1: '0'"},
        {"2-1",   "a decreasing range: '2-1'"},
        {"1,",    "an empty field in the list '1,'"},
        {"",      "an empty field in the list ''"},
        {"2000",  "a field past the 1024th: '2000'"},
    };
    // clang-format on
    for (auto [text, message] : refused) {
        FieldList l;
        EXPECT_EQ(parse_field_list(text, l), message) << text;
    }
}

}  // namespace

// The records of a table (CSV, TSV, cells between a delimiter) and the
// cells chosen in them.
//
// CSV is read as RFC 4180 writes it: a cell that starts with a double
// quote runs to the next lone double quote, "" standing for one, with
// delimiters and line ends inside it; a record ends at an LF outside
// quotes (a CR before it is the record's line end too). A double quote
// inside a cell that does not start with one is its text (40°26'46"N). A
// delimited table has no quoting: a record is a line.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>

#include "batch/batch_options.h"

struct TableFormat {
    uint8_t delimiter = ',';
    bool quoting = true;
};

// The columns a field list chooses: numbers from 0 here.
struct ColumnSet {
    static constexpr size_t most = 1024;  // chosen by number one by one; an open range goes on beyond
    std::bitset<most> chosen;
    size_t open_from = SIZE_MAX;  // every column from this one on (the list's "N-")
    bool has(size_t column) const { return column >= open_from || (column < most && chosen[column]); }
};

// A field list parsed: the numbers and ranges, and the names left to find
// in a header. Gives "" or the refusal's message (for the command line).
struct FieldList {
    ColumnSet numbered;
    std::vector<std::string> names;
};
std::string parse_field_list(const std::string& text, FieldList& list);

struct TableCell {
    uint32_t begin = 0, end = 0;  // the cell's bytes in the record, quotes included
    uint32_t column = 0;
    bool quoted = false;
};

struct RecordScan {
    static constexpr int most_cells = 256;  // kept of the chosen cells; more are copied as they are
    bool complete = false;
    size_t end = 0;           // after the record's LF (or at the text's end)
    size_t content_end = 0;   // before its line end
    uint32_t line_ends = 0;   // LFs in it, its own included
    int cell_count = 0;
    TableCell cells[most_cells];
};

// The record at the start of `text`: complete when its LF is found, or at
// the input's end (`at_end`). Keeps the cells `wanted` chooses.
void scan_record(const uint8_t* text, size_t length, bool at_end, const TableFormat& format, const ColumnSet& wanted,
                 RecordScan& record);

// A cell's text, its quotes taken off and "" made one; `out` has room for
// the cell's length. Gives the text's length.
size_t cell_text(const uint8_t* record, const TableCell& cell, uint8_t* out);

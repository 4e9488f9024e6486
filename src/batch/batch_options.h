// What the command line asks of the batch filter.
#pragma once

#include <string>
#include <vector>

// How the input's lines are read: one angle (or two) a line, or records
// of cells (CSV with its quoting, or cells between a delimiter alone, as
// TSV and cut read them) of which some hold one angle each.
enum class TableKind { Lines, Csv, Delimited };

struct BatchOptions {
    // The inputs in order, "-" for standard input; none: standard input.
    std::vector<std::string> files;
    // The threads that convert: 1 (this one), or blocks of lines on that
    // many worker threads; 0: as many as the processors the process may use.
    unsigned jobs = 1;
    // The progress line on standard error while it is a terminal (see
    // progress_line.h): by itself on a long run, asked for, or never.
    enum class Progress { automatic, shown, hidden };
    Progress progress = Progress::automatic;
    TableKind table = TableKind::Lines;
    char delimiter = ',';
    // The cells that hold angles: 1-based numbers, ranges (2-4, 3-) and
    // header names, separated by commas, as cut and the CSV tools take them.
    std::string fields;
    // The first record of each input is a header: copied, and the names of
    // `fields` found in it.
    bool header = true;
};

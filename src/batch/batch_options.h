// What the command line asks of the batch filter.
#pragma once

#include <string>
#include <vector>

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
};

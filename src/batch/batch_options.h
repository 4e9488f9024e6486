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
};

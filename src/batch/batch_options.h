// What the command line asks of the batch filter.
#pragma once

#include <string>
#include <vector>

struct BatchOptions {
    // The inputs in order, "-" for standard input; none: standard input.
    std::vector<std::string> files;
};

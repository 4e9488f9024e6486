// A first numeric entry: a plain decimal reading of the whole line.
#include "console/numeric_entry.h"

#include <cstdlib>
#include <cstring>

#include "console/text_screen.h"

bool convert_entry(const uint8_t* line, Single* values, size_t count) {
    const char* text = reinterpret_cast<const char*>(line);
    char* end = nullptr;
    float f = std::strtof(text, &end);
    while (*end == ' ') ++end;
    if (count != 1 || *end != 0) {
        for (const char* p = "Redo from start"; *p; ++p) write_char(static_cast<uint8_t>(*p));
        end_line();
        return false;
    }
    std::memcpy(&values[0].bits, &f, 4);
    return true;
}

// A first number display on the host's formatting.
#include "console/number_display.h"

#include <cstdio>
#include <cstring>

#include "console/text_screen.h"

std::string format_single(Single value) {
    float f;
    std::memcpy(&f, &value.bits, 4);
    char text[32];
    std::snprintf(text, sizeof text, "%s%.7G", f < 0 ? "" : " ", static_cast<double>(f));
    return text;
}

void print_number_line(Single value) {
    std::string text = format_single(value) + " ";
    fit_item(static_cast<int>(text.size()));
    write_text(TextString(text));
    end_line();
}

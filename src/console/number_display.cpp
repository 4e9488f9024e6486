// Number display on the screen: the number's text, one space, on a new
// line when they do not fit on the current one, then a line end.
#include "console/number_display.h"

#include "console/text_screen.h"
#include "decimal/display_digits.h"

void print_number_line(Single value) {
    std::string text = format_single(value) + " ";
    fit_item(static_cast<int>(text.size()));
    write_text(TextString(text));
    end_line();
}

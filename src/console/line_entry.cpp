#include "console/line_entry.h"

void input_number(TextString prompt, EntryOptions options, Single& target) {
    write_text(prompt);
    if (options.question_mark) {
        write_char('?');
        write_char(' ');
    }
    // Line entry goes here: the editor, the conversion of the line and the
    // store into `target`. Until then the variable keeps its value.
    (void)target;
    if (!options.stay_on_line) end_line();
}

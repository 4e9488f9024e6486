#include "console/line_entry.h"

#include "console/line_editor.h"
#include "console/numeric_entry.h"

void input_number(TextString prompt, EntryOptions options, Single& target) {
    for (;;) {
        // 1. The prompt, at the cursor.
        write_text(prompt);
        if (options.question_mark) {
            write_char('?');
            write_char(' ');
        }
        // 2. The line, edited afresh on every try.
        EditLine line = read_entry_line();
        // 3. The line end. With only standard output redirected it goes to
        // the file; the screen, which showed the echo, gets one of its own.
        if (!options.stay_on_line) {
            end_line();
            ConsoleRedirection r = console_redirection();
            if (r.output_redirected && !r.input_redirected) {
                set_edit_flags(false, true);
                end_line();
                set_edit_flags(false, false);
            }
        }
        // 4. The line converted. The variable is written only when the line
        // is accepted; a refusal has written its report and the prompt comes
        // again.
        Single value = target;
        if (convert_entry(line.text, &value, 1)) {
            target = value;
            return;
        }
    }
}

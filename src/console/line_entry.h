// Prompted line entry: the prompt, the line editor and the converted value.
#pragma once

#include "console/text_screen.h"
#include "arithmetic/arithmetic.h"

struct EntryOptions {
    bool question_mark = false;  // "? " after the prompt
    bool stay_on_line = false;   // no line end after the entry
};

// Writes the prompt, edits one line, converts it and stores the value;
// asks again until the line is a valid number.
void input_number(TextString prompt, EntryOptions options, Single& target);

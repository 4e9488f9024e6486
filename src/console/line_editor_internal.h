// Internals of the line editor that the tests look at.
#pragma once

#include "console/line_editor.h"

// Called each time the editor is about to read a key (the cursor shown,
// pending characters placed when no key was waiting), with the line as it
// stands.
using KeyWaitProbe = void (*)(const EditLine& line);
void set_key_wait_probe(KeyWaitProbe probe);

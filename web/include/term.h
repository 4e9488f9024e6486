// The terminfo calls the key decoder and the renderer make, for the page's
// build (src/host/web_terminfo.cpp). A page has no terminfo database: no
// entry loads, so both use their xterm forms, and the renderer's
// parameterised strings are expanded here.
#pragma once

struct WebTerminal;
using TERMINAL = WebTerminal;

#define OK 0
#define ERR (-1)

extern TERMINAL* cur_term;
int setupterm(const char* termtype, int fd, int* error);
TERMINAL* set_curterm(TERMINAL* terminal);
int del_curterm(TERMINAL* terminal);
char* tigetstr(const char* name);
// Numbers only (the program passes no strings); the count is read from the
// highest %p of the string.
char* tiparm(const char* format, ...);

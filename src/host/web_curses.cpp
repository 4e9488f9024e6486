// The terminfo calls of the page's build (web/include/term.h): no entry
// loads, and tiparm expands parameterised strings with terminfo_expand.
#include <term.h>

#include <cstdarg>
#include <array>
#include <string>

#include "host/web_terminfo.h"

TERMINAL* cur_term = nullptr;

int setupterm(const char*, int, int* error) {
    if (error != nullptr) *error = 0;  // 0: no entry for the type
    return ERR;
}
TERMINAL* set_curterm(TERMINAL* terminal) {
    TERMINAL* before = cur_term;
    cur_term = terminal;
    return before;
}
int del_curterm(TERMINAL*) { return ERR; }
char* tigetstr(const char*) { return nullptr; }

char* tiparm(const char* format, ...) {
    std::array<long, 9> parameters{};
    int count = terminfo_parameter_count(format);
    va_list arguments;
    va_start(arguments, format);
    for (int i = 0; i < count; ++i) parameters[static_cast<size_t>(i)] = va_arg(arguments, int);
    va_end(arguments);
    static std::string expanded;
    expanded = terminfo_expand(format, parameters);
    return expanded.data();
}

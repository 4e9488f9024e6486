// Expands terminfo's parameterised strings (cup, setaf, Ss, ...) with the
// numbers the program passes, by the % language of the entry:
//
//   %%  %c (0 as 80h)  %d %o %x %X with [:][-+# 0][width][.precision]   output
//   %p1-%p9  %Pv %gv (v a-z, A-Z)  %'c'  %{n}                  push, variables
//   %+ %- %* %/ %m  %& %| %^  %= %> %<  %A %O  %! %~  %i      arithmetic, logic
//   %? cond %t then %e else %;                                 conditionals
//
// Every value is a 32-bit integer and every operation is defined: sums,
// differences and products wrap; division and modulo by 0 give 0, and
// INT_MIN / -1 gives INT_MIN (its modulo 0). A value taken from an empty
// stack is 0, and the variables start at 0 on every expansion. What cannot
// be expanded gives nothing: a malformed code, a string argument (%s, %l),
// a parameter beyond those given (the string is not for what the program
// passes), more than stack_depth values on the stack, or more than
// max_output bytes.
//
// This is the one reader of the language: the capabilities taken from an
// entry are checked by expanding them with what the program will pass.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

inline constexpr size_t terminfo_stack_depth = 32;
inline constexpr size_t terminfo_max_output = 64;

std::optional<std::string> terminfo_expand(std::string_view cap, std::initializer_list<int> parameters,
                                           size_t max_output = terminfo_max_output);

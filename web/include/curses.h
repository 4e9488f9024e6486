// The page has no terminfo database: see term.h beside this file.
#pragma once
#include <term.h>

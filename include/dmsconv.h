/* dmsconv.h: the conversions of dmsconv as a C library.
 *
 * The functions read an entry as the dialogue reads it, apply the
 * dialogue's formula (degrees + minutes / 60 + seconds / 3600, in the
 * dialogue's order and with its 80-bit intermediates), give a value's
 * digits as the result line shows them, and read a written angle as
 * `dmsconv --batch` reads a line. Every value is bit for bit the one the
 * program computes for the same text.
 *
 * Reentrant and thread-safe: a call keeps no state after it returns and
 * shares none with other calls, so any number of threads convert at once,
 * with one converter or with many.
 *
 * Link with `pkg-config --cflags --libs dmsconv`, or in CMake with
 * find_package(dmsconv) and the target dmsconv::dmsconv (the shared library)
 * or dmsconv::dmsconv_static.
 */
#ifndef DMSCONV_H
#define DMSCONV_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define DMSCONV_API __attribute__((visibility("default")))
#else
#define DMSCONV_API
#endif

#define DMSCONV_VERSION_MAJOR 0
#define DMSCONV_VERSION_MINOR 1
#define DMSCONV_VERSION_PATCH 0

/* The arithmetic a converter runs on. Both give the same bits. */
typedef enum dmsconv_engine {
    DMSCONV_ENGINE_DEFAULT = 0,  /* the hardware one where it is built, else software */
    DMSCONV_ENGINE_HARDWARE = 1, /* the host's x87 unit (x86 builds) */
    DMSCONV_ENGINE_SOFTWARE = 2  /* integers only, every build */
} dmsconv_engine;

/* What a call gives. 0 is a value; the positive codes are the program's
 * refusals (the dialogue's run-time error numbers where it has one); the
 * negative ones are calls made wrongly. dmsconv_message() gives the text. */
typedef enum dmsconv_status {
    DMSCONV_OK = 0,
    DMSCONV_OVERFLOW = 6,         /* "Overflow" */
    DMSCONV_DIVISION_BY_ZERO = 11, /* "Division by zero" */
    DMSCONV_TYPE_MISMATCH = 13,   /* "Type mismatch" */
    DMSCONV_REDO_FROM_START = 100, /* "Redo from start": text the entry does not take */
    DMSCONV_EMPTY = 101,          /* an angle of blanks alone (or a comment): no value */
    DMSCONV_TWO_ANGLES = 102,     /* dmsconv_angle: a latitude and a longitude (dmsconv_angle_pair reads them) */
    /* The angle reading's refusals of a text, before any field converts
     * (the message is the one --batch gives): */
    DMSCONV_CONTROL_BYTE = 110,   /* a byte below 20h (but tab) */
    DMSCONV_KEY_BYTE = 111,       /* FEh, which the dialogue takes as a key */
    DMSCONV_FIELD_TOO_LONG = 112, /* a field longer than the 255 characters an entry holds */
    DMSCONV_TOO_MANY_FIELDS = 113, /* more than three fields for one angle */
    DMSCONV_TOO_MANY_ANGLES = 114, /* more than two angles */
    DMSCONV_TWO_LETTERS = 115,    /* two hemisphere letters for one angle */
    DMSCONV_LETTER_AND_SIGN = 116, /* a hemisphere letter and a sign for one angle */
    DMSCONV_LETTER_WITHOUT_ANGLE = 117, /* a hemisphere letter alone */
    DMSCONV_LETTER_ON_ONE_OF_TWO = 118, /* two angles, one with a letter and one without */
    DMSCONV_MARKS_OUT_OF_ORDER = 119, /* minutes before degrees, seconds before minutes */
    DMSCONV_INVALID_ARGUMENT = -1, /* a null pointer, or no room for the digits */
    DMSCONV_NO_ENGINE = -2,       /* the engine asked for is not in this build */
    DMSCONV_INTERNAL_ERROR = -3   /* out of memory, or a fault of the library itself */
} dmsconv_status;

/* Pass as a length: the text ends at its first 0 byte. */
#define DMSCONV_NUL_TERMINATED ((size_t)-1)
/* Room that any value's digits fit in, with their 0 byte. */
#define DMSCONV_DIGITS_ROOM 32

/* "0.1.0". */
DMSCONV_API const char *dmsconv_version(void);
/* 1 when this build has the engine, else 0. */
DMSCONV_API int dmsconv_engine_available(dmsconv_engine engine);
/* The text of a status: "Overflow", "Redo from start", ... ("" for OK). */
DMSCONV_API const char *dmsconv_message(int status);

/* A converter: the engine its calls run on. It is never changed after it
 * is made, so one converter may serve many threads at once. Every function
 * below takes NULL for the default engine. */
typedef struct dmsconv_converter dmsconv_converter;
/* NULL when the engine is not built (or no memory). */
DMSCONV_API dmsconv_converter *dmsconv_converter_new(dmsconv_engine engine);
DMSCONV_API void dmsconv_converter_free(dmsconv_converter *converter);
/* The engine its calls run on (never DMSCONV_ENGINE_DEFAULT). */
DMSCONV_API dmsconv_engine dmsconv_converter_engine(const dmsconv_converter *converter);

/* One entry as the dialogue takes a line typed at its prompt: "45",
 * "-12.5", "1.5E3", "&H2D", "  7 ", "" (0). The text's bytes are the
 * line's (a code page 437 byte each); a line longer than the dialogue's
 * editor holds (255 bytes) or one with a control byte is refused with
 * DMSCONV_REDO_FROM_START. On DMSCONV_OK the value is written to *value;
 * on a refusal (DMSCONV_OVERFLOW, DMSCONV_TYPE_MISMATCH,
 * DMSCONV_REDO_FROM_START) *value is untouched: the dialogue shows the
 * message (for the first two), then "Redo from start", and asks again. */
DMSCONV_API int dmsconv_entry(const dmsconv_converter *converter, const char *text, size_t length, float *value);

/* The dialogue's formula over three values: (minutes / 60 + degrees) +
 * seconds / 3600 in the 80-bit format, one rounding at the end. A result
 * beyond the binary32 range (or a NaN operand) is DMSCONV_OVERFLOW, where
 * the dialogue ends with its error report. */
DMSCONV_API int dmsconv_formula(const dmsconv_converter *converter, float degrees, float minutes, float seconds,
                                float *value);

/* Three entries (0-ended texts), then the formula: what the dialogue shows
 * for these three lines. The first refused entry gives its status. */
DMSCONV_API int dmsconv_degrees(const dmsconv_converter *converter, const char *degrees, const char *minutes,
                                const char *seconds, float *value);

/* The digits the result line shows for the value, 0-ended, without the
 * blank the dialogue keeps for a positive sign: "45.50834", "-11.5",
 * ".0015", "1E+10", "1.175494E-38". `room` bytes at `text`
 * (DMSCONV_DIGITS_ROOM always does). Gives the length without the 0 byte,
 * or 0 when the room is too small or text is NULL. */
DMSCONV_API size_t dmsconv_format(const dmsconv_converter *converter, float value, char *text, size_t room);

/* One written angle as `dmsconv --batch` reads a line (UTF-8): degrees,
 * minutes and seconds separated by blanks, commas, tabs, semicolons or
 * colons, or written with marks (40°26'46", 40d26m46s, the Unicode primes),
 * a hemisphere letter before or after it (N, S, E, W; S and W negate the
 * value), a comment after it (" # ..."), missing fields 0; each field
 * converted as an entry, then the formula. DMSCONV_EMPTY for blanks alone
 * or a comment; a text of two angles is DMSCONV_TWO_ANGLES; a refusal gives
 * the status whose message --batch reports for the line. *value is written
 * on DMSCONV_OK only. */
DMSCONV_API int dmsconv_angle(const dmsconv_converter *converter, const char *text, size_t length, float *value);

/* The same for a text of one or two angles ("40°26'46\"N 79°58'56\"W"): on
 * DMSCONV_OK, *count (1 or 2) values in the text's order to values[0..1]. */
DMSCONV_API int dmsconv_angle_pair(const dmsconv_converter *converter, const char *text, size_t length,
                                   float values[2], int *count);

/* `count` angles: texts[i] of lengths[i] bytes (lengths NULL: each 0-ended)
 * to values[i] (NaN where there is none) and statuses[i] (statuses may be
 * NULL). Gives the number of angles that are neither DMSCONV_OK nor
 * DMSCONV_EMPTY. The same results as dmsconv_angle one by one. */
DMSCONV_API size_t dmsconv_angles(const dmsconv_converter *converter, const char *const *texts,
                                  const size_t *lengths, size_t count, float *values, int *statuses);

#ifdef __cplusplus
}
#endif

#endif /* DMSCONV_H */

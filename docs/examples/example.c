/* Reads angles, one a line, and prints each as dmsconv shows it.
 *
 *   cc example.c $(pkg-config --cflags --libs dmsconv) -o example
 *   printf '45 30 30\n40 26 46\n' | ./example
 */
#include <dmsconv.h>
#include <stdio.h>
#include <string.h>

int main(void) {
    /* One converter serves every call (and every thread); NULL would do
     * as well: the default engine. */
    dmsconv_converter *converter = dmsconv_converter_new(DMSCONV_ENGINE_SOFTWARE);
    if (converter == NULL) return 1;

    /* The dialogue's three entries and its formula. */
    float value;
    char digits[DMSCONV_DIGITS_ROOM];
    int status = dmsconv_degrees(converter, "215", "32", "53", &value);
    if (status == DMSCONV_OK) {
        dmsconv_format(converter, value, digits, sizeof digits);
        printf("215 32 53 -> %s\n", digits);
    }
    /* An entry the dialogue refuses. */
    status = dmsconv_entry(converter, "1E39", DMSCONV_NUL_TERMINATED, &value);
    printf("1E39 -> %s\n", dmsconv_message(status));

    /* Written angles, as dmsconv --batch reads them. */
    char line[256];
    while (fgets(line, sizeof line, stdin) != NULL) {
        size_t length = strcspn(line, "\r\n");
        status = dmsconv_angle(converter, line, length, &value);
        if (status == DMSCONV_OK) {
            dmsconv_format(converter, value, digits, sizeof digits);
            printf("%.*s -> %s\n", (int)length, line, digits);
        } else {
            printf("%.*s -> %s\n", (int)length, line, dmsconv_message(status));
        }
    }
    dmsconv_converter_free(converter);
    return 0;
}

// A program with functions of its own named as functions inside the
// library: linked with the static library, each call reaches the program's
// own, and the library's calls reach the library's.
#include <cstddef>
#include <cstdio>

#include "dmsconv.h"

struct FieldRecord {
    int digits;
};
FieldRecord read_field(const unsigned char*, size_t) { return {42}; }
void reset_arithmetic() { std::puts("the program's own reset_arithmetic"); }

int main() {
    dmsconv_converter* converter = dmsconv_converter_new(DMSCONV_ENGINE_DEFAULT);
    float value = 0;
    int status = dmsconv_entry(converter, "12.5", 4, &value);
    dmsconv_converter_free(converter);
    std::printf("%d %g %d\n", status, static_cast<double>(value), read_field(nullptr, 0).digits);
    reset_arithmetic();
    return 0;
}

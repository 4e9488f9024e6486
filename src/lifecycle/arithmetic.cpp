// A first arithmetic unit on the host's long double; no faults yet.
#include "lifecycle/arithmetic.h"

#include <cstring>

#include "lifecycle/run_time_errors.h"

namespace {

ArithmeticControl control = start_control_word;

long double to_long(ExtendedReal x) {
    long double v = 0;
    std::memcpy(&v, &x.significand, 8);
    std::memcpy(reinterpret_cast<char*>(&v) + 8, &x.sign_exponent, 2);
    return v;
}

ExtendedReal from_long(long double v) {
    ExtendedReal x;
    std::memcpy(&x.significand, &v, 8);
    std::memcpy(&x.sign_exponent, reinterpret_cast<char*>(&v) + 8, 2);
    return x;
}

}  // namespace

void init_arithmetic(uint16_t) { reset_arithmetic(); }
void reset_arithmetic() { control = start_control_word; }
void end_arithmetic() {}
bool coprocessor_in_use() { return true; }

ExtendedReal fp_load_single(Single value) {
    float f;
    std::memcpy(&f, &value.bits, 4);
    return from_long(f);
}
ExtendedReal fp_load_double(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, 8);
    return from_long(d);
}
ExtendedReal fp_load_int64(int64_t value) { return from_long(static_cast<long double>(value)); }
ExtendedReal fp_add(ExtendedReal a, ExtendedReal b) { return from_long(to_long(a) + to_long(b)); }
ExtendedReal fp_mul(ExtendedReal a, ExtendedReal b) { return from_long(to_long(a) * to_long(b)); }
ExtendedReal fp_div(ExtendedReal a, ExtendedReal b) { return from_long(to_long(a) / to_long(b)); }
int fp_compare(ExtendedReal a, ExtendedReal b) {
    long double x = to_long(a), y = to_long(b);
    if (x < y) return -1;
    if (x > y) return 1;
    if (x == y) return 0;
    return 2;
}
uint64_t fp_store_double(ExtendedReal value) {
    double d = static_cast<double>(to_long(value));
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return bits;
}
Single store_single(ExtendedReal value) {
    long double v = to_long(value);
    if (v >= 340282356779733661637539395458142568448.0L || v <= -340282356779733661637539395458142568448.0L)
        raise_error(error_code::overflow);
    float f = static_cast<float>(v);
    Single s;
    std::memcpy(&s.bits, &f, 4);
    return s;
}
void arithmetic_wait() {}
ArithmeticControl arithmetic_control() { return control; }
void set_arithmetic_control(ArithmeticControl word) { control = word; }

bool engine_available(EngineKind kind) { return kind == EngineKind::Hardware; }
EngineKind engine_in_use() { return EngineKind::Hardware; }
void select_engine(EngineKind) {}

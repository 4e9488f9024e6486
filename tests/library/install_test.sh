#!/bin/sh
# The library as a user gets it: installed by `cmake --install` under a
# fresh prefix, the documented example built with pkg-config, against the
# static library, and by a CMake project through find_package(dmsconv);
# each run gives the expected lines. The shared library exports the
# dmsconv_ names alone, under its soname, and the static library defines
# no other name of its own: a program with a read_field() links with it.
#
#   install_test.sh BUILD_DIR C_COMPILER CXX_COMPILER SOURCE_DIR [FLAG...]
set -eu
build=$1
cc=$2
cxx=$3
top=$4
shift 4
flags="$*"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "install_test: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" || { cat "$tmp/install.log"; fail "cmake --install failed"; }
pc=$(find "$tmp/prefix" -name dmsconv.pc)
[ -n "$pc" ] || fail "no dmsconv.pc installed"
libdir=$(dirname "$(dirname "$pc")")
[ -f "$tmp/prefix/include/dmsconv.h" ] || fail "no include/dmsconv.h"
[ -f "$libdir/libdmsconv.a" ] || fail "no libdmsconv.a in $libdir"
[ -f "$libdir/cmake/dmsconv/dmsconvConfig.cmake" ] || fail "no CMake package"

soname=$(objdump -p "$libdir/libdmsconv.so" | awk '$1 == "SONAME" { print $2 }')
[ "$soname" = libdmsconv.so.0 ] || fail "soname '$soname'"
[ -L "$libdir/libdmsconv.so" ] && [ -L "$libdir/libdmsconv.so.0" ] || fail "the library's links are missing"
others=$(nm -D --defined-only "$libdir/libdmsconv.so" | awk '{ print $3 }' | grep -v '^dmsconv_' | grep -v '^DMSCONV_0$' || true)
[ -z "$others" ] || fail "names exported beside dmsconv_*: $others"

input='45 30 30
40°26'"'"'46"
12abc
1 2 3 4
'
check() {  # NAME PROGRAM
    printf '%s\n' "$input" | LD_LIBRARY_PATH="$libdir" "$2" >"$tmp/$1.out" || fail "$1: exit status $?"
    diff -u "$top/tests/library/example.expected" "$tmp/$1.out" || fail "$1: another output"
}

cd "$tmp"
export PKG_CONFIG_PATH="$libdir/pkgconfig"
# shellcheck disable=SC2046,SC2086
"$cc" $flags "$top/docs/examples/example.c" $(pkg-config --cflags --libs dmsconv) -o example-pkg-config
check pkg-config ./example-pkg-config
ldd ./example-pkg-config | grep -q 'libdmsconv.so.0 => ' || fail "the example does not use the shared library"
# shellcheck disable=SC2046,SC2086
"$cc" $flags "$top/docs/examples/example.c" $(pkg-config --cflags dmsconv) "$libdir/libdmsconv.a" \
    $(pkg-config --libs-only-other --static dmsconv) -lstdc++ -lm -o example-static
check static ./example-static
# (Weak definitions, the C++ library's templates as a build without
# inlining leaves them, are no clash.)
others=$(nm -g --defined-only "$libdir/libdmsconv.a" | awk 'NF == 3 && $2 !~ /[WVu]/ { print $3 }' | grep -v '^dmsconv_' || true)
[ -z "$others" ] || fail "names defined beside dmsconv_* in libdmsconv.a: $(echo $others | cut -c1-200)"
# shellcheck disable=SC2046,SC2086
"$cxx" $flags "$top/tests/library/own_names.cpp" $(pkg-config --cflags dmsconv) "$libdir/libdmsconv.a" -o own-names \
    || fail "a program with names of its own does not link with libdmsconv.a"
[ "$(./own-names)" = "0 12.5 42
the program's own reset_arithmetic" ] || fail "own-names: $(./own-names)"

mkdir consumer
cp "$top/docs/examples/example.c" consumer/
cat >consumer/CMakeLists.txt <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(consumer C CXX)
find_package(dmsconv 0.1 REQUIRED)
add_executable(example-shared example.c)
target_link_libraries(example-shared PRIVATE dmsconv::dmsconv)
add_executable(example-static example.c)
target_link_libraries(example-static PRIVATE dmsconv::dmsconv_static)
CMAKE
cmake -S consumer -B consumer-build -DCMAKE_PREFIX_PATH="$tmp/prefix" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_BUILD_TYPE=Release >consumer.log 2>&1 \
    || { cat consumer.log; fail "find_package(dmsconv) failed"; }
cmake --build consumer-build >>consumer.log 2>&1 || { cat consumer.log; fail "the CMake consumer does not build"; }
check cmake-shared consumer-build/example-shared
check cmake-static consumer-build/example-static
echo "install_test: installed, built three ways, same output"

# Cross build for arm64 (a host without x87: only the software arithmetic
# engine), with Debian's g++-aarch64-linux-gnu, the arm64 libraries unpacked
# by tools/arm64-sysroot, and the unit tests run under qemu-aarch64:
#
#   tools/arm64-sysroot
#   cmake -S . -B build-arm64 --toolchain cmake/aarch64-linux-gnu.cmake
#   cmake --build build-arm64 -j 6 && ctest --test-dir build-arm64 -j 4
#
# The program is linked statically, so `qemu-aarch64 build-arm64/dmsconv`
# runs it without any arm64 library on the machine.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(DMSCONV_ARM64_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build-sysroot-arm64"
    CACHE PATH "The arm64 libraries unpacked by tools/arm64-sysroot")
get_filename_component(DMSCONV_ARM64_SYSROOT "${DMSCONV_ARM64_SYSROOT}" ABSOLUTE)

# Libraries, headers and CMake packages from the cross toolchain's own tree
# and the unpacked sysroot only; programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu "${DMSCONV_ARM64_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# pkg-config reads the arm64 .pc files and puts the sysroot before their paths.
set(ENV{PKG_CONFIG_LIBDIR} "${DMSCONV_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${DMSCONV_ARM64_SYSROOT}")
set(ENV{PKG_CONFIG_PATH} "")

# Checks compile only (nothing of the target runs at configure time).
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Test programs run under the emulator, with the cross toolchain's libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)

# The program is static like the x86-64 release build.
set(DMSCONV_STATIC ON CACHE BOOL "Link the program statically")

# The arithmetic engines of this build. The software engine is always built;
# the hardware engine (src/arithmetic/x87_hardware.cpp, inline x87 assembly)
# only where the compiler targets an x87 unit whose long double is the 80-bit
# format. DMSCONV_X87_HARDWARE tells the code which (x87_engines.h).
#
# Expects DMSCONV_SOURCES (the program's sources) and trims it.
option(DMSCONV_X87 "Build the hardware arithmetic engine where the host has an x87 unit" ON)

set(DMSCONV_X87_HARDWARE OFF)
if(DMSCONV_X87)
  include(CheckCXXSourceCompiles)
  check_cxx_source_compiles([=[
    static_assert(__LDBL_MANT_DIG__ == 64, "long double is not the x87 80-bit format");
    int main() {
      unsigned short status;
      __asm__ volatile("fnstsw %0" : "=m"(status));
      return status & 0;
    }
  ]=] DMSCONV_HOST_HAS_X87)
  if(DMSCONV_HOST_HAS_X87)
    set(DMSCONV_X87_HARDWARE ON)
  endif()
endif()

if(DMSCONV_X87_HARDWARE)
  message(STATUS "Arithmetic engines: hardware (x87) and software")
  add_compile_definitions(DMSCONV_X87_HARDWARE=1)
else()
  message(STATUS "Arithmetic engines: software only")
  add_compile_definitions(DMSCONV_X87_HARDWARE=0)
  list(REMOVE_ITEM DMSCONV_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/src/arithmetic/x87_hardware.cpp)
endif()

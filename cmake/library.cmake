# libdmsconv: the C library (include/dmsconv.h, src/library/) over the same
# sources as the program: the entry, the formula, the digits and the batch's
# reading of an angle. Built position-independent with hidden visibility:
# a shared library (soname libdmsconv.so.0) that exports the dmsconv_ names
# alone, a static one, dmsconv.pc and a CMake package.
#
# Expects DMSCONV_WARNINGS and DMSCONV_X87_HARDWARE.

set(DMSCONV_LIBRARY_SOVERSION 0)
set(DMSCONV_LIBRARY_SOURCES
  src/library/dmsconv.cpp
  src/arithmetic/arithmetic.cpp
  src/arithmetic/fused_operations.cpp
  src/arithmetic/x87_software.cpp
  src/batch/angle_rows.cpp
  src/batch/written_angle.cpp
  src/decimal/conversion_control.cpp
  src/decimal/display_digits.cpp
  src/decimal/field_conversion.cpp
  src/decimal/field_reader.cpp
  src/decimal/integer_scaling.cpp
  src/decimal/powers_of_ten.cpp
  src/dialogue/angle_formula.cpp
  src/runtime/message_table.cpp
  src/runtime/process.cpp
  src/runtime/run_time_errors.cpp)
if(DMSCONV_X87_HARDWARE)
  list(APPEND DMSCONV_LIBRARY_SOURCES src/arithmetic/x87_hardware.cpp)
endif()
list(TRANSFORM DMSCONV_LIBRARY_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/)

# One set of the library's objects. `extra` are compile options of its own
# (the Python module's copy in a sanitizer build is built without them).
function(dmsconv_library_objects name)
  add_library(${name} OBJECT ${DMSCONV_LIBRARY_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
  # -fPIC after the build's own -fno-pie.
  target_compile_options(${name} PRIVATE ${DMSCONV_WARNINGS} -fPIC ${ARGN})
  # No link-time optimisation: the static library's objects must be
  # machine code any linker takes.
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON INTERPROCEDURAL_OPTIMIZATION OFF
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

dmsconv_library_objects(dmsconv_library_objects)

set(DMSCONV_VERSION_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/library/dmsconv.map)
add_library(dmsconv_library SHARED $<TARGET_OBJECTS:dmsconv_library_objects>)
set_target_properties(dmsconv_library PROPERTIES OUTPUT_NAME dmsconv EXPORT_NAME dmsconv
                      VERSION ${PROJECT_VERSION} SOVERSION ${DMSCONV_LIBRARY_SOVERSION}
                      LINK_DEPENDS ${DMSCONV_VERSION_SCRIPT})
# The dmsconv_ names and nothing else; every symbol bound inside the
# library; no undefined one but the C and C++ libraries'.
target_link_options(dmsconv_library PRIVATE -Wl,--version-script=${DMSCONV_VERSION_SCRIPT} -Wl,-Bsymbolic
                    -Wl,--as-needed)
if(NOT DMSCONV_SANITIZE AND NOT DMSCONV_FUZZ)
  target_link_options(dmsconv_library PRIVATE -Wl,--no-undefined)
endif()
target_link_libraries(dmsconv_library PRIVATE m)

add_library(dmsconv_library_static STATIC $<TARGET_OBJECTS:dmsconv_library_objects>)
set_target_properties(dmsconv_library_static PROPERTIES OUTPUT_NAME dmsconv EXPORT_NAME dmsconv_static)
# The static library as one object that defines the dmsconv_ names and no
# other name of its own, as the shared library exports them alone: a
# program's own read_field() or reset_arithmetic() never meets the
# library's. The hidden names (all but the dmsconv_ ones) are made local,
# and the object's section groups dissolved: a group the linker kept from
# another object in place of the library's would leave the library's local
# references pointing into a discarded one.
set(DMSCONV_STATIC_OBJECT ${CMAKE_CURRENT_BINARY_DIR}/dmsconv_library_static.o)
add_custom_command(TARGET dmsconv_library_static POST_BUILD
  COMMAND ${CMAKE_CXX_COMPILER} -r -nostdlib -Wl,--whole-archive $<TARGET_FILE:dmsconv_library_static>
          -o ${DMSCONV_STATIC_OBJECT}
  COMMAND ${CMAKE_OBJCOPY} --localize-hidden --remove-section=.group ${DMSCONV_STATIC_OBJECT}
  COMMAND ${CMAKE_COMMAND} -E rm -f $<TARGET_FILE:dmsconv_library_static>
  COMMAND ${CMAKE_AR} rcsD $<TARGET_FILE:dmsconv_library_static> ${DMSCONV_STATIC_OBJECT}
  VERBATIM)

foreach(target dmsconv_library dmsconv_library_static)
  target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                             $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endforeach()
add_library(dmsconv::dmsconv ALIAS dmsconv_library)
add_library(dmsconv::dmsconv_static ALIAS dmsconv_library_static)

# --- install: GNUInstallDirs places --------------------------------------------
install(TARGETS dmsconv_library EXPORT dmsconvTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development)
install(TARGETS dmsconv_library_static EXPORT dmsconvTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/include/dmsconv.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

# pkg-config: the prefix found from where the file lies, so a copy
# installed under any --prefix or DESTDIR describes itself.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(DMSCONV_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(DMSCONV_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  file(RELATIVE_PATH DMSCONV_PC_UP "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
  string(REGEX REPLACE "/$" "" DMSCONV_PC_UP "${DMSCONV_PC_UP}")
  set(DMSCONV_PC_PREFIX "\${pcfiledir}/${DMSCONV_PC_UP}")
  set(DMSCONV_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(DMSCONV_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(DMSCONV_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/library/dmsconv.pc.in ${PROJECT_BINARY_DIR}/dmsconv.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/dmsconv.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# find_package(dmsconv): dmsconv::dmsconv and dmsconv::dmsconv_static.
include(CMakePackageConfigHelpers)
set(DMSCONV_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/dmsconv)
install(EXPORT dmsconvTargets NAMESPACE dmsconv:: DESTINATION ${DMSCONV_CMAKE_DIR} COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/library/dmsconvConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/dmsconvConfig.cmake INSTALL_DESTINATION ${DMSCONV_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/dmsconvConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/dmsconvConfig.cmake ${PROJECT_BINARY_DIR}/dmsconvConfigVersion.cmake
        DESTINATION ${DMSCONV_CMAKE_DIR} COMPONENT development)

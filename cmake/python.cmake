# The Python module `dmsconv` (python/) built in this tree for its tests:
# build/python/dmsconv/ holds the package and its native part. `pip install
# ./python` builds it on its own (python/setup.py); this is the same module
# from the same sources.
#
# It needs Debian's python3-dev, python3-numpy and python3-pybind11, for the
# interpreter DMSCONV_PYTHON (Debian's own by default, whatever python3 comes
# first on PATH). A build without them leaves the module and its tests out.
#
# The interpreter loads no sanitizer runtime, so in a sanitizer build the
# module links a copy of the library built without the sanitizers (the C
# tests check the sanitized one).
if(EXISTS /usr/bin/python3)
  set(DMSCONV_PYTHON_DEFAULT /usr/bin/python3)
else()
  set(DMSCONV_PYTHON_DEFAULT python3)
endif()
set(DMSCONV_PYTHON "${DMSCONV_PYTHON_DEFAULT}" CACHE FILEPATH "The Python interpreter of the module and its tests")

option(DMSCONV_PYTHON_INSTALL "cmake --install puts the Python package in DMSCONV_PYTHON_INSTALL_DIR, its module linked to libdmsconv.so.0" OFF)
set(DMSCONV_PYTHON_MODULE OFF)
if(NOT CMAKE_CROSSCOMPILING)
  execute_process(COMMAND ${DMSCONV_PYTHON} -c "import numpy, pybind11; print(pybind11.get_cmake_dir(), end='')"
                  OUTPUT_VARIABLE DMSCONV_PYBIND11_DIR RESULT_VARIABLE DMSCONV_PYTHON_STATUS ERROR_QUIET)
  if(DMSCONV_PYTHON_STATUS EQUAL 0)
    set(PYTHON_EXECUTABLE ${DMSCONV_PYTHON})
    set(pybind11_DIR ${DMSCONV_PYBIND11_DIR})
    find_package(pybind11 CONFIG QUIET)
    if(pybind11_FOUND)
      set(DMSCONV_PYTHON_MODULE ON)
    endif()
  endif()
endif()
if(NOT DMSCONV_PYTHON_MODULE AND DMSCONV_PYTHON_INSTALL)
  message(FATAL_ERROR "DMSCONV_PYTHON_INSTALL: ${DMSCONV_PYTHON} with numpy and pybind11, and python3-dev, are needed")
endif()
if(NOT DMSCONV_PYTHON_MODULE)
  message(STATUS "Left out of this build: the Python module and its tests (${DMSCONV_PYTHON} with numpy and pybind11, and python3-dev, are needed)")
  return()
endif()

set(DMSCONV_PYTHON_DIR ${PROJECT_BINARY_DIR}/python)
pybind11_add_module(dmsconv_python MODULE ${PROJECT_SOURCE_DIR}/python/src/module.cpp)
set_target_properties(dmsconv_python PROPERTIES OUTPUT_NAME _dmsconv
                      LIBRARY_OUTPUT_DIRECTORY ${DMSCONV_PYTHON_DIR}/dmsconv INTERPROCEDURAL_OPTIMIZATION OFF)
# -fPIC after the build's own -fno-pie.
target_compile_options(dmsconv_python PRIVATE ${DMSCONV_WARNINGS} -fPIC)
target_include_directories(dmsconv_python PRIVATE ${PROJECT_SOURCE_DIR}/include)
# Installed (a distribution's package), the module links the shared
# library; in the tree alone, it holds the library's code itself.
if(EXISTS /usr/lib/python3/dist-packages)
  set(DMSCONV_PYTHON_INSTALL_DIR_DEFAULT lib/python3/dist-packages)
else()
  execute_process(COMMAND ${DMSCONV_PYTHON} -c "import sys; print(f'lib/python{sys.version_info[0]}.{sys.version_info[1]}/site-packages', end='')"
                  OUTPUT_VARIABLE DMSCONV_PYTHON_INSTALL_DIR_DEFAULT)
endif()
set(DMSCONV_PYTHON_INSTALL_DIR "${DMSCONV_PYTHON_INSTALL_DIR_DEFAULT}" CACHE PATH
    "Where cmake --install puts the Python package dmsconv (under the prefix when relative)")
if(DMSCONV_PYTHON_INSTALL AND (DMSCONV_SANITIZE OR DMSCONV_FUZZ))
  message(FATAL_ERROR "DMSCONV_PYTHON_INSTALL is for a build without the sanitizers")
endif()

if(DMSCONV_PYTHON_INSTALL)
  target_link_libraries(dmsconv_python PRIVATE dmsconv_library)
  install(TARGETS dmsconv_python LIBRARY DESTINATION ${DMSCONV_PYTHON_INSTALL_DIR}/dmsconv COMPONENT python)
  install(FILES ${PROJECT_SOURCE_DIR}/python/dmsconv/__init__.py DESTINATION ${DMSCONV_PYTHON_INSTALL_DIR}/dmsconv
          COMPONENT python)
elseif(DMSCONV_SANITIZE OR DMSCONV_FUZZ)
  dmsconv_library_objects(dmsconv_python_objects -fno-sanitize=all)
  target_sources(dmsconv_python PRIVATE $<TARGET_OBJECTS:dmsconv_python_objects>)
  target_compile_options(dmsconv_python PRIVATE -fno-sanitize=all)
  target_link_options(dmsconv_python PRIVATE -fno-sanitize=all)
else()
  target_link_libraries(dmsconv_python PRIVATE dmsconv_library_static)
endif()
configure_file(${PROJECT_SOURCE_DIR}/python/dmsconv/__init__.py ${DMSCONV_PYTHON_DIR}/dmsconv/__init__.py COPYONLY)

# The web build: the program for the browser page (dmsconv.html, one file
# with everything inlined) and for node (dmsconv-node.js, the redirected
# entry that tools/compare-transcripts runs), with Emscripten:
#
#   tools/web-build        (emcmake cmake -S . -B build-web, then the build)
#
# Included by the top CMakeLists.txt in place of the Linux program when the
# toolchain is Emscripten's, after the core library (the same sources, the
# same warnings: DMSCONV_WARNINGS, dmsconv_core). Only the software
# arithmetic engine builds there (no x87). Of the Linux binding only what
# the page uses is linked (the renderer, the key decoder, code page 437,
# terminfo: a page has no terminfo database, so the xterm forms serve).

# Debian's Emscripten runs node at the link, which finds Emscripten's own
# JavaScript modules through NODE_PATH (so that a plain cmake --build works
# too; tools/web-build sets it for the configure step's checks as well).
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# Exceptions are off by default in Emscripten; the core and every entry
# that links it use them.
target_compile_options(dmsconv_core PUBLIC -fexceptions)
add_link_options(-fexceptions)

set(DMSCONV_WEB_LINK -sINITIAL_MEMORY=16MB -sALLOW_MEMORY_GROWTH=0 -sEXIT_RUNTIME=1
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free)

# The page's program: keys wait with Asyncify. Its script and its wasm come
# out as two files: the page carries the wasm in an element of its own,
# which no script parser reads, and compiles it before xterm.js loads
# (web/load.js).
add_executable(dmsconv_page web/page_main.cpp src/host/web/web_page_host.cpp)
target_compile_options(dmsconv_page PRIVATE ${DMSCONV_WARNINGS})
target_link_libraries(dmsconv_page PRIVATE dmsconv_core)
target_link_options(dmsconv_page PRIVATE ${DMSCONV_WEB_LINK} -sASYNCIFY -sENVIRONMENT=web)
set(DMSCONV_PAGE_WASM $<TARGET_FILE_DIR:dmsconv_page>/$<TARGET_FILE_BASE_NAME:dmsconv_page>.wasm)

add_executable(dmsconv_node web/node_main.cpp src/host/web/web_pipe_host.cpp)
target_compile_options(dmsconv_node PRIVATE ${DMSCONV_WARNINGS})
target_link_libraries(dmsconv_node PRIVATE dmsconv_core)
target_link_options(dmsconv_node PRIVATE ${DMSCONV_WEB_LINK} -sSINGLE_FILE=1 -sNODERAWFS=1 -sENVIRONMENT=node)
set_target_properties(dmsconv_node PROPERTIES OUTPUT_NAME dmsconv-node)

# The page: the program, xterm.js and its styles, inlined.
set(DMSCONV_NODE_MODULES ${CMAKE_CURRENT_SOURCE_DIR}/node_modules)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/dmsconv.html
  COMMAND node ${CMAKE_CURRENT_SOURCE_DIR}/web/build-page.mjs ${DMSCONV_NODE_MODULES}
          $<TARGET_FILE:dmsconv_page> ${DMSCONV_PAGE_WASM} ${CMAKE_CURRENT_BINARY_DIR}/dmsconv.html
  DEPENDS dmsconv_page ${CMAKE_CURRENT_SOURCE_DIR}/web/build-page.mjs ${CMAKE_CURRENT_SOURCE_DIR}/web/dmsconv.html
          ${CMAKE_CURRENT_SOURCE_DIR}/web/load.js ${CMAKE_CURRENT_SOURCE_DIR}/web/page.js
          ${CMAKE_CURRENT_SOURCE_DIR}/web/page.css
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
  COMMENT "Inlining the page: dmsconv.html")
add_custom_target(dmsconv_html ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/dmsconv.html)

# The redirected entry as a program that tools/compare-transcripts runs.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/dmsconv-node
  "#!/bin/sh\nexec node \"$(dirname \"$0\")/dmsconv-node.js\" \"$@\"\n")
file(CHMOD ${CMAKE_CURRENT_BINARY_DIR}/dmsconv-node PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

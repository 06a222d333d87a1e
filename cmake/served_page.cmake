# The page that `zumplek --serve` sends to the pupils: the browser edition, built with Debian's
# emscripten in <build>/page (a build of this same tree with emscripten's toolchain file, as
# scripts/build-web makes one) and installed as share/zumplek/zumplek.html, where the installed
# program finds it. The page is the same on every machine; building it needs emscripten and the
# npm packages of package-lock.json (npm ci). -DZUMPLEK_SERVED_PAGE=OFF builds the program
# without it: its --serve then needs ZUMPLEK_PAGE or a page beside the program.
option(ZUMPLEK_SERVED_PAGE "Build the browser edition's page and install it for --serve" ON)
if(NOT ZUMPLEK_SERVED_PAGE)
    return()
endif()

set(emscripten_toolchain /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
if(NOT EXISTS ${emscripten_toolchain})
    message(FATAL_ERROR
            "The class server's page is built with emscripten, and ${emscripten_toolchain} is "
            "missing: install Debian's emscripten package (scripts/packages/web.txt), or "
            "configure with -DZUMPLEK_SERVED_PAGE=OFF to build the program without the page")
endif()
if(NOT EXISTS ${CMAKE_SOURCE_DIR}/node_modules/hash-wasm/package.json)
    message(FATAL_ERROR
            "The class server's page needs the npm packages of package-lock.json: run npm ci in "
            "${CMAKE_SOURCE_DIR}, or configure with -DZUMPLEK_SERVED_PAGE=OFF")
endif()

include(ExternalProject)
set(served_page_dir ${CMAKE_BINARY_DIR}/page)
# Debian's emcc runs its JavaScript optimizer with the node on PATH, which finds Debian's
# modules only through NODE_PATH when it is not Debian's own node.
set(with_node_path ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
ExternalProject_Add(zumplek_served_page
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${served_page_dir}
    CONFIGURE_COMMAND ${with_node_path} ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR}
                      -B ${served_page_dir} -G ${CMAKE_GENERATOR}
                      -DCMAKE_TOOLCHAIN_FILE=${emscripten_toolchain} -DCMAKE_BUILD_TYPE=Release
                      -DZUMPLEK_SETTINGS=${CMAKE_SOURCE_DIR}/config/zumplek.conf
                      -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
    BUILD_COMMAND ${with_node_path} ${CMAKE_COMMAND} --build ${served_page_dir}
                  --target zumplek_page
    BUILD_ALWAYS ON  # its own build tells what changed in the tree
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${served_page_dir}/zumplek.html
    USES_TERMINAL_BUILD ON)
install(FILES ${served_page_dir}/zumplek.html DESTINATION ${CMAKE_INSTALL_DATADIR}/zumplek)

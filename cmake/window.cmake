# The tool that compares screenshots of the drill's real window with the headless replay's
# snapshots; tests/stages/50-window.sh runs it.
if(ZUMPLEK_TESTS)
    add_executable(window_picture ${CMAKE_SOURCE_DIR}/tests/window/window_picture.cpp)
    target_link_libraries(window_picture PRIVATE zumplek_png_read zumplek_warnings)
    set_target_properties(window_picture PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                    ${CMAKE_BINARY_DIR}/tests/window)
    # Two replays' snapshots, pixel for pixel (tests/stages/80-windows.sh).
    add_executable(same_picture ${CMAKE_SOURCE_DIR}/tests/window/same_picture.cpp)
    target_link_libraries(same_picture PRIVATE zumplek_png_read zumplek_warnings)
    set_target_properties(same_picture PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                  ${CMAKE_BINARY_DIR}/tests/window)
endif()

# libFuzzer targets, one per fuzz/fuzz_*.cpp, in a build of their own made with clang:
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZUMPLEK_FUZZ=ON -DZUMPLEK_TESTS=OFF
#   cmake --build build-fuzz --target fuzz_targets
# Every library of that build is instrumented for coverage with AddressSanitizer and
# UndefinedBehaviorSanitizer (fatal), so the targets find memory faults as well as broken
# promises. Included before the libraries are declared, so the options reach them all.
option(ZUMPLEK_FUZZ "Build the libFuzzer targets in fuzz/ (clang only)" OFF)

if(ZUMPLEK_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "ZUMPLEK_FUZZ needs clang: configure with CC=clang CXX=clang++")
    endif()
    set(zumplek_fuzz_sanitizers address,undefined)
    add_compile_options(-fsanitize=fuzzer-no-link,${zumplek_fuzz_sanitizers}
                        -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${zumplek_fuzz_sanitizers})

    # Each target links the layer it fuzzes and those below it.
    set(fuzz_line_conversion_layer zumplek_console)
    set(fuzz_line_editor_layer zumplek_console)
    set(fuzz_program_clock_layer zumplek_console)
    set(fuzz_script_layer zumplek_headless)
    set(fuzz_settings_layer zumplek_settings)
    set(fuzz_results_file_layer zumplek_results)

    add_custom_target(fuzz_targets)
    file(GLOB fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/fuzz_*.cpp)
    foreach(source ${fuzz_sources})
        get_filename_component(name ${source} NAME_WE)
        if(NOT DEFINED ${name}_layer)
            message(FATAL_ERROR "cmake/fuzz.cmake names no layer for fuzz/${name}.cpp")
        endif()
        add_executable(${name} ${source})
        # The libraries are declared further down; the names are resolved when generating.
        target_link_libraries(${name} PRIVATE ${${name}_layer} zumplek_warnings)
        target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src
                                                   ${CMAKE_SOURCE_DIR}/tests)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                 ${CMAKE_BINARY_DIR}/fuzz)
        add_dependencies(fuzz_targets ${name})
    endforeach()
endif()

# The tool that compares a recording of the speaker with the model of its tones;
# tests/stages/45-sound-server.sh runs it.
if(ZUMPLEK_TESTS)
    add_executable(sound_check ${CMAKE_SOURCE_DIR}/tests/sound/sound_check.cpp)
    target_include_directories(sound_check PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(sound_check PRIVATE zumplek_sound)
    set_target_properties(sound_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                 ${CMAKE_BINARY_DIR}/tests/sound)
endif()

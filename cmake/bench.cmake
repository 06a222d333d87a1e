# The benchmarks' helper programs (bench/run builds and uses them): none is built by default.
#   cmake --build build --target bench_tools
add_library(zumplek_bench_support STATIC EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/tone_analysis.cpp)
target_include_directories(zumplek_bench_support PUBLIC ${CMAKE_SOURCE_DIR}/bench ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(zumplek_bench_support PUBLIC zumplek_sound PRIVATE zumplek_warnings)

add_executable(bench_tone_check EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/tone_check.cpp)
target_link_libraries(bench_tone_check PRIVATE zumplek_bench_support zumplek_warnings)

add_executable(bench_start EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/start_time.cpp)
target_link_libraries(bench_start PRIVATE zumplek_warnings)

add_executable(bench_results_file_maker EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/results_file_maker.cpp)

add_executable(bench_word_check EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/word_check.cpp)
target_link_libraries(bench_word_check PRIVATE zumplek_settings)

# Many pupils' browsers at once against the class server, and SQLite's own commit rate.
add_executable(bench_class_load EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/class_load.cpp)
target_link_libraries(bench_class_load PRIVATE zumplek_server zumplek_warnings)

add_custom_target(bench_tools DEPENDS bench_tone_check bench_start bench_results_file_maker
                                      bench_word_check bench_class_load zumplek)
set_target_properties(bench_tone_check bench_start bench_results_file_maker bench_word_check
                      bench_class_load PROPERTIES
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

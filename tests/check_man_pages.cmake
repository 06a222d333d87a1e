# The Hungarian man page keeps up with the English one: both name the same options, and the
# same terms open their lists (.TP followed by a bold first word: the options, the settings,
# the script's steps, the exit codes, the variables).
#   cmake -DSOURCE_DIR=... -P check_man_pages.cmake
cmake_minimum_required(VERSION 3.25)

function(terms_of page out)
    file(STRINGS ${page} lines ENCODING UTF-8)
    set(terms "")
    set(after_tp FALSE)
    foreach(line IN LISTS lines)
        if(after_tp AND line MATCHES "^\\.B[IR]? +([^ \"]+)")
            list(APPEND terms "term ${CMAKE_MATCH_1}")
        endif()
        set(after_tp FALSE)
        if(line STREQUAL ".TP")
            set(after_tp TRUE)
        endif()
        string(REGEX MATCHALL "\\\\-\\\\-[a-z][a-z\\\\-]*" options "${line}")
        foreach(option IN LISTS options)
            string(REPLACE "\\" "" option "${option}")
            list(APPEND terms "option ${option}")
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES terms)
    list(SORT terms)
    set(${out} "${terms}" PARENT_SCOPE)
endfunction()

terms_of(${SOURCE_DIR}/docs/zumplek.1 english)
terms_of(${SOURCE_DIR}/docs/zumplek.hu.1 hungarian)
set(only_english ${english})
list(REMOVE_ITEM only_english ${hungarian})
set(only_hungarian ${hungarian})
list(REMOVE_ITEM only_hungarian ${english})
if(only_english OR only_hungarian)
    message(FATAL_ERROR "docs/zumplek.hu.1 does not follow docs/zumplek.1:\n"
                        "  only in the English page: ${only_english}\n"
                        "  only in the Hungarian page: ${only_hungarian}")
endif()
list(LENGTH english count)
message(STATUS "both man pages name the same ${count} options and terms")

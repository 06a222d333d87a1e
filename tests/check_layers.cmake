# Fails when a file in src/ includes across the rooms. Every folder of src/ is a room with a rank;
# a file may include its own room and rooms of a lower rank only. Rooms of one rank stand side by
# side and include none of each other, so no two rooms can include each other in a circle.
# Beside the ranks: SDL only in src/platform/sdl, emscripten only in src/platform/web, a backend
# (sdl, headless, web) included only by the program's and the page's entries (app/program,
# app/web), and the quiz sees of the console only console.hpp, console_errors.hpp and screen.hpp.
#   cmake -DSOURCE_DIR=<tree> -P tests/check_layers.cmake

# Lowest first; a room is named by its folder under src/. "platform" is the interface alone
# (platform.hpp, key.hpp, timer_periods.hpp): it may include the texts and nothing else.
set(room_ranks
    text=0
    platform=1
    platform/files=2
    platform/sound=3
    platform/sdl=4 platform/headless=4 platform/web=4
    console=5
    quiz=6
    app/settings=7 app/results=7
    app/report=8
    app/program=9 app/web=9)
set(rooms "")
foreach(entry ${room_ranks})
    string(REPLACE "=" ";" entry "${entry}")
    list(GET entry 0 room)
    list(GET entry 1 rank)
    set("rank_of_${room}" ${rank})
    list(APPEND rooms ${room})
endforeach()

# The room of a path under src/ ("console/screen.hpp" is in "console"), or "" when its folder is
# no room.
function(room_of path out)
    get_filename_component(folder "${path}" DIRECTORY)
    if(DEFINED "rank_of_${folder}")
        set(${out} "${folder}" PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

file(GLOB_RECURSE files ${SOURCE_DIR}/src/*.hpp ${SOURCE_DIR}/src/*.cpp)
if(NOT files)
    message(FATAL_ERROR "no sources under ${SOURCE_DIR}/src")
endif()
set(faults "")
foreach(f ${files})
    file(RELATIVE_PATH rel ${SOURCE_DIR}/src ${f})
    set(where "src/${rel}")
    room_of("${rel}" room)
    if(room STREQUAL "")
        get_filename_component(folder "${rel}" DIRECTORY)
        list(APPEND faults "${where}: src/${folder} is no room (give it a rank in check_layers.cmake)")
        continue()
    endif()
    file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${includes})
        if(NOT line MATCHES "include[ \t]*([<\"])([^>\"]+)[>\"]")
            continue()
        endif()
        set(target "${CMAKE_MATCH_2}")
        if(CMAKE_MATCH_1 STREQUAL "<")
            if(target MATCHES "^(SDL2/)?SDL" AND NOT room STREQUAL "platform/sdl")
                list(APPEND faults "${where}: <${target}>: SDL belongs to src/platform/sdl alone")
            endif()
            if(target MATCHES "^emscripten" AND NOT room STREQUAL "platform/web")
                list(APPEND faults "${where}: <${target}>: emscripten belongs to src/platform/web alone")
            endif()
            continue()
        endif()
        room_of("${target}" to)
        if(to STREQUAL "")
            list(APPEND faults "${where}: \"${target}\" is in no room")
            continue()
        endif()
        if(to STREQUAL room)
            continue()
        endif()
        if(${rank_of_${to}} GREATER ${rank_of_${room}})
            list(APPEND faults "${where}: \"${target}\" runs up from ${room} to ${to}")
        elseif(${rank_of_${to}} EQUAL ${rank_of_${room}})
            list(APPEND faults "${where}: \"${target}\" runs across from ${room} to ${to} (side by side: neither includes the other)")
        elseif(to MATCHES "^platform/(sdl|headless|web)$" AND NOT room MATCHES "^app/(program|web)$")
            list(APPEND faults "${where}: \"${target}\": only app/program and app/web pick a backend")
        elseif(room STREQUAL "quiz" AND NOT to STREQUAL "text" AND
               NOT target MATCHES "^console/(console|console_errors|screen)\\.hpp$")
            list(APPEND faults "${where}: \"${target}\": the quiz uses only the texts and console.hpp, console_errors.hpp, screen.hpp")
        endif()
    endforeach()
endforeach()

if(faults)
    list(LENGTH faults count)
    string(REPLACE ";" "\n  " faults "${faults}")
    set(order "")
    set(previous -1)
    foreach(room ${rooms})
        if(previous EQUAL -1)
            set(order "${room}")
        elseif(${rank_of_${room}} EQUAL previous)
            string(APPEND order ", ${room}")
        else()
            string(APPEND order " < ${room}")
        endif()
        set(previous ${rank_of_${room}})
    endforeach()
    message(FATAL_ERROR "${count} include(s) cross the rooms of src/:\n  ${faults}\n"
                        "The rooms, lowest first (a comma: side by side; platform: the interface alone):\n  ${order}")
endif()
message(STATUS "layers kept in ${SOURCE_DIR}/src")

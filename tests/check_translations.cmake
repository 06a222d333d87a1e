# The translations are current with the sources: po/zumplek.pot is what the sources' tr() and
# tr_n() texts extract to (apart from its creation date), every text of it is translated in
# each po/<lang>.po (nothing fuzzy, nothing missing, nothing the sources no longer have), and
# each .po passes msgfmt's checks. po/update-translations brings them up to date.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P check_translations.cmake
cmake_minimum_required(VERSION 3.25)
find_program(MSGFMT msgfmt REQUIRED)
find_program(MSGCMP msgcmp REQUIRED)
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${SOURCE_DIR}/po/update-translations --pot ${WORK_DIR}/extracted.pot
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "extracting the texts failed: ${err}")
endif()

function(without_date file out)
    file(READ ${file} text)
    string(REGEX REPLACE "\n\"POT-Creation-Date:[^\n]*" "" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()
without_date(${WORK_DIR}/extracted.pot extracted)
without_date(${SOURCE_DIR}/po/zumplek.pot committed)
if(NOT extracted STREQUAL committed)
    message(FATAL_ERROR "po/zumplek.pot is not current with the sources: run po/update-translations "
                        "and translate what is new")
endif()

file(STRINGS ${SOURCE_DIR}/po/LINGUAS linguas REGEX "^[^#]")
foreach(lang ${linguas})
    set(po ${SOURCE_DIR}/po/${lang}.po)
    execute_process(COMMAND ${MSGFMT} --check --statistics -o /dev/null ${po}
                    RESULT_VARIABLE rc ERROR_VARIABLE stats)
    if(NOT rc EQUAL 0 OR stats MATCHES "fuzzy|untranslated")
        message(FATAL_ERROR "po/${lang}.po: ${stats}")
    endif()
    # Every text of the template translated in the .po (fuzzy and empty ones count as missing),
    # and every text of the .po still in the template.
    execute_process(COMMAND ${MSGCMP} ${po} ${WORK_DIR}/extracted.pot
                    RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "po/${lang}.po lacks texts of the sources:\n${err}")
    endif()
    execute_process(COMMAND ${MSGCMP} --use-fuzzy --use-untranslated ${WORK_DIR}/extracted.pot ${po}
                    RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "po/${lang}.po holds texts the sources no longer have:\n${err}")
    endif()
    string(STRIP "${stats}" stats)
    message(STATUS "po/${lang}.po: ${stats}")
endforeach()

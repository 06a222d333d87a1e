# Writes the SCORM 1.2 package OUT (a zip): MANIFEST as imsmanifest.xml at its root, the page
# PAGE as zumplek.html, and the schema files SCHEMAS (separated by |) beside them, by Debian's
# zip (ZIP). The same inputs give the same bytes: fixed names, order, times and modes, and no
# extra fields (owner, access times).
cmake_minimum_required(VERSION 3.25)
foreach(name MANIFEST PAGE SCHEMAS ZIP OUT)
    if(NOT DEFINED ${name})
        message(FATAL_ERROR "make_scorm_package.cmake needs -D${name}=...")
    endif()
endforeach()
get_filename_component(out_dir ${OUT} DIRECTORY)
set(staging ${out_dir}/scorm12-package)
file(REMOVE_RECURSE ${staging})
file(MAKE_DIRECTORY ${staging})
set(permissions FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(COPY_FILE ${MANIFEST} ${staging}/imsmanifest.xml)
file(COPY_FILE ${PAGE} ${staging}/zumplek.html)
set(names imsmanifest.xml zumplek.html)
string(REPLACE "|" ";" schemas "${SCHEMAS}")
foreach(schema ${schemas})
    get_filename_component(name ${schema} NAME)
    file(COPY_FILE ${schema} ${staging}/${name})
    list(APPEND names ${name})
endforeach()
foreach(name ${names})
    file(CHMOD ${staging}/${name} ${permissions})
endforeach()
file(REMOVE ${OUT})
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env TZ=UTC touch -d "2026-01-01 00:00:00" -- ${names}
    COMMAND_ERROR_IS_FATAL ANY WORKING_DIRECTORY ${staging})
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP} -q -X -D -9 ${OUT} -- ${names}
    WORKING_DIRECTORY ${staging} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "could not write ${OUT}")
endif()
file(REMOVE_RECURSE ${staging})

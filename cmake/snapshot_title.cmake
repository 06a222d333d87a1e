# Runs the program headless with a script that takes a snapshot of the title screen, and fails
# unless it ended well and wrote the snapshot. Standard input is /dev/null, which the program
# does not take as redirected input, so the keys come from the script whatever the build's
# own standard input is.
#
#   cmake -DPROGRAM=zumplek -DSCRIPT=title.script -DCONFIG=zumplek.conf -DOUT=title.png
#         -P snapshot_title.cmake
foreach(var PROGRAM SCRIPT CONFIG OUT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "snapshot_title.cmake needs -D${var}=...")
    endif()
endforeach()

file(REMOVE ${OUT})
execute_process(
    COMMAND ${PROGRAM} --headless --script ${SCRIPT} --config ${CONFIG}
    INPUT_FILE /dev/null
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output
    RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT EXISTS ${OUT})
    message(FATAL_ERROR "the title snapshot failed (exit ${rc}):\n${output}")
endif()

# For cmake -P scripts: run(<command> <args>…) runs a command and stops the script with its output
# when it fails.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN}\n${out}${err}")
  endif()
endfunction()

# Regenerates the examples into OUT and compares every file the generator
# writes with the committed one in COMMITTED, byte for byte.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${GENERATOR} ${OUT}
  OUTPUT_VARIABLE names RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "hgf-make-examples failed (${rc})")
endif()
string(REPLACE "\n" ";" names "${names}")
list(FILTER names EXCLUDE REGEX "^$")
if(NOT names)
  message(FATAL_ERROR "hgf-make-examples wrote no file")
endif()
set(stale "")
foreach(name IN LISTS names)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
    ${OUT}/${name} ${COMMITTED}/${name} RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    list(APPEND stale ${name})
  endif()
endforeach()
if(stale)
  message(FATAL_ERROR "examples differ from the generator's output: ${stale}\n"
    "Regenerate them: hgf-make-examples examples")
endif()
list(LENGTH names count)
message(STATUS "${count} examples match the generator")

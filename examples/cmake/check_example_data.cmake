# Builds the example files from the CSV into a scratch folder and compares
# them byte for byte with the committed ones.
# Arguments: MAKE_EXAMPLES, CSV, COMMITTED (folder), WORK (scratch folder).
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${MAKE_EXAMPLES}" "${CSV}" "${WORK}"
  RESULT_VARIABLE result ERROR_VARIABLE errors TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "make_examples failed (${result}): ${errors}")
endif()
foreach(name KENNUNG.ZKT NAME.ZKT BRS.ZKT VALOREN.ZKT)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/${name}" "${COMMITTED}/${name}"
    RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "examples/${name} differs from what source/titles.csv makes; "
                        "rebuild it with the example_data target")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")

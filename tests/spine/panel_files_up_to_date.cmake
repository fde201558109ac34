# Runs scripts/gen_panels.py into OUT_DIR and fails when a file it writes
# differs from the committed one in ui/, so the panel files and their id
# headers never drift from the one source that holds the ids.
# cmake -DPYTHON=... -DSOURCE_DIR=... -DOUT_DIR=... -P panel_files_up_to_date.cmake
file(REMOVE_RECURSE ${OUT_DIR})
execute_process(COMMAND ${PYTHON} ${SOURCE_DIR}/scripts/gen_panels.py ${OUT_DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "scripts/gen_panels.py failed (${status})")
endif()
file(GLOB generated RELATIVE ${OUT_DIR} ${OUT_DIR}/*)
if(NOT generated)
  message(FATAL_ERROR "scripts/gen_panels.py wrote nothing into ${OUT_DIR}")
endif()
set(stale "")
foreach(name ${generated})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT_DIR}/${name} ${SOURCE_DIR}/ui/${name}
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    list(APPEND stale ui/${name})
    execute_process(COMMAND diff -u ${SOURCE_DIR}/ui/${name} ${OUT_DIR}/${name})
  endif()
endforeach()
if(stale)
  message(FATAL_ERROR "${stale} differ from what scripts/gen_panels.py writes: run it and commit its output")
endif()
message(STATUS "ui/ holds what scripts/gen_panels.py writes: ${generated}")

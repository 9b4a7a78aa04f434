# render_man.cmake: renders a Markdown manual page with the vellix tool and
# puts the title line in front (the man renderer writes the body only).
# Called with TOOL, INPUT, OUTPUT, SECTION and VERSION.
execute_process(COMMAND "${TOOL}" --to man "${INPUT}"
  OUTPUT_VARIABLE body ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "vellix --to man ${INPUT} failed (${status}): ${errors}")
endif()
if(SECTION STREQUAL "1")
  set(manual "User Commands")
else()
  set(manual "Library Functions Manual")
endif()
file(WRITE "${OUTPUT}.tmp" ".TH \"VELLIX\" \"${SECTION}\" \"\" \"vellix ${VERSION}\" \"${manual}\"\n${body}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")

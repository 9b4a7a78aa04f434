# xml_check.cmake: tells the render tests where xmllint is, so they can read the XML output back.
# Without it the well-formedness tests skip with a message instead of failing.
find_program(VELLIX_XMLLINT xmllint)
if(TARGET test_render AND VELLIX_XMLLINT)
  target_compile_definitions(test_render PRIVATE VELLIX_XMLLINT="${VELLIX_XMLLINT}")
endif()

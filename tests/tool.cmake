# tool.cmake: tests of the vellix command-line tool. A Python driver runs
# the tool and compares what it writes with a small program that calls the
# library directly on the whole input.
if(NOT TARGET vellix_tool)
  return()
endif()
find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_Interpreter_FOUND)
  message(STATUS "Python 3 not found: the tool tests are not built")
  return()
endif()

add_executable(tool_reference ${CMAKE_CURRENT_LIST_DIR}/tool/reference.c)
target_link_libraries(tool_reference PRIVATE vellix_static)

foreach(group Formats Flags Inputs Output Batch Standalone Errors)
  add_test(NAME tool.${group}
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/tool/test_tool.py -v ${group})
  set_tests_properties(tool.${group} PROPERTIES ENVIRONMENT
    "VELLIX_TOOL=$<TARGET_FILE:vellix_tool>;VELLIX_REFERENCE=$<TARGET_FILE:tool_reference>")
endforeach()

# The library manual shows every exported function with its signature.
add_test(NAME manual.functions
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/tool/check_manual.py
          ${PROJECT_SOURCE_DIR}/include/vellix.h ${PROJECT_SOURCE_DIR}/doc/vellix.3.md)

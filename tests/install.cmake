# install.cmake: the library as its users get it. The two consumer programs
# are built here against the targets (so they run in every configuration,
# sanitizers included), and a driver installs this build tree into a
# temporary prefix and builds them again against the installed package.
if(NOT TARGET vellix_tool)
  return()
endif()

add_executable(consumer_c_intree ${CMAKE_CURRENT_LIST_DIR}/consumers/c/main.c)
target_link_libraries(consumer_c_intree PRIVATE vellix_static)
add_test(NAME consumer.c COMMAND consumer_c_intree)

# The header promises C++17 and no exceptions; build it that way.
add_executable(consumer_cpp_intree ${CMAKE_CURRENT_LIST_DIR}/consumers/cpp/main.cpp)
target_link_libraries(consumer_cpp_intree PRIVATE vellix)
set_target_properties(consumer_cpp_intree PROPERTIES CXX_STANDARD 17)
target_compile_options(consumer_cpp_intree PRIVATE -fno-exceptions)
add_test(NAME consumer.cpp COMMAND consumer_cpp_intree)

find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_Interpreter_FOUND)
  message(STATUS "Python 3 not found: the install test is not built")
  return()
endif()
add_test(NAME install.consumers
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/consumers/run_consumers.py
          --build-dir ${PROJECT_BINARY_DIR} --config $<CONFIG>
          --cmake ${CMAKE_COMMAND} --generator ${CMAKE_GENERATOR}
          --cc ${CMAKE_C_COMPILER} --cxx ${CMAKE_CXX_COMPILER}
          --sanitize=${VELLIX_SANITIZE} --version ${PROJECT_VERSION})
set_tests_properties(install.consumers PROPERTIES TIMEOUT 600)

# The same programs in a project that builds vellix with add_subdirectory.
add_test(NAME consumer.subdirectory
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/consumers/run_consumers.py
          --subdirectory ${PROJECT_SOURCE_DIR} --cmake ${CMAKE_COMMAND}
          --generator ${CMAKE_GENERATOR} --cc ${CMAKE_C_COMPILER} --cxx ${CMAKE_CXX_COMPILER})
set_tests_properties(consumer.subdirectory PROPERTIES TIMEOUT 600)

# Every C and C++ example of the README builds, runs and prints what the
# README shows.
add_test(NAME readme.examples
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/consumers/readme_examples.py
          --readme ${PROJECT_SOURCE_DIR}/README.md --include ${PROJECT_SOURCE_DIR}/include
          --library $<TARGET_FILE:vellix_static> --cc ${CMAKE_C_COMPILER}
          --cxx ${CMAKE_CXX_COMPILER} --sanitize=${VELLIX_SANITIZE})

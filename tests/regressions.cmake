# The fuzz targets' entry points run as ordinary tests over every input kept in
# tests/regressions/<target>/ and over the conformance examples.
set(fuzz_dir ${PROJECT_SOURCE_DIR}/fuzz)
set(fuzz_objects)
foreach(sub IN LISTS VELLIX_SUBSYSTEMS)
  list(APPEND fuzz_objects $<TARGET_OBJECTS:vellix_${sub}>)
endforeach()
add_executable(test_regressions ${CMAKE_CURRENT_SOURCE_DIR}/regressions/runner.cpp
  ${fuzz_dir}/fuzz_render.cpp ${fuzz_dir}/fuzz_feed.cpp ${fuzz_dir}/fuzz_tree.cpp
  ${fuzz_dir}/fuzz_roundtrip.cpp ${fuzz_objects})
foreach(t render feed tree roundtrip)
  set_source_files_properties(${fuzz_dir}/fuzz_${t}.cpp PROPERTIES
    COMPILE_DEFINITIONS FUZZ_ENTRY=fuzz_${t}_entry)
endforeach()
target_include_directories(test_regressions PRIVATE ${fuzz_dir} ${PROJECT_SOURCE_DIR}/include
  ${CMAKE_CURRENT_SOURCE_DIR}/support ${VELLIX_LAYER_INCLUDE_convert})
target_compile_definitions(test_regressions PRIVATE
  VELLIX_REGRESSIONS="${CMAKE_CURRENT_SOURCE_DIR}/regressions"
  VELLIX_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
target_link_libraries(test_regressions PRIVATE GTest::gtest_main)
add_test(NAME regressions COMMAND test_regressions)

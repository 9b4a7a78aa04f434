# A checker run by hand over random documents or any Markdown files; the
# suite's own round-trip tests live in tests/render.
add_executable(roundtrip_check ${CMAKE_CURRENT_SOURCE_DIR}/roundtrip/roundtrip_check.cpp)
target_include_directories(roundtrip_check PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support
  ${PROJECT_SOURCE_DIR}/include)
target_compile_definitions(roundtrip_check PRIVATE
  VELLIX_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
target_link_libraries(roundtrip_check PRIVATE vellix_static)

# api.cmake: tests of the public interface against the built libraries.

# A plain C99 program using only the public header.
foreach(variant shared static)
  set(target api_c99_${variant})
  add_executable(${target} ${CMAKE_CURRENT_SOURCE_DIR}/api/c99_api.c)
  set_target_properties(${target} PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF LINKER_LANGUAGE C)
  target_compile_options(${target} PRIVATE -std=c99 -pedantic -Wall -Wextra -Werror)
  add_test(NAME ${target} COMMAND ${target})
endforeach()
target_link_libraries(api_c99_shared PRIVATE vellix)
target_link_libraries(api_c99_static PRIVATE vellix_static)
# The sanitizers' checks of calls through function pointers in the C++ code
# live in the C++ part of their run time, which only the C++ driver links.
if(VELLIX_SANITIZE)
  set_target_properties(api_c99_shared api_c99_static PROPERTIES LINKER_LANGUAGE CXX)
endif()

find_program(VELLIX_NM NAMES nm)
if(VELLIX_SANITIZE)
  set(vellix_sanitized ON)
else()
  set(vellix_sanitized OFF)
endif()
find_program(VELLIX_READELF NAMES readelf)

add_test(NAME api_exports
         COMMAND ${CMAKE_COMMAND} -DHEADER=${PROJECT_SOURCE_DIR}/include/vellix.h
                 -DLIBRARY=$<TARGET_FILE:vellix> -DNM=${VELLIX_NM}
                 -DSANITIZED=${vellix_sanitized}
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/api/check_exports.cmake)

# Sanitizer builds link their run-time libraries in, so this only holds for
# ordinary builds.
if(NOT VELLIX_SANITIZE)
  add_test(NAME api_needed
           COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:vellix> -DREADELF=${VELLIX_READELF}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/api/check_needed.cmake)
endif()

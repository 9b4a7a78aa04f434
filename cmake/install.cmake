# install.cmake: what `cmake --install` puts in place: the libraries, the
# headers, the tool, its manual pages, a pkg-config file and a CMake package.
include(CMakePackageConfigHelpers)

set(VELLIX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vellix)

install(TARGETS vellix vellix_static EXPORT vellixTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/vellix.h ${PROJECT_SOURCE_DIR}/include/vellix.hpp
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# find_package(vellix CONFIG) gives vellix::vellix and vellix::vellix_static.
install(EXPORT vellixTargets NAMESPACE vellix:: DESTINATION ${VELLIX_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vellixConfig.cmake.in
  ${PROJECT_BINARY_DIR}/vellixConfig.cmake INSTALL_DESTINATION ${VELLIX_CMAKE_DIR})
# Before 1.0 a minor release may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vellixConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vellixConfig.cmake ${PROJECT_BINARY_DIR}/vellixConfigVersion.cmake
  DESTINATION ${VELLIX_CMAKE_DIR})

# The pkg-config file names absolute directories, and the prefix is only
# known for certain at install time (`cmake --install --prefix P`), so it is
# written then.
install(CODE "
  set(VELLIX_PC_TEMPLATE \"${CMAKE_CURRENT_LIST_DIR}/vellix.pc.in\")
  set(VELLIX_PC_WORK_DIR \"${PROJECT_BINARY_DIR}/pkgconfig\")
  set(VELLIX_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(VELLIX_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(VELLIX_PC_VERSION \"${PROJECT_VERSION}\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/install_pkgconfig.cmake\")
")

if(TARGET vellix_tool)
  install(TARGETS vellix_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # The manual pages are written in Markdown and rendered by the tool itself.
  set(man_pages)
  foreach(page vellix.1 vellix.3)
    string(REGEX REPLACE "^.*\\.([0-9])$" "\\1" section ${page})
    set(out ${PROJECT_BINARY_DIR}/man/${page})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vellix_tool>
              -DINPUT=${PROJECT_SOURCE_DIR}/doc/${page}.md -DOUTPUT=${out}
              -DSECTION=${section} -DVERSION=${PROJECT_VERSION}
              -P ${CMAKE_CURRENT_LIST_DIR}/render_man.cmake
      DEPENDS vellix_tool ${PROJECT_SOURCE_DIR}/doc/${page}.md ${CMAKE_CURRENT_LIST_DIR}/render_man.cmake
      COMMENT "Rendering manual page ${page}"
      VERBATIM)
    install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
    list(APPEND man_pages ${out})
  endforeach()
  add_custom_target(vellix_man_pages ALL DEPENDS ${man_pages})
endif()

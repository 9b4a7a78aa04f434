# install_pkgconfig.cmake: run by `cmake --install`: writes vellix.pc for the
# prefix being installed to and installs it.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${VELLIX_PC_${dir}}")
    set(VELLIX_PC_${dir}_PATH "${VELLIX_PC_${dir}}")
  else()
    set(VELLIX_PC_${dir}_PATH "\${prefix}/${VELLIX_PC_${dir}}")
  endif()
endforeach()
set(VELLIX_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")

# One work directory per prefix, so that installs of one build tree into
# several prefixes at once do not write the same file.
string(MD5 prefix_key "${CMAKE_INSTALL_PREFIX}")
set(generated "${VELLIX_PC_WORK_DIR}/${prefix_key}/vellix.pc")
configure_file("${VELLIX_PC_TEMPLATE}" "${generated}" @ONLY)

if(IS_ABSOLUTE "${VELLIX_PC_LIBDIR}")
  set(destination "${VELLIX_PC_LIBDIR}/pkgconfig")
else()
  set(destination "${CMAKE_INSTALL_PREFIX}/${VELLIX_PC_LIBDIR}/pkgconfig")
endif()
file(INSTALL DESTINATION "${destination}" TYPE FILE FILES "${generated}")

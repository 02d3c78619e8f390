# Installation and the Debian package: the two programs, the chansim manual
# page, the parameter reference and the shipped examples.
#   cmake --install build [--prefix DIR]
#   cd build && cpack -G DEB
include(GNUInstallDirs)

if(TARGET chansim)
  install(TARGETS chansim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/docs/chansim.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
if(TARGET satvis)
  install(TARGETS satvis RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/parameters.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The worked sweep example of the parameter reference, beside it.
install(FILES ${CMAKE_SOURCE_DIR}/docs/sweep-uncoded-gauss.csv
        ${CMAKE_SOURCE_DIR}/docs/sweep-uncoded-gauss.svg DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME "satlink")
set(CPACK_PACKAGE_VERSION "${CHANSIM_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Monte-Carlo simulator of a coded radio link (chansim) and satellite visibility calculator (satvis)")
set(CPACK_PACKAGE_CONTACT "satlink maintainers <maintainers@users.noreply.c-seed-1331f3ff.example>")
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)

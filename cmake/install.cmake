# Installation (cmake --install) and the Debian package (cpack -G DEB): the
# two programs, their manual pages (compressed), this README with the
# documents it links to in docs/ beside it, the shipped examples and the
# copyright file.
#   cmake --install build [--prefix DIR]
#   cd build && cpack -G DEB
include(GNUInstallDirs)

# Manual pages are installed compressed, as Debian's policy asks; gzip -n
# leaves out the name and time stamp so that the package is reproducible.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(SATLINK_MAN_PAGES "")
foreach(page chansim satvis)
  if(TARGET ${page})
    set(source ${CMAKE_SOURCE_DIR}/docs/${page}.1)
    set(packed ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
    add_custom_command(OUTPUT ${packed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${GZIP_PROGRAM} -9 -n -c ${source} > ${packed}
      DEPENDS ${source} VERBATIM)
    list(APPEND SATLINK_MAN_PAGES ${packed})
    install(TARGETS ${page} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${packed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
add_custom_target(man_pages ALL DEPENDS ${SATLINK_MAN_PAGES})

# The README links to docs/NAME: the documents go to docs/ beside it, so the
# links work where it is installed. parameters.md stays reachable at its old
# place too, by a relative link.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
file(GLOB SATLINK_DOCS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md ${CMAKE_SOURCE_DIR}/docs/*.svg
     ${CMAKE_SOURCE_DIR}/docs/*.png ${CMAKE_SOURCE_DIR}/docs/*.csv)
install(FILES ${SATLINK_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(CODE "
  set(docdir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\")
  file(CREATE_LINK docs/parameters.md \"\${docdir}/parameters.md\" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${docdir}/parameters.md\")")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_PACKAGE_NAME "satlink")
set(CPACK_PACKAGE_VERSION "${CHANSIM_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Monte-Carlo simulator of a coded radio link (chansim) and satellite visibility calculator (satvis)")
set(CPACK_PACKAGE_CONTACT "satlink maintainers <maintainers@users.noreply.c-seed-1331f3ff.example>")
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
# gnuplot draws the sweep and pass plots; GNU parallel and the Slurm client
# run the job folders of chansim sweeps.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnuplot-nox")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "parallel, slurm-client")
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)

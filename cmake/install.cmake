# What `cmake --install` puts where, and the Debian package that CPack makes of it
# (scripts/package). Included at the end of the top CMakeLists, when every program target exists.
include(GNUInstallDirs)

foreach(program pontecalc fxsim fxp)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# Manual pages are installed compressed, as Debian keeps them; -n leaves the time out, so the same
# page always gives the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed_pages)
foreach(page pontecalc.1 fxsim.1 fxp.1)
  if(EXISTS ${PROJECT_SOURCE_DIR}/doc/${page})
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${GZIP_PROGRAM} -9nc ${PROJECT_SOURCE_DIR}/doc/${page} > ${PROJECT_BINARY_DIR}/man/${page}.gz
      DEPENDS ${PROJECT_SOURCE_DIR}/doc/${page} VERBATIM)
    list(APPEND compressed_pages ${PROJECT_BINARY_DIR}/man/${page}.gz)
  endif()
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${compressed_pages})
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)
endif()
set(CPACK_PACKAGE_NAME pontecalc)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Pontecalc developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "moves programs between a PC and a Casio fx-7700/fx-9700 over a serial cable")
set(CPACK_PACKAGE_DESCRIPTION "pontecalc is a full-screen 80x25 text program with a one-key Italian menu: it
receives a program from the calculator, sends one back, keeps eight in memory
slots, saves and loads them as files and shows one as a listing of the
calculator's commands.

fxsim plays the calculator on a pseudo-terminal, so that the link can be tried
and tested without one.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)

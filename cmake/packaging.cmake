# Installing and packaging hexroll, for the top-level build only: the program, its manual,
# the CMake package that find_package(hexroll) finds, and the .tar.gz, .deb and Windows .zip.

include(GNUInstallDirs)
# The maintainer named in the packages; a release build sets the real one:
#   cmake -DHEXROLL_MAINTAINER="Name <address>" ...
set(HEXROLL_MAINTAINER "hexroll developers <maintainers@hexroll.example.org>" CACHE STRING
    "Maintainer named in the packages: Name <address>")
configure_file(doc/hexroll.1.in hexroll.1 @ONLY)
# Installing before the program is built says what to build, rather than installing
# half the files and failing on the rest.
install(CODE "if(NOT EXISTS \"$<TARGET_FILE:hexroll>\")
  message(FATAL_ERROR \"hexroll is not built yet: run cmake --build ${PROJECT_BINARY_DIR} --target hexroll first\")
endif()")
if(WIN32)
  # The .zip holds what a Windows user can use: the program, the licence and the manual
  # as plain text with CR LF line ends, side by side at its top level.
  find_program(HEXROLL_GROFF groff)
  install(TARGETS hexroll RUNTIME DESTINATION .)
  set(windows_text ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt)
  add_custom_command(OUTPUT LICENSE.txt
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/LICENSE -DOUT=LICENSE.txt -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
    DEPENDS LICENSE cmake/crlf.cmake)
  if(HEXROLL_GROFF)
    add_custom_command(OUTPUT hexroll.txt
      COMMAND ${HEXROLL_GROFF} -man -Tascii -P-cbou ${CMAKE_CURRENT_BINARY_DIR}/hexroll.1 > hexroll-lf.txt
      COMMAND ${CMAKE_COMMAND} -DIN=hexroll-lf.txt -DOUT=hexroll.txt -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
      DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/hexroll.1 cmake/crlf.cmake)
    list(APPEND windows_text ${CMAKE_CURRENT_BINARY_DIR}/hexroll.txt)
  else()
    message(WARNING "hexroll: groff not found, the .zip goes without the manual")
  endif()
  add_custom_target(windows_text ALL DEPENDS ${windows_text})
  add_dependencies(hexroll windows_text)  # so that installing after --target hexroll finds them
  install(FILES ${windows_text} DESTINATION .)
else()
  install(TARGETS hexroll EXPORT hexroll_targets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The CMake package that find_package(hexroll) finds under the prefix. A program for
  # the build host: a project cross-compiling for AVR takes it whatever its pointer size.
  include(CMakePackageConfigHelpers)
  write_basic_package_version_file(hexrollConfigVersion.cmake COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
  install(EXPORT hexroll_targets NAMESPACE hexroll:: FILE hexrollTargets.cmake DESTINATION lib/cmake/hexroll)
  install(FILES cmake/hexrollConfig.cmake cmake/hexroll_add_blob.cmake
                ${CMAKE_CURRENT_BINARY_DIR}/hexrollConfigVersion.cmake DESTINATION lib/cmake/hexroll)
  # Man pages are installed compressed, as Debian's packages have them.
  add_custom_command(OUTPUT hexroll.1.gz
    COMMAND gzip -9nc hexroll.1 > hexroll.1.gz
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/hexroll.1)
  add_custom_target(man_page ALL DEPENDS hexroll.1.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/hexroll.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md CHANGELOG.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # The README links the longer documents under doc/.
  install(DIRECTORY doc/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc FILES_MATCHING PATTERN "*.md")
  # Debian wants the licence as usr/share/doc/hexroll/copyright, and a changelog.
  configure_file(cmake/copyright.in copyright @ONLY)
  string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(cmake/changelog.Debian.in changelog @ONLY)
  add_custom_command(OUTPUT changelog.gz
    COMMAND gzip -9nc changelog > changelog.gz
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog)
  add_custom_target(deb_changelog ALL DEPENDS changelog.gz)
  # Built with the program, so that installing after --target hexroll finds them.
  add_dependencies(hexroll man_page deb_changelog)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# Packages: a .tar.gz and a .deb on Linux, a .zip of the Windows build.
set(CPACK_PACKAGE_NAME hexroll)
set(CPACK_PACKAGE_VENDOR "hexroll developers")
set(CPACK_PACKAGE_CONTACT "${HEXROLL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${HEXROLL_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "hexroll turns a hex listing (0x3f, 0x40, ...), a binary file, an array of a C
file or an Intel HEX or S-record image into C source that places the values in
program flash for IAR's C compiler for AVR microcontrollers, exact to the byte,
and refuses or warns about input it would otherwise misread.")
  # The C++ runtime is linked in; the C library is the only shared one.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)

# What "cmake --install" puts where, and the packages that CPack makes of it: natively the
# Debian package of vxt, in the Windows build the zip that a user unpacks and runs.
if(NOT PROJECT_IS_TOP_LEVEL)
  return()  # built into another project, which installs what it wants
endif()

set(VX_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

if(WIN32)
  # The portable program: both programs, the starter settings and a README for someone who
  # has never seen the window, with Windows line ends, in one folder.
  set(readme ${CMAKE_CURRENT_BINARY_DIR}/README.txt)
  file(READ ${VX_PACKAGING_DIR}/README.txt text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${readme} "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VX_PACKAGING_DIR}/README.txt)
  install(TARGETS voxtrel_exe vxt RUNTIME DESTINATION .)
  install(FILES ${VX_PACKAGING_DIR}/vxt.ini ${readme} DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME voxtrel-${PROJECT_VERSION}-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  # The package's name is the program's: its documents go to share/doc/vxt.
  set(CMAKE_INSTALL_DOCDIR share/doc/vxt CACHE PATH "Documentation folder")
  include(GNUInstallDirs)
  include(CMakePackageConfigHelpers)
  set(packageDir ${CMAKE_INSTALL_DATADIR}/cmake/Voxtrel)

  install(TARGETS vxt EXPORT VoxtrelTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(EXPORT VoxtrelTargets NAMESPACE Voxtrel:: DESTINATION ${packageDir})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VoxtrelConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/VoxtrelConfig.cmake INSTALL_DESTINATION ${packageDir})
  # vxt is a program: a consumer built for any architecture can run it.
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/VoxtrelConfigVersion.cmake
    COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/VoxtrelConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/VoxtrelConfigVersion.cmake
    ${PROJECT_SOURCE_DIR}/cmake/VoxtrelAddInclude.cmake DESTINATION ${packageDir})

  # Debian keeps manual pages and changelogs compressed; -n leaves the time out, so the bytes
  # depend on the text alone.
  configure_file(${VX_PACKAGING_DIR}/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/changelog @ONLY)
  set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${changelog}
    COMMAND gzip -9n -c ${CMAKE_CURRENT_BINARY_DIR}/changelog > ${changelog}
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog)
  add_custom_target(vx_compressed_docs ALL DEPENDS ${changelog})
  # The manual page names the starter settings file where this installation puts it: the
  # prefix is known only when installing (cmake --install --prefix, CPack's /usr).
  set(manFolder ${CMAKE_CURRENT_BINARY_DIR}/man)
  install(CODE "
    set(docDir \"${CMAKE_INSTALL_DOCDIR}\")
    if(NOT IS_ABSOLUTE \"\${docDir}\")
      set(docDir \"\${CMAKE_INSTALL_PREFIX}/\${docDir}\")
    endif()
    file(READ \"${PROJECT_SOURCE_DIR}/doc/vxt.1\" page)
    string(REPLACE \"/usr/share/doc/vxt/examples\" \"\${docDir}/examples\" page \"\${page}\")
    file(WRITE \"${manFolder}/vxt.1\" \"\${page}\")
    execute_process(COMMAND gzip -9nf \"${manFolder}/vxt.1\" COMMAND_ERROR_IS_FATAL ANY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\"
         TYPE FILE FILES \"${manFolder}/vxt.1.gz\")
  ")
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${VX_PACKAGING_DIR}/copyright ${changelog}
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
  file(GLOB manual ${PROJECT_SOURCE_DIR}/doc/*.md)
  install(FILES ${manual} DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc)
  install(FILES ${VX_PACKAGING_DIR}/vxt.ini DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  install(FILES ${VX_PACKAGING_DIR}/vxt.bash-completion
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME vxt)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME vxt)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Voxtrel developers <voxtrel@example.org>")
endif()

set(CPACK_PACKAGE_VENDOR "Voxtrel developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converts the bytes of any file into include text")
# Lines of at most 80 columns, as Debian's tools show them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "vxt turns the bytes of any file into text that assembler or compiler source"
  "can include: one number per byte in binary, decimal or hexadecimal, a fixed"
  "number of values per line, every line opened by a data directive, optional"
  "line numbers and commas for array initialisers. It streams files of any size"
  "in constant memory and comes with a CMake function that makes the text again"
  "whenever the file changes.")
set(CPACK_PACKAGE_CONTACT "voxtrel@example.org")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)

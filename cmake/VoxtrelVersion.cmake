# The program's version lives only in project(VERSION): the window title (which vxt --version
# prints) and the manifest of voxtrel.exe are generated from it into VX_GENERATED.
set(VX_GENERATED ${PROJECT_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/ui/version.h.in ${VX_GENERATED}/ui/version.h @ONLY)

if(WIN32)
  # A manifest's version has four numbers; the parts that project(VERSION) leaves out are 0.
  set(VX_VERSION_FOUR_PARTS ${PROJECT_VERSION_MAJOR})
  foreach(part MINOR PATCH TWEAK)
    if("${PROJECT_VERSION_${part}}" STREQUAL "")
      string(APPEND VX_VERSION_FOUR_PARTS .0)
    else()
      string(APPEND VX_VERSION_FOUR_PARTS .${PROJECT_VERSION_${part}})
    endif()
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/app/voxtrel.manifest.in ${VX_GENERATED}/voxtrel.manifest
    @ONLY)
  # The resources of voxtrel.exe, which its Windows tests carry too.
  configure_file(${PROJECT_SOURCE_DIR}/app/voxtrel.rc.in ${VX_GENERATED}/voxtrel.rc @ONLY)
endif()

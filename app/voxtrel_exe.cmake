# voxtrel.exe, the Windows desktop program: a static GUI-subsystem executable with a Unicode
# entry (wWinMain), its icon and its manifest.
if(WIN32)
  add_executable(voxtrel_exe WIN32 voxtrel_main.cpp ${VX_GENERATED}/voxtrel.rc)
  set_target_properties(voxtrel_exe PROPERTIES OUTPUT_NAME voxtrel)
  target_link_libraries(voxtrel_exe PRIVATE voxtrel)
  target_link_options(voxtrel_exe PRIVATE -static -municode -mwindows)
endif()

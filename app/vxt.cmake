# vxt, the console converter: its portable logic as the library vx_vxt (with its unit tests),
# and a thin main over the native platform.
vx_folder(vxt
  SOURCES vxt/depfile.cpp vxt/read_only_file_system.cpp vxt/settings_snapshot.cpp vxt/vxt_arguments.cpp
    vxt/vxt_convert.cpp vxt/vxt_decode.cpp vxt/vxt_messages.cpp vxt/vxt_options.cpp
    vxt/vxt_output_check.cpp vxt/vxt_plan.cpp vxt/vxt_program.cpp vxt/vxt_style.cpp
  TESTS vxt/depfile_test.cpp vxt/settings_snapshot_test.cpp vxt/vxt_arguments_test.cpp
    vxt/vxt_convert_test.cpp vxt/vxt_decode_test.cpp vxt/vxt_messages_test.cpp
    vxt/vxt_options_test.cpp vxt/vxt_output_check_test.cpp vxt/vxt_plan_test.cpp
    vxt/vxt_program_test.cpp
    vxt/vxt_style_test.cpp
  DEPS vx_ui vx_run vx_settings vx_core vx_headless vx_platform
  TEST_DEPS vx_testing)

add_executable(vxt vxt_main.cpp)
target_link_libraries(vxt PRIVATE vx_vxt vx_native)
if(WIN32)
  # A console program; the static runtime lets it run without the compiler's DLLs beside it.
  target_link_options(vxt PRIVATE -static)
endif()

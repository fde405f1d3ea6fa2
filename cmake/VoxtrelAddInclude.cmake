# voxtrel_add_include(TARGET <target> INPUT <file> [OUTPUT <file>] [STYLE <style>] [NAME <name>]
#                     [OPTIONS <vxt option>...])
#
# Turns INPUT into include text with vxt at build time and makes TARGET depend on it: the text
# goes to OUTPUT (default: voxtrel_include/<input name without its last extension>.inc in the
# current binary folder; a relative OUTPUT is taken from there), and OUTPUT's folder goes on
# TARGET's include path, so that its sources say #include "<name>.inc". STYLE and NAME are
# passed as --style and --name, OPTIONS as they are. vxt runs with --no-settings unless OPTIONS
# name a settings file (--settings PATH, best given as an absolute path).
#
# The text is made again when INPUT, the settings file or vxt changes: through a dependency
# file that vxt writes where the generator reads one (Ninja, Makefiles, Xcode and Visual Studio
# from CMake 3.21), otherwise through the input alone. Call it in the folder that defines TARGET.
include_guard(GLOBAL)

# Commands remember the policies of their definition: with these, Ninja reads the paths of the
# dependency file relative to the folder the command runs in.
cmake_policy(PUSH)
cmake_policy(VERSION 3.20...3.25)

function(voxtrel_add_include)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "TARGET;INPUT;OUTPUT;STYLE;NAME" "OPTIONS")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "voxtrel_add_include: unknown arguments: ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_TARGET OR NOT TARGET "${ARG_TARGET}")
    message(FATAL_ERROR "voxtrel_add_include: TARGET must name an existing target")
  endif()
  if(NOT ARG_INPUT)
    message(FATAL_ERROR "voxtrel_add_include: INPUT is required")
  endif()
  if(NOT TARGET Voxtrel::vxt)
    message(FATAL_ERROR "voxtrel_add_include: Voxtrel::vxt is not defined; use "
                        "find_package(Voxtrel) or add_subdirectory of the Voxtrel sources first")
  endif()

  get_filename_component(input "${ARG_INPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if(ARG_OUTPUT)
    get_filename_component(output "${ARG_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  else()
    get_filename_component(base "${input}" NAME_WLE)
    set(output "${CMAKE_CURRENT_BINARY_DIR}/voxtrel_include/${base}.inc")
  endif()
  get_filename_component(outputFolder "${output}" DIRECTORY)
  file(MAKE_DIRECTORY "${outputFolder}")

  set(arguments --no-settings)
  if(DEFINED ARG_STYLE)
    list(APPEND arguments --style "${ARG_STYLE}")
  endif()
  if(DEFINED ARG_NAME)
    list(APPEND arguments --name "${ARG_NAME}")
  endif()
  list(APPEND arguments ${ARG_OPTIONS})

  set(depfileArguments)
  if(CMAKE_GENERATOR MATCHES "Ninja|Makefiles" OR
     (CMAKE_GENERATOR MATCHES "Xcode|Visual Studio" AND CMAKE_VERSION VERSION_GREATER_EQUAL 3.21))
    set(depfile "${output}.d")
    list(APPEND arguments --depfile "${depfile}")
    set(depfileArguments DEPFILE "${depfile}")
  endif()

  file(RELATIVE_PATH shownOutput "${CMAKE_BINARY_DIR}" "${output}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND Voxtrel::vxt ${arguments} -o "${output}" -- "${input}"
    DEPENDS "${input}" Voxtrel::vxt
    ${depfileArguments}
    COMMENT "Generating ${shownOutput}"
    VERBATIM)
  target_sources("${ARG_TARGET}" PRIVATE "${output}")
  get_target_property(type "${ARG_TARGET}" TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories("${ARG_TARGET}" INTERFACE "${outputFolder}")
  else()
    target_include_directories("${ARG_TARGET}" PRIVATE "${outputFolder}")
  endif()
endfunction()

cmake_policy(POP)

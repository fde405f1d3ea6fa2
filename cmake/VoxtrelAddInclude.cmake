# voxtrel_add_include(TARGET <target> INPUT <file> [OUTPUT <file>] [STYLE <style>] [NAME <name>]
#                     [FORM <form>] [DECLARE <header>] [OPTIONS <vxt option>...])
#
# Turns INPUT into include text with vxt at build time and makes TARGET depend on it: the text
# goes to OUTPUT (default: voxtrel_include/<input name without its last extension>.inc in the
# current binary folder; a relative OUTPUT is taken from there), and OUTPUT's folder goes on
# TARGET's include path, so that its sources say #include "<name>.inc". STYLE and NAME are
# passed as --style and --name, OPTIONS as they are. vxt runs with --no-settings unless OPTIONS
# name a settings file (--settings PATH, best given as an absolute path).
#
# Without STYLE, and unless OPTIONS choose the text themselves (--style, --settings or --base),
# the style is that of TARGET's language: c for C, cpp for C++, nasm for ASM_NASM, gas for ASM;
# a target of none or several of them is an error that asks for STYLE. With Ninja, which looks
# again at an output after its command, vxt runs with --if-changed: a text that came out the
# same keeps its time, and nothing that includes it is compiled again.
#
# DECLARE makes C data that exists once: the header <header> (relative to the current binary
# folder; its folder goes on the include path too) declares the array and its length, and OUTPUT
# (default: voxtrel_include/<input name without its last extension>.c) is the source that defines
# them, compiled into TARGET. STYLE is then c-define and may only be left out or say so.
#
# One folder's calls may share an output only for the same input and options (the target is
# then added to it); two inputs of one file name, or a styled declaration's name used twice in
# one target, are an error that names both inputs and asks for OUTPUT or NAME.
#
# The text is made again when INPUT, the settings file or vxt changes: through a dependency
# file that vxt writes where the generator reads one (Ninja, Makefiles, Xcode and Visual Studio
# from CMake 3.21), otherwise through the input and the settings file that OPTIONS name. Paths
# that a dependency file cannot carry (see below) take the second way. Call it in the folder that
# defines TARGET.
#
# With STYLE c or cpp the bytes are carried in the fastest form that the compiler of the target's
# language reads (see _voxtrel_pick_form), unless FORM names one (array, string, incbin,
# embed). A form other than the array declares the bytes in OUTPUT and defines them in a source
# of its own that the function adds to TARGET; a form that includes INPUT (incbin, embed) makes
# that source's object depend on INPUT itself, since the compiler's dependency file does not
# name what its assembler includes and the declaration does not change with the bytes.
include_guard(GLOBAL)

# Characters that vxt does not name in a dependency file (GNU Make would misread them), and the
# brackets, which it escapes for Make but CMake's reader of the file would not read back.
set(_voxtrel_unnamable "[;*?|\"<>^`%=]")
# With Makefiles, CMake reads a "\[" of a dependency file as a folder separator, and writes the
# files a command depends on unescaped, where Make takes "p[1]" for a pattern that matches "p1".
set(_voxtrel_makefiles_unnamable "[][;*?|\"<>^`%=]")
# With Ninja, CMake (3.25) hands the folders to a shell unquoted to convert the dependency file
# and writes "#" and "$" unescaped for Ninja, which also ends a name at "'" and "&": such a path
# fails the build or makes it run again every time.
set(_voxtrel_ninja_unnamable "[]['\"&();|<>^`$#*?%=\\]")

# Sets ${out} to TRUE when one of the paths cannot go through a dependency file with this
# generator.
function(_voxtrel_unnamable_path out)
  set(pattern "${_voxtrel_unnamable}")
  if(CMAKE_GENERATOR MATCHES "Makefiles")
    set(pattern "${_voxtrel_makefiles_unnamable}")
  elseif(CMAKE_GENERATOR MATCHES "Ninja")
    set(pattern "${_voxtrel_ninja_unnamable}")
  endif()
  foreach(path IN LISTS ARGN)
    string(REGEX REPLACE "^[A-Za-z]:[/\\]" "" withoutDrive "${path}")
    # Also a ":" (but a drive letter's) and a name like Make's archive member, "lib(member)".
    if(withoutDrive MATCHES "${pattern}" OR withoutDrive MATCHES ":" OR
       withoutDrive MATCHES "\\(.*\\)$")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Sets ${out} to the file that a command's DEPENDS may name for path: with Makefiles, a path
# holding "[" or "]" becomes a symbolic link of a plain name in the current binary folder, which
# CMake writes relative to it and Make follows to the file itself; otherwise path.
function(_voxtrel_dependency out path)
  if(NOT CMAKE_GENERATOR MATCHES "Makefiles" OR NOT path MATCHES "[][]" OR CMAKE_HOST_WIN32)
    set(${out} "${path}" PARENT_SCOPE)
    return()
  endif()
  string(MD5 key "${path}")
  string(SUBSTRING "${key}" 0 16 key)
  set(link "${CMAKE_CURRENT_BINARY_DIR}/voxtrel_commands/${key}.dependency")
  file(MAKE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/voxtrel_commands")
  file(CREATE_LINK "${path}" "${link}" SYMBOLIC)
  set(${out} "${link}" PARENT_SCOPE)
endfunction()

# Sets ${out} to the argument as a CMake bracket argument, which holds any text unchanged.
function(_voxtrel_bracket out text)
  set(equals "")
  while(text MATCHES "]${equals}(]|$)")
    string(APPEND equals "=")
  endwhile()
  set(${out} "[${equals}[${text}]${equals}]" PARENT_SCOPE)
endfunction()

# Writes the script that runs vxt with arguments for output, and sets ${out} to its path relative
# to the current binary folder, where the command runs. Shells and generators quote a command's
# arguments by rules of their own that leave some characters to the shell ("[1]" is a pattern
# there, which a folder "p1" beside "p[1]" matches): execute_process hands each argument to vxt
# unchanged, and the script's own name holds no such character.
function(_voxtrel_command_script out output)
  string(MD5 key "${output}")
  string(SUBSTRING "${key}" 0 16 key)
  set(script "voxtrel_commands/${key}-$<CONFIG>.cmake")
  set(command "[==[$<TARGET_FILE:Voxtrel::vxt>]==]")
  foreach(argument IN LISTS ARGN)
    _voxtrel_bracket(quoted "${argument}")
    string(APPEND command "\n  ${quoted}")
  endforeach()
  file(GENERATE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/${script}" CONTENT
       "execute_process(COMMAND ${command}\n  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR \"vxt failed (\${status})\")
endif()
")
  set(${out} "${script}" PARENT_SCOPE)
endfunction()

# Sets ${out} to the absolute path of the settings file that options name (--settings PATH,
# --settings=PATH, -s PATH; relative to the binary folder, where vxt runs), or to nothing.
function(_voxtrel_settings_file out)
  set(file)
  set(next FALSE)
  foreach(option IN LISTS ARGN)
    if(next)
      set(file "${option}")
      set(next FALSE)
    elseif(option STREQUAL "--settings" OR option STREQUAL "-s")
      set(next TRUE)
    elseif(option MATCHES "^--settings=(.*)$")
      set(file "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(file)
    get_filename_component(file "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  set(${out} "${file}" PARENT_SCOPE)
endfunction()

# Sets ${out} to the form vxt writes for style in target when form (FORM) is empty: for C and
# C++, the assembler's include with GCC and Clang (not clang-cl), string literals with MSVC (in
# C++ up to the 65,535 bytes that one of its literals holds; C's text is a literal a row above
# that), else the array. Other styles, and interface libraries, keep the array.
function(_voxtrel_pick_form out target style form input)
  if(form)
    set(${out} "${form}" PARENT_SCOPE)
    return()
  endif()
  set(picked array)
  # An interface library compiles nothing of its own to define the bytes in once.
  get_target_property(type "${target}" TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(${out} array PARENT_SCOPE)
    return()
  endif()
  if(style STREQUAL "c" OR style STREQUAL "cpp")
    set(language C)
    if(style STREQUAL "cpp")
      set(language CXX)
    endif()
    set(id "${CMAKE_${language}_COMPILER_ID}")
    set(simulated "${CMAKE_${language}_SIMULATE_ID}")
    if(id MATCHES "^(GNU|Clang|AppleClang)$" AND NOT simulated STREQUAL "MSVC")
      set(picked incbin)
    elseif(id STREQUAL "MSVC" OR simulated STREQUAL "MSVC")
      set(size 0)
      if(input)
        file(SIZE "${input}" size)
      endif()
      if(language STREQUAL "C" OR size LESS_EQUAL 65535)
        set(picked string)
      endif()
    endif()
  endif()
  set(${out} "${picked}" PARENT_SCOPE)
endfunction()

# Adds to target the source that defines the bytes that output declares (form string, incbin or
# embed of style c or cpp); its object depends on the inputs (ARGN) where the form includes them. Other
# styles' included forms make every source of target depend on input.
function(_voxtrel_add_form_sources target style form output)
  if(form STREQUAL "array")
    return()
  endif()
  if(style STREQUAL "c" OR style STREQUAL "cpp")
    set(extension c)
    if(style STREQUAL "cpp")
      set(extension cpp)
    endif()
    set(definer "${output}.define.${extension}")
    file(CONFIGURE OUTPUT "${definer}"
         CONTENT "#define VOXTREL_DEFINE\n#include \"@output@\"\n" @ONLY)
    target_sources("${target}" PRIVATE "${definer}")
    set(sources "${definer}")
  else()
    get_target_property(sources "${target}" SOURCES)
  endif()
  if(form STREQUAL "incbin" OR form STREQUAL "embed")
    set_property(SOURCE ${sources} APPEND PROPERTY OBJECT_DEPENDS ${ARGN})
  endif()
endfunction()

# Sets ${out} to the style of the languages of target's sources (c, cpp, nasm, gas), or to
# nothing when they are none or several of those.
function(_voxtrel_style_of_target out target)
  set(styles)
  get_target_property(sources "${target}" SOURCES)
  if(NOT sources)
    set(sources)
  endif()
  foreach(source IN LISTS sources)
    get_source_file_property(language "${source}" LANGUAGE)
    if(NOT language)
      get_filename_component(extension "${source}" LAST_EXT)
      string(TOLOWER "${extension}" extension)
      if(extension STREQUAL ".c")
        set(language C)
      elseif(extension MATCHES "^\\.(cc|cp|cpp|cxx|c\\+\\+|ixx|cppm)$")
        set(language CXX)
      elseif(extension MATCHES "^\\.(asm|nasm)$")
        set(language ASM_NASM)
      elseif(extension MATCHES "^\\.[sS]$")
        set(language ASM)
      endif()
    endif()
    if(language STREQUAL "C")
      list(APPEND styles c)
    elseif(language STREQUAL "CXX")
      list(APPEND styles cpp)
    elseif(language STREQUAL "ASM_NASM")
      list(APPEND styles nasm)
    elseif(language STREQUAL "ASM")
      list(APPEND styles gas)
    endif()
  endforeach()
  list(REMOVE_DUPLICATES styles)
  list(LENGTH styles count)
  if(count EQUAL 1)
    set(${out} "${styles}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# Sets ${out} to TRUE when options choose the text themselves: a style, a settings file or a
# base.
function(_voxtrel_options_choose_text out)
  foreach(option IN LISTS ARGN)
    if(option MATCHES "^(--style|--settings|-s|--base|-b)(=.*)?$" OR option MATCHES "^-[sb].")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# The name vxt derives from a file name: every character other than an ASCII letter, digit or
# "_" becomes "_", and a leading digit gets a "_" before it.
function(_voxtrel_derived_name out path)
  get_filename_component(name "${path}" NAME)
  string(REGEX REPLACE "[^A-Za-z0-9_]" "_" name "${name}")
  if(name MATCHES "^[0-9]")
    set(name "_${name}")
  endif()
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

# Commands remember the policies of their definition: with these, Ninja reads the paths of the
# dependency file relative to the folder the command runs in.
cmake_policy(PUSH)
cmake_policy(VERSION 3.20...3.25)

function(voxtrel_add_include)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "TARGET;INPUT;OUTPUT;STYLE;NAME;FORM;DECLARE" "OPTIONS")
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

  set(extension inc)
  if(DEFINED ARG_DECLARE)
    if(DEFINED ARG_STYLE AND NOT ARG_STYLE STREQUAL "c-define")
      message(FATAL_ERROR "voxtrel_add_include: DECLARE makes a c-define source, not STYLE "
                          "${ARG_STYLE}")
    endif()
    set(ARG_STYLE c-define)
    set(extension c)
  endif()

  get_filename_component(input "${ARG_INPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if(ARG_OUTPUT)
    get_filename_component(output "${ARG_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  else()
    get_filename_component(base "${input}" NAME_WLE)
    set(output "${CMAKE_CURRENT_BINARY_DIR}/voxtrel_include/${base}.${extension}")
  endif()
  if(output MATCHES "#")
    message(FATAL_ERROR "voxtrel_add_include: CMake makes no output whose path holds '#' "
                        "(${output}): use a build folder, and an OUTPUT, without '#'")
  endif()
  get_filename_component(outputFolder "${output}" DIRECTORY)
  file(MAKE_DIRECTORY "${outputFolder}")

  set(style "${ARG_STYLE}")
  _voxtrel_options_choose_text(optionsChoose ${ARG_OPTIONS})
  if(NOT DEFINED ARG_STYLE AND NOT optionsChoose)
    _voxtrel_style_of_target(style "${ARG_TARGET}")
    if(NOT style)
      message(FATAL_ERROR "voxtrel_add_include: give STYLE (c, cpp, rust, pascal, nasm, gas, "
                          "masm, ca65, z80, basic) for ${ARG_INPUT}: the sources of target "
                          "${ARG_TARGET} are not of exactly one of C, C++, NASM or GNU as, from "
                          "which the style would be taken")
    endif()
  endif()

  set(arguments --no-settings)
  if(style)
    list(APPEND arguments --style "${style}")
  endif()
  if(CMAKE_GENERATOR MATCHES "Ninja")
    list(APPEND arguments --if-changed)
  endif()
  if(DEFINED ARG_NAME)
    list(APPEND arguments --name "${ARG_NAME}")
  endif()
  _voxtrel_pick_form(form "${ARG_TARGET}" "${style}" "${ARG_FORM}" "${input}")
  if(NOT form STREQUAL "array")
    list(APPEND arguments --form "${form}")
  endif()
  list(APPEND arguments ${ARG_OPTIONS})

  _voxtrel_settings_file(settingsFile ${ARG_OPTIONS})
  _voxtrel_unnamable_path(unnamable "${input}" "${output}" "${settingsFile}" "${CMAKE_SOURCE_DIR}"
                          "${CMAKE_BINARY_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}"
                          "${CMAKE_CURRENT_BINARY_DIR}")
  set(depfileArguments)
  set(settingsDependency)
  if(NOT unnamable AND (CMAKE_GENERATOR MATCHES "Ninja|Makefiles" OR
     (CMAKE_GENERATOR MATCHES "Xcode|Visual Studio" AND CMAKE_VERSION VERSION_GREATER_EQUAL 3.21)))
    set(depfile "${output}.d")
    list(APPEND arguments --depfile "${depfile}")
    set(depfileArguments DEPFILE "${depfile}")
  elseif(settingsFile)
    set(settingsDependency "${settingsFile}")
  endif()

  if(style AND NOT DEFINED ARG_NAME)
    _voxtrel_derived_name(name "${input}")
  else()
    set(name "${ARG_NAME}")
  endif()
  _voxtrel_claim(claimed "${ARG_TARGET}" "${input}" "${output}" "${name}" "${arguments}")
  if(DEFINED ARG_DECLARE)
    get_filename_component(header "${ARG_DECLARE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  if(claimed)
    # Already made by an earlier call with the same input and options: only used here as well.
    _voxtrel_use_output("${ARG_TARGET}" "${output}")
    _voxtrel_add_form_sources("${ARG_TARGET}" "${style}" "${form}" "${output}" "${input}")
    if(DEFINED ARG_DECLARE)
      _voxtrel_use_output("${ARG_TARGET}" "${header}")
    endif()
    return()
  endif()

  file(RELATIVE_PATH shownOutput "${CMAKE_BINARY_DIR}" "${output}")
  _voxtrel_command_script(script "${output}" ${arguments} -o "${output}" -- "${input}")
  _voxtrel_dependency(inputDependency "${input}")
  if(settingsDependency)
    _voxtrel_dependency(settingsDependency "${settingsDependency}")
  endif()
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -P "${script}"
    DEPENDS "${inputDependency}" ${settingsDependency} Voxtrel::vxt
            "${CMAKE_CURRENT_BINARY_DIR}/${script}"
    ${depfileArguments}
    COMMENT "Generating ${shownOutput}"
    VERBATIM)
  _voxtrel_use_output("${ARG_TARGET}" "${output}")
  _voxtrel_add_form_sources("${ARG_TARGET}" "${style}" "${form}" "${output}" "${input}")
  if(DEFINED ARG_DECLARE)
    _voxtrel_add_declaration("${ARG_TARGET}" "${input}" "${header}" "${ARG_NAME}")
  endif()
endfunction()

# Makes header, the declarations of the c-define source made from input, and uses it in target.
# It holds only the name, which NAME or the input's path gives: it is made once, not again when
# the bytes change, so that the files that include it stay compiled.
function(_voxtrel_add_declaration target input header name)
  get_filename_component(headerFolder "${header}" DIRECTORY)
  file(MAKE_DIRECTORY "${headerFolder}")
  set(nameArguments)
  if(name)
    set(nameArguments --name "${name}")
  endif()
  file(RELATIVE_PATH shownHeader "${CMAKE_BINARY_DIR}" "${header}")
  add_custom_command(
    OUTPUT "${header}"
    COMMAND Voxtrel::vxt --no-settings --style c-declare ${nameArguments} -o "${header}" --
            "${input}"
    DEPENDS Voxtrel::vxt
    COMMENT "Generating ${shownHeader}"
    VERBATIM)
  _voxtrel_use_output("${target}" "${header}")
endfunction()

# Adds output to target's sources and its folder to target's include path.
function(_voxtrel_use_output target output)
  get_filename_component(outputFolder "${output}" DIRECTORY)
  target_sources("${target}" PRIVATE "${output}")
  get_target_property(type "${target}" TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories("${target}" INTERFACE "${outputFolder}")
  else()
    target_include_directories("${target}" PRIVATE "${outputFolder}")
  endif()
endfunction()

# Records that input makes output (with these arguments) and declares name in target. Sets
# ${out} to TRUE when this folder already makes that output from the same input and arguments;
# stops the configuration with a message naming both inputs when output is made from another
# input or with other options, or when name is already declared in target for another input.
function(_voxtrel_claim out target input output name arguments)
  string(MD5 key "${output}")
  get_property(known DIRECTORY PROPERTY "_VOXTREL_OUTPUT_${key}" SET)
  if(known)
    get_property(earlier DIRECTORY PROPERTY "_VOXTREL_OUTPUT_${key}")
    list(GET earlier 0 earlierInput)
    file(RELATIVE_PATH shownOutput "${CMAKE_BINARY_DIR}" "${output}")
    if(NOT earlierInput STREQUAL input)
      message(FATAL_ERROR "voxtrel_add_include: ${earlierInput} and ${input} would both be "
                          "written to ${shownOutput}; give one of them an OUTPUT of its own "
                          "(and a NAME, when both declare one)")
    endif()
    if(NOT earlier STREQUAL "${input};${arguments}")
      message(FATAL_ERROR "voxtrel_add_include: ${input} is written to ${shownOutput} by two "
                          "calls with different options; give one of them an OUTPUT of its own")
    endif()
  else()
    set_property(DIRECTORY PROPERTY "_VOXTREL_OUTPUT_${key}" "${input};${arguments}")
  endif()

  if(name)
    string(MD5 nameKey "${name}")
    get_property(declared TARGET "${target}" PROPERTY "_VOXTREL_NAME_${nameKey}")
    if(declared AND NOT declared STREQUAL input)
      message(FATAL_ERROR "voxtrel_add_include: ${declared} and ${input} would both declare "
                          "'${name}' in target ${target}; give one of them a NAME of its own")
    endif()
    set_property(TARGET "${target}" PROPERTY "_VOXTREL_NAME_${nameKey}" "${input}")
  endif()
  if(known)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# voxtrel_add_resources(TARGET <target> NAMESPACE <ns> ROOT <folder>
#                       [FILES <file>...] [GLOB <pattern>...] [OUTPUT <file>] [STYLE <style>]
#                       [FORM <form>])
#
# Bundles files into one source with a table of their paths relative to ROOT, their data and
# sizes (vxt --bundle): the FILES (relative ones taken from the current source folder) and the
# files under ROOT whose relative path matches one of the GLOB patterns (vxt's --include: "*"
# within a folder's name, "**" across folders). vxt walks the folders the patterns start with and
# names them in its dependency file, so that a file added or removed there makes the bundle
# again (generators without dependency files: CMake's own globbing, looked at on each build). The
# source goes to OUTPUT (default: voxtrel_include/<ns>.h in the current binary folder), whose
# folder goes on TARGET's include path; the names are NAMESPACE's. STYLE is c, cpp (default:
# the target's language), rust, gas or nasm; FORM incbin or string, by default the one that the
# compiler reads fastest (see _voxtrel_pick_form; string where that is the array). For c and cpp
# the bytes are defined in a source of the function's own, whose object depends on every file.
# The bundle is made again when a file changes or the list of files does.
function(voxtrel_add_resources)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "TARGET;NAMESPACE;ROOT;OUTPUT;STYLE;FORM"
                        "FILES;GLOB")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "voxtrel_add_resources: unknown arguments: ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_TARGET OR NOT TARGET "${ARG_TARGET}")
    message(FATAL_ERROR "voxtrel_add_resources: TARGET must name an existing target")
  endif()
  if(NOT ARG_NAMESPACE OR NOT ARG_ROOT)
    message(FATAL_ERROR "voxtrel_add_resources: NAMESPACE and ROOT are required")
  endif()
  get_target_property(type "${ARG_TARGET}" TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    message(FATAL_ERROR "voxtrel_add_resources: TARGET must compile sources of its own, which "
                        "define the bytes once; ${ARG_TARGET} is an interface library")
  endif()
  get_filename_component(root "${ARG_ROOT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  set(files)
  foreach(file IN LISTS ARG_FILES)
    get_filename_component(file "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND files "${file}")
  endforeach()
  set(walked)
  set(includes)
  set(depfileArguments)
  set(withDepfile FALSE)
  if(CMAKE_GENERATOR MATCHES "Ninja|Makefiles" OR
     (CMAKE_GENERATOR MATCHES "Xcode|Visual Studio" AND CMAKE_VERSION VERSION_GREATER_EQUAL 3.21))
    set(withDepfile TRUE)
  endif()
  foreach(pattern IN LISTS ARG_GLOB)
    if(withDepfile)
      # The folder before the first wildcard is the one to walk.
      string(REGEX MATCH "^[^*?]*" fixed "${pattern}")
      string(FIND "${fixed}" "/" slash REVERSE)
      set(folder)
      if(slash GREATER 0)
        string(SUBSTRING "${fixed}" 0 ${slash} folder)
      endif()
      if(folder)
        list(APPEND walked "${root}/${folder}")
      else()
        list(APPEND walked "${root}")
      endif()
      list(APPEND includes --include "${pattern}")
    else()
      file(GLOB_RECURSE found LIST_DIRECTORIES false CONFIGURE_DEPENDS "${root}/${pattern}")
      list(APPEND files ${found})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES files)
  list(REMOVE_DUPLICATES walked)
  if(NOT files AND NOT walked)
    message(FATAL_ERROR "voxtrel_add_resources: no files to bundle under ${root}")
  endif()
  set(style "${ARG_STYLE}")
  if(NOT style)
    _voxtrel_style_of_target(style "${ARG_TARGET}")
    if(NOT style)
      message(FATAL_ERROR "voxtrel_add_resources: give STYLE (c, cpp, rust, gas, nasm)")
    endif()
  endif()
  _voxtrel_pick_form(form "${ARG_TARGET}" "${style}" "${ARG_FORM}" "")
  if(form STREQUAL "array")
    set(form string)
  endif()
  if(ARG_OUTPUT)
    get_filename_component(output "${ARG_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  else()
    set(output "${CMAKE_CURRENT_BINARY_DIR}/voxtrel_include/${ARG_NAMESPACE}.h")
  endif()
  get_filename_component(outputFolder "${output}" DIRECTORY)
  file(MAKE_DIRECTORY "${outputFolder}")
  # Without --if-changed: a file of other bytes makes a new bundle, which builds the bytes again.
  set(arguments --no-settings --bundle --root "${root}" --name "${ARG_NAMESPACE}" --style
                "${style}" --form "${form}" ${includes})
  if(walked)
    list(APPEND arguments --depfile "${output}.d")
    set(depfileArguments DEPFILE "${output}.d")
  endif()
  file(RELATIVE_PATH shownOutput "${CMAKE_BINARY_DIR}" "${output}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND Voxtrel::vxt ${arguments} -o "${output}" -- ${files} ${walked}
    DEPENDS ${files} Voxtrel::vxt
    ${depfileArguments}
    COMMENT "Generating ${shownOutput}"
    VERBATIM)
  _voxtrel_use_output("${ARG_TARGET}" "${output}")
  _voxtrel_add_form_sources("${ARG_TARGET}" "${style}" "${form}" "${output}" ${files})
endfunction()

cmake_policy(POP)

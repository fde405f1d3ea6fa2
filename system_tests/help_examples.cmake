# The examples that end vxt --help, run as they stand. POSIX builds only.
if(NOT WIN32)
  add_test(NAME HelpExamples.RunAsTheyStand
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/help_examples_test.sh $<TARGET_FILE:vxt>)
endif()

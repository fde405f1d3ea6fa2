# vxt's help against its documents: the options reference and the manual page name every flag
# of --help, and the examples that end --help run as they stand. POSIX builds only.
if(NOT WIN32)
  add_test(NAME OptionsReference.DescribesEveryFlagOfHelp
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/options_reference_test.sh $<TARGET_FILE:vxt>
            ${PROJECT_SOURCE_DIR})
  add_test(NAME HelpExamples.RunAsTheyStand
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/help_examples_test.sh $<TARGET_FILE:vxt>)
endif()

# The options reference and the manual page against the flags that vxt --help lists.
if(NOT WIN32)
  add_test(NAME OptionsReference.DescribesEveryFlagOfHelp
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/options_reference_test.sh $<TARGET_FILE:vxt>
            ${PROJECT_SOURCE_DIR})
endif()

# The documents against what they describe: the examples that end vxt --help run as they
# stand, and the links between the README and the manual in doc/ lead somewhere. POSIX builds
# only.
if(NOT WIN32)
  add_test(NAME HelpExamples.RunAsTheyStand
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/help_examples_test.sh $<TARGET_FILE:vxt>)
  add_test(NAME DocLinks.NameFilesAndHeadingsThatExist
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/doc_links_test.sh ${PROJECT_SOURCE_DIR})
endif()

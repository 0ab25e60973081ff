# Whole intermediate documents, the JSON export and the writers' small utilities.
vk_add_test(docwrt_files_tests
  SOURCES DocWrtTestSupport.cpp LdFileOperationsTest.cpp JsonExporterTest.cpp WriterUtilitiesTest.cpp
          LinkFinderTest.cpp
  LIBS vkdocwrt_internal vkfil)
target_include_directories(docwrt_files_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/..)

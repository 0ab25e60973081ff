vk_add_test(engine_adaption_match_tests
  SOURCES
    MatrixMatchTest.cpp
    CharClipTest.cpp
  LIBS vkocrengine)
vk_add_test(engine_blob_compare_tests
  SOURCES
    BlobCompareTest.cpp
  LIBS vkocrengine
  ENV "LANGDATA_DIR=${CMAKE_BINARY_DIR}/langdata")
target_include_directories(engine_blob_compare_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/langdata)
add_dependencies(engine_blob_compare_tests langdata)

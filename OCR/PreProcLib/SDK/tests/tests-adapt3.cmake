vk_add_test(engine_char_sample_tests
  SOURCES
    CharSamplesTest.cpp
  LIBS vkocrengine)
vk_add_test(engine_sample_clustering_tests
  SOURCES
    SampleClusteringTest.cpp
  LIBS vkocrengine)
vk_add_test(engine_page_adaption_tests
  SOURCES
    PageAdaptionTest.cpp
  LIBS vkocrengine)
vk_add_test(engine_char_sample_blob_tests
  SOURCES
    CharSampleBlobTest.cpp
  LIBS vkocrengine
  ENV "LANGDATA_DIR=${CMAKE_BINARY_DIR}/langdata")
target_include_directories(engine_char_sample_blob_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/langdata)
add_dependencies(engine_char_sample_blob_tests langdata)

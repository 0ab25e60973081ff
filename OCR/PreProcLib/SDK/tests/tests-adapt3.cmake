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

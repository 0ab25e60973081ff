vk_add_test(engine_words2_tests
  SOURCES
    BlobGapEstimateTest.cpp
    PropWordsTest.cpp
    WordSpacingTest.cpp
  LIBS vkocrengine)

vk_add_test(engine_words2_tests
  SOURCES
    PropWordsTest.cpp
    WordSpacingTest.cpp
  LIBS vkocrengine)

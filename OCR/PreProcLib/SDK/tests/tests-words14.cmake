vk_add_test(engine_words14_tests
  SOURCES
    BoxRunWordsTest.cpp
    CountTallyTest.cpp
    GapMapTest.cpp
    SpacingMeasuresTest.cpp
    WordBreakTest.cpp
  LIBS vkocrengine)

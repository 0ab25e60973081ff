vk_add_test(engine_words_tests
  SOURCES
    WordNormaliseTest.cpp
    EngineUtilitiesTest.cpp
  LIBS vkocrengine)

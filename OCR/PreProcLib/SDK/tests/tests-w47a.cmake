vk_add_test(engine_w47a_tests
  SOURCES
    PolyChopTest.cpp
    FixedPitchWordsTest.cpp
  LIBS vkocrengine)

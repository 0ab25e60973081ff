vk_add_test(engine_w47b_tests
  SOURCES
    JaZhWordsTest.cpp
    KoWordsTest.cpp
    SquareRowsTest.cpp
  LIBS vkocrengine)

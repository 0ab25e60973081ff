vk_add_test(engine_w47b_tests
  SOURCES
    SquareRowsTest.cpp
  LIBS vkocrengine)

vk_add_test(engine_fitters_tests
  SOURCES
    LineFittersTest.cpp
    SortedFloatsTest.cpp
    BoxFileTest.cpp
  LIBS vkocrengine)

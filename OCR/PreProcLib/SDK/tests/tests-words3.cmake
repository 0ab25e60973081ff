vk_add_test(engine_words3_tests
  SOURCES
    CellEdgeChopTest.cpp
  LIBS vkocrengine)

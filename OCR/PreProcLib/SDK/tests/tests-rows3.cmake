vk_add_test(engine_page_rows_tests
  SOURCES
    RuleErasureTest.cpp
  LIBS vkocrengine)

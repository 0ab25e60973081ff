vk_add_test(engine_underline_tests
  SOURCES
    UnderlineTestsTest.cpp
  LIBS vkocrengine)

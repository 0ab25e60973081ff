vk_add_test(engine_underline_tests
  SOURCES
    UnderlineTestsTest.cpp
    UnderlineSeparationTest.cpp
  LIBS vkocrengine)

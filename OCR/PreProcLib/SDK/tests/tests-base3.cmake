vk_add_test(engine_charset_tests
  SOURCES
    CharCodeSetTest.cpp
  LIBS vkocrengine)

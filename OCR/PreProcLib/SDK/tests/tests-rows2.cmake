vk_add_test(engine_underline_tests
  SOURCES
    UnderlineTestsTest.cpp
    UnderlineSeparationTest.cpp
    SmallRowBlobsTest.cpp
    GroupPruningTest.cpp
  LIBS vkocrengine)

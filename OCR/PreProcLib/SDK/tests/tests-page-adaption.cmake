vk_add_test(engine_adaption_match_tests
  SOURCES
    MatrixMatchTest.cpp
    CharClipTest.cpp
  LIBS vkocrengine)

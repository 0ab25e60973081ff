vk_add_test(engine_chop_tests
  SOURCES
    CutChecksTest.cpp
    PieceJoinTest.cpp
    WideMergeTest.cpp
  LIBS vkocrengine)

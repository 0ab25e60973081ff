vk_add_test(engine_layout4_tests
  SOURCES
    GrownLineUpkeepTest.cpp
    MarginChainTest.cpp
    LineMergingTest.cpp
    GrownLineSkewTest.cpp
    GrownLinePartsTest.cpp
    LineRefinementTest.cpp
    LineGrowingTest.cpp
  LIBS vkocrengine)

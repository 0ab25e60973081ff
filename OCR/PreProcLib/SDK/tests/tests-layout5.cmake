vk_add_test(engine_layout5_tests
  SOURCES
    LineChainsTest.cpp
    GrownBlocksTest.cpp
    GrownLinePassTest.cpp
  LIBS vkocrengine)

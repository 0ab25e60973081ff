vk_add_test(engine_layout5_tests
  SOURCES
    LineChainsTest.cpp
    GrownBlocksTest.cpp
    GrownLinePassTest.cpp
    SetAsideBlobsTest.cpp
    LineChainQueriesTest.cpp
    LayoutResultTest.cpp
    BlockOrientationTest.cpp
    FlipEstimateTest.cpp
    ThreadedLayoutPassTest.cpp
  LIBS vkocrengine)
vk_add_test(engine_segment_page_tests
  SOURCES
    SegmentPageTest.cpp
    AreaAnalysisTest.cpp
  LIBS vkocrengine ${OpenCV_LIBS})
target_include_directories(engine_segment_page_tests SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})

vk_add_test(engine_layout2_tests
  SOURCES
    RegionDissolveTest.cpp
    RegionTextBlockTest.cpp
    RegionMergingTest.cpp
    MarginNoiseTest.cpp
    StrokeConsolidationTest.cpp
    PictureRegionsTest.cpp
    GraphicSplitTest.cpp
    SmallTextAreasTest.cpp
    BoxRotationTest.cpp
  LIBS vkocrengine)

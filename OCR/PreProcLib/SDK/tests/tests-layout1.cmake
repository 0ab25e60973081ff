vk_add_test(engine_layout_tests
  SOURCES
    NodeLinksTest.cpp
    LayoutGeometryTest.cpp
    PictureBlobsTest.cpp
    StrokeFilterTest.cpp
    LayoutGraphTest.cpp
    RegionDirectionTest.cpp
  LIBS vkocrengine)

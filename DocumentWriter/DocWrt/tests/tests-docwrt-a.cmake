target_sources(docwrt_engine_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/OcrTextFitTest.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/FontMetricsTest.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/SvgPageTest.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/OcrPageExtrasTest.cpp)
target_link_libraries(docwrt_engine_tests PRIVATE vksvg vkdrw)

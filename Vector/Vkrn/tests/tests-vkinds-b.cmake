target_sources(vkvkrn_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/VecCurveKindsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/VecCurveDumpTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VecDashFillTest.cpp ${CMAKE_CURRENT_LIST_DIR}/VecCopyTest.cpp)

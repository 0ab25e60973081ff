list(APPEND VKRN_SOURCES VecTextLayout.cpp VecPolyDraw.cpp)

# Page adaption: comparing character images.
target_sources(vkocrengine PRIVATE ccmain/matrix_match.cpp)

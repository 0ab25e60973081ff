# Page adaption: character images cut from the page and compared.
target_sources(vkocrengine PRIVATE ccmain/matrix_match.cpp ccmain/char_clip.cpp ccmain/blob_compare.cpp)

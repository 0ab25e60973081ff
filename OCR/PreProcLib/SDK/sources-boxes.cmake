# Box training: box application and box words.
target_sources(vkocrengine PRIVATE ccmain/box_application.cpp ccmain/box_words.cpp)

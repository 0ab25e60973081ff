# Box training: box application, box words, box testing and the training
# samples of labelled words; small record callbacks; the API object's text
# renderings and output operations.
target_sources(vkocrengine PRIVATE ccmain/box_application.cpp ccmain/box_words.cpp ccmain/box_testing.cpp
  ccmain/box_training_samples.cpp ccmain/record_callbacks.cpp api/page_renderings.cpp api/baseapi_output.cpp)

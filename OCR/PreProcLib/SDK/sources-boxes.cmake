# Box training: box application, box words, box testing and the training
# samples of labelled words, ambiguity training; small record callbacks; the API object's text
# renderings and output operations.
target_sources(vkocrengine PRIVATE ccmain/box_application.cpp ccmain/box_words.cpp ccmain/box_testing.cpp
  ccmain/box_training_samples.cpp ccmain/record_callbacks.cpp ccmain/ambiguity_training.cpp api/page_renderings.cpp api/baseapi_output.cpp
  api/baseapi_extras.cpp)

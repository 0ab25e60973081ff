# Engine API object, thresholder, control lists and records.
target_sources(vkocrengine PRIVATE ccmain/control_lists.cpp ccmain/plain_choice_words.cpp
  ccmain/page_lists.cpp api/image_thresholder.cpp api/api_fields.cpp
  api/recognizer.cpp api/baseapi.cpp api/baseapi_layout.cpp ccmain/instance_language_setup.cpp)

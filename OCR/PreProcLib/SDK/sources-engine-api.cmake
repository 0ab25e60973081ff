# Engine API: secondary class tables, character tables, language set-up.
target_sources(vkocrengine PRIVATE Engine/class_tables.cpp ccmain/char_tables.cpp ccmain/language_setup.cpp
  ccmain/plain_choice.cpp Engine/engine_files.cpp)

target_sources(vkocrengine PRIVATE
  textord/ja_zh_words.cpp
  textord/ko_words.cpp
  textord/square_rows.cpp
  textord/word_making.cpp
)

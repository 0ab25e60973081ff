target_sources(vkocrengine PRIVATE
  textord/ja_zh_words.cpp
  textord/square_rows.cpp
)

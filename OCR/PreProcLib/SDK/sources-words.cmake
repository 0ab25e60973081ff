target_sources(vkocrengine PRIVATE
  ccstruct/werd_norm.cpp
  ccutil/engine_utilities.cpp
  textord/word_line_fits.cpp
  textord/word_xheight.cpp
  textord/row_tidying.cpp
  textord/page_orientation.cpp
  textord/column_split.cpp
  textord/vertical_columns.cpp
  textord/page_text_order.cpp
)

target_sources(vkocrengine PRIVATE
  textord/row_making.cpp
  textord/underline_restoration.cpp
  textord/rule_erasure.cpp
  textord/blob_box_export.cpp
  textord/page_rows.cpp
)

target_sources(vkocrengine PRIVATE
  textord/row_lists.cpp
  textord/page_gradient.cpp
  textord/row_statistics.cpp
  textord/repeated_runs.cpp
  textord/row_xheight.cpp
  textord/row_fits.cpp
  textord/old_baseline_fitter.cpp
  textord/blob_merging.cpp
  textord/row_assignment.cpp
  textord/row_culling.cpp
  textord/row_placement.cpp
  textord/row_bands.cpp
)

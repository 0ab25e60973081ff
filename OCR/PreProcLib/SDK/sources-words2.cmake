target_sources(vkocrengine PRIVATE
  textord/blob_gap_estimate.cpp
  textord/cell_regularity.cpp
  textord/chain_chop.cpp
  textord/fixed_pitch.cpp
  textord/pitch_cells.cpp
  textord/pitch_sync.cpp
  textord/prop_words.cpp
  textord/row_gap_pitch.cpp
  textord/row_pitch_settlement.cpp
  textord/word_lines.cpp
  textord/word_revision.cpp
  textord/word_spacing.cpp
)

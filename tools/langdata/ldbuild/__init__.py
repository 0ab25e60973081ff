"""Producer of the English recognition language data components."""

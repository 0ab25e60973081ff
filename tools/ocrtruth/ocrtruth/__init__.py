"""Test pages with known truth for the recognition engine, and their scorer."""

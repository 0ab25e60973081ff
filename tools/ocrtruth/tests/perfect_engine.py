"""A stand-in recogniser for the tests: answers a page with its own truth."""
import json
import os
import sys

image, out = sys.argv[1], sys.argv[2]
with open(os.path.splitext(image)[0] + ".json", encoding="utf-8") as f:
    t = json.load(f)
with open(out, "w", encoding="utf-8") as f:
    json.dump({"lines": [{"box": l["box"], "baseline": l["baseline"], "text": l["text"]} for l in t["lines"]],
               "blocks": [{"box": p["box"]} for p in t["paragraphs"]]}, f)

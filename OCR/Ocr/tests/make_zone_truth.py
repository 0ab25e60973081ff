#!/usr/bin/env python3
"""Character lists of drawn test pages, as a recogniser with a rough size
estimate would report them, for the zone post-processing checks.

usage: make_zone_truth.py TRUTH_PY OUT_DIR
Writes OUT_DIR/page-N.chars: a header "width height dpi", then one line per
glyph: code left top right bottom base positions estimate size_pt word
paragraph_end underlined.
"""
import json
import os
import subprocess
import sys

DESIGNS = [
    {"kind": "prose", "font": "liberation-sans", "size_pt": 10, "dpi": 300},
    {"kind": "prose", "font": "liberation-sans", "size_pt": 12, "dpi": 300},
    {"kind": "prose", "font": "liberation-serif", "size_pt": 12, "dpi": 300},
    {"kind": "prose", "font": "liberation-serif", "size_pt": 14, "dpi": 200},
    {"kind": "prose", "font": "dejavu-sans", "size_pt": 18, "dpi": 300},
    {"kind": "prose", "font": "liberation-sans", "size_pt": 24, "dpi": 150},
]


def main():
    truth, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for n, design in enumerate(DESIGNS):
        stem = os.path.join(out, "page-%d" % n)
        subprocess.run([sys.executable, truth, "page", "--design", json.dumps(design), "--seed", str(11 + n),
                        "--out", stem], check=True, stdout=subprocess.DEVNULL)
        page = json.load(open(stem + ".json"))
        dpi = page["dpi"]
        lines = page["lines"]
        paragraph_last = {}
        for line in lines:
            paragraph_last[line["paragraph"]] = line["id"]
        rows = []
        for word in page["words"]:
            line = lines[word["line"]]
            # A recogniser's estimate: a line's ink (capitals and descenders) is about
            # 0.93 em high in these fonts.
            height = line["box"][3] - line["box"][1]
            estimate = max(1, round(height / 0.93 * 72 / dpi))
            baseline = int(line["baseline"][0][1])
            last_word = word["id"] == line["words"][-1]
            for k, g in enumerate(word["glyphs"]):
                glyph = page["glyphs"][g]
                box = glyph["box"]
                positions = 0
                if k == len(word["glyphs"]) - 1:
                    positions |= 4
                    if last_word:
                        positions |= 1
                ends = int(last_word and k == len(word["glyphs"]) - 1 and paragraph_last[line["paragraph"]] == line["id"])
                rows.append("%d %d %d %d %d %d %d %d %d %d %d %d" % (
                    ord(glyph["char"]), box[0], box[1], box[2], box[3], baseline - box[1], positions, estimate,
                    line["size_pt"], word["id"], ends, int(word.get("underlined", False))))
        with open(stem + ".chars", "w") as f:
            f.write("%d %d %d\n" % (page["width"], page["height"], dpi))
            f.write("\n".join(rows) + "\n")
        for ext in (".json", ".png"):
            if os.path.exists(stem + ext):
                os.remove(stem + ext)


if __name__ == "__main__":
    main()

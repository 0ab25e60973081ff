#!/usr/bin/python3
"""Per-page CER of `vkdoc ocr` (the library's whole road) on the ocr bench
corpus that a build made, saved as JSON; with --against, the pages that read
better or worse than an earlier saving and the cells' pooled CER of both.
The environment goes to vkdoc as it is (VK_OCR_LEARNING_CHAINS, say).

    bench/ocr/vkdoc_corpus_cer.py build/release /tmp/before.json
    VK_OCR_LEARNING_CHAINS=4 bench/ocr/vkdoc_corpus_cer.py build/release \\
        /tmp/after.json --against /tmp/before.json
"""
import argparse
import glob
import json
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "ocrtruth"))
from ocrtruth import bench, score  # noqa: E402


def read_page(vkdoc, truth_path, folder):
    image = truth_path[:-5] + ".png"
    if not os.path.exists(image):
        return None
    name = os.path.basename(truth_path)[:-5]
    out = os.path.join(folder, name + ".txt")
    subprocess.run([vkdoc, "ocr", image, "-o", out], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=600)
    text = open(out, encoding="utf-8", errors="replace").read() if os.path.exists(out) else ""
    truth = json.load(open(truth_path))
    cell = bench.cell_name(bench.cell_of(truth, os.path.basename(os.path.dirname(truth_path))))
    return name, {"cer": score.cer(truth["text"], text), "chars": len(score.normalise(truth["text"])),
                  "cell": cell}


def pooled(pages, names):
    chars = sum(pages[n]["chars"] for n in names)
    return sum(pages[n]["cer"] * pages[n]["chars"] for n in names) / chars if chars else 0.0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("out")
    ap.add_argument("--against")
    ap.add_argument("--jobs", type=int, default=3)
    a = ap.parse_args()
    vkdoc = os.path.join(a.build, "bin", "vkdoc")
    truths = sorted(glob.glob(os.path.join(a.build, "bench-ocr", "*", "*.json")))
    with tempfile.TemporaryDirectory() as folder, ThreadPoolExecutor(a.jobs) as pool:
        pages = dict(r for r in pool.map(lambda t: read_page(vkdoc, t, folder), truths) if r)
    json.dump(pages, open(a.out, "w"), indent=1, sort_keys=True)
    mean = sum(p["cer"] for p in pages.values()) / max(1, len(pages))
    print("%d pages, mean CER %.3f%%" % (len(pages), 100 * mean))
    if not a.against:
        return 0
    base = json.load(open(a.against))
    common = sorted(set(base) & set(pages))
    worse = [n for n in common if pages[n]["cer"] > base[n]["cer"] + 1e-9]
    better = [n for n in common if pages[n]["cer"] < base[n]["cer"] - 1e-9]
    for n in common:
        if n in worse or n in better:
            print("%-18s %6.2f%% -> %6.2f%% %s" % (n, 100 * base[n]["cer"], 100 * pages[n]["cer"],
                                                  "worse" if n in worse else "better"))
    cells = sorted(set(p["cell"] for p in pages.values()))
    for c in cells:
        names = [n for n in common if pages[n]["cell"] == c]
        print("%-28s %3d pages %6.2f%% -> %6.2f%%" % (c, len(names), 100 * pooled(base, names),
                                                       100 * pooled(pages, names)))
    print("better %d, worse %d, same %d; mean %.3f%% -> %.3f%%" % (
        len(better), len(worse), len(common) - len(better) - len(worse),
        100 * sum(base[n]["cer"] for n in common) / max(1, len(common)),
        100 * sum(pages[n]["cer"] for n in common) / max(1, len(common))))
    return 0


if __name__ == "__main__":
    sys.exit(main())

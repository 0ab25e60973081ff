#!/usr/bin/python3
"""ocrtruth: test pages with known truth, the accuracy scorer and the floor runner.

  truth.py gen   --set NAME --count N --seed S --out DIR [--tiff]
  truth.py page  --design JSON --seed S --out BASE [--grey] [--degrade JSON] [--tiff]
  truth.py check DIR|PAGE.json ...     truth against the rendered ink
  truth.py score TRUTH.json RESULT     RESULT: plain text or a result JSON
  truth.py floor DIR [--engine ocrad|gocr] [--json]
  truth.py corpus OUTDIR [--seed S]    the bench corpus (the build runs this)
  truth.py bench OUTDIR [--pages N]    the bench group: floor and ours on that corpus
"""
import argparse
import glob
import json
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from ocrtruth import corpus, floor, inkcheck, score  # noqa: E402


def _pages(args_paths):
    out = []
    for p in args_paths:
        if os.path.isdir(p):
            out += sorted(glob.glob(os.path.join(p, "*.json")))
        else:
            out.append(p)
    return out


def _load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def cmd_gen(a):
    names = corpus.make_set(a.set, a.count, a.seed, a.out, ".tif" if a.tiff else ".png")
    print("%d pages of set %s in %s" % (len(names), a.set, a.out))
    return 0


def cmd_page(a):
    t = corpus.make_page(json.loads(a.design), a.seed, a.out, json.loads(a.degrade), not a.grey,
                         ".tif" if a.tiff else ".png")
    print("%s: %d lines, %d words, %d glyphs" % (t["image"], len(t["lines"]), len(t["words"]), len(t["glyphs"])))
    return 0


def cmd_check(a):
    bad = 0
    for path in _pages(a.paths):
        t = _load(path)
        if t["degradations"]:
            print("%s: degraded, skipped" % path)
            continue
        r = inkcheck.check(os.path.join(os.path.dirname(path), t["image"]), t)
        ok = r["size_ok"] and not r["stray_components"] and not r["loose_boxes"]
        bad += not ok
        print("%s: %s components=%d glyphs=%d faint=%d stray=%d loose=%d" % (
            os.path.basename(path), "ok" if ok else "FAIL", r["components"], r["glyphs"], r["faint"],
            r["stray_components"], len(r["loose_boxes"])))
    return 1 if bad else 0


def cmd_score(a):
    t = _load(a.truth)
    if a.result.endswith(".json"):
        res = _load(a.result)
    else:
        with open(a.result, encoding="utf-8") as f:
            res = f.read()
    print(json.dumps(score.score_page(t, res), indent=1))
    return 0


def floor_scores(paths, engine, command=None):
    """Scores of an engine over pages, or None when it is not installed."""
    pages = []
    t0 = time.monotonic()
    for path in paths:
        t = _load(path)
        image = os.path.join(os.path.dirname(path), t["image"])
        res = floor.run_command(command, image, t.get("dpi")) if command else floor.recognise(engine, image)
        if res is None:
            return None
        pages.append(score.score_page(t, res))
    agg = score.aggregate(pages)
    agg["seconds"] = time.monotonic() - t0
    agg["per_page"] = pages
    return agg


def cmd_floor(a):
    paths = _pages(a.paths)
    out = {}
    for e in a.engine or list(floor.ENGINES):
        out[e] = floor_scores(paths, e)
    if a.json:
        print(json.dumps(out, indent=1))
    else:
        for e, r in out.items():
            print("%-6s %s" % (e, _fmt(r)))
    return 0


def _fmt(r):
    if r is None:
        return "not available yet"

    def f(v, pct=True):
        return "   -  " if v is None else ("%5.1f%%" % (100 * v) if pct else "%6.2f" % v)
    return "CER %s  WER %s  lines %s  blocks %s  baseline %s px  %5.1f s" % (
        f(r["cer"]), f(r["wer"]), f(r["line_recall"]), f(r["block_recall"]),
        f(r["baseline_error"], False), r["seconds"])


BENCH_SETS = [("clean300", 6), ("heldout", 2), ("degraded", 5), ("mixed", 6)]


def _bench_sets(a):
    return [(name, min(n, a.pages) if a.pages else n) for name, n in BENCH_SETS]


def cmd_corpus(a):
    """The bench corpus, as the build makes it."""
    for name, n in _bench_sets(a):
        d = os.path.join(a.out, name)
        shutil.rmtree(d, ignore_errors=True)
        corpus.make_set(name, n, a.seed, d)
    print("bench corpus (seed %d) in %s" % (a.seed, a.out))
    return 0


def cmd_bench(a):
    print("ocr: our engine beside ocrad and gocr on generated pages with known truth")
    if a.ours:
        print("  ours: %s" % a.ours)
    for e in floor.ENGINES:
        print("  %s: %s" % (e, floor.command(e)))
    status = 0
    for name, n in _bench_sets(a):
        d = os.path.join(a.out, name)
        paths = _pages([d]) if os.path.isdir(d) else []
        if len(paths) != n or any(_load(p)["seed"] // 1000 != a.seed for p in paths):
            # Not made by the build (or with another seed): make it now.
            shutil.rmtree(d, ignore_errors=True)
            corpus.make_set(name, n, a.seed, d)
            paths = _pages([d])
        print("== %s (%d pages, seed %d)" % (name, len(paths), a.seed))
        try:
            ours = floor_scores(paths, "ours", a.ours) if a.ours else None
            print("  %-6s %s" % ("ours", _fmt(ours)))
        except RuntimeError as e:
            # Our engine said why it could not read the pages (e.g. a pass that
            # is not connected yet: -16); show it rather than stop the group.
            print("  %-6s failed: %s" % ("ours", str(e).strip().splitlines()[-1] if str(e).strip() else "no reason"))
        for e in floor.ENGINES:
            r = floor_scores(paths, e)
            if r is None:
                print("  %-6s missing (install %s)" % (e, e))
                status = 1
            else:
                print("  %-6s %s" % (e, _fmt(r)))
    return status


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="cmd", required=True)
    g = sub.add_parser("gen")
    g.add_argument("--set", required=True, choices=corpus.SETS)
    g.add_argument("--count", type=int, default=4)
    g.add_argument("--seed", type=int, default=1)
    g.add_argument("--out", required=True)
    g.add_argument("--tiff", action="store_true")
    g = sub.add_parser("page")
    g.add_argument("--design", default="{}")
    g.add_argument("--seed", type=int, default=1)
    g.add_argument("--out", required=True)
    g.add_argument("--grey", action="store_true")
    g.add_argument("--degrade", default="[]")
    g.add_argument("--tiff", action="store_true")
    g = sub.add_parser("check")
    g.add_argument("paths", nargs="+")
    g = sub.add_parser("score")
    g.add_argument("truth")
    g.add_argument("result")
    g = sub.add_parser("floor")
    g.add_argument("paths", nargs="+")
    g.add_argument("--engine", action="append", choices=list(floor.ENGINES))
    g.add_argument("--json", action="store_true")
    for cmd in ("bench", "corpus"):
        g = sub.add_parser(cmd)
        g.add_argument("out")
        g.add_argument("--seed", type=int, default=1)
        g.add_argument("--pages", type=int, default=0, help="at most this many pages a set")
        g.add_argument("--ours", default=os.environ.get("VK_OCR_COMMAND"),
                       help="our recogniser: a command with {image} and {out} (default $VK_OCR_COMMAND)")
    a = p.parse_args(argv)
    return {"gen": cmd_gen, "page": cmd_page, "check": cmd_check, "score": cmd_score,
            "floor": cmd_floor, "bench": cmd_bench, "corpus": cmd_corpus}[a.cmd](a)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""ocrtruth: test pages with known truth, the accuracy scorer and the floor runner.

  truth.py gen   --set NAME --count N --seed S --out DIR [--tiff]
  truth.py page  --design JSON --seed S --out BASE [--grey] [--degrade JSON] [--tiff]
  truth.py check DIR|PAGE.json ...     truth against the rendered ink
  truth.py score TRUTH.json RESULT [--errors]  RESULT: plain text or a result JSON; --errors lists
                                       the character errors by kind and in place
  truth.py floor DIR [--engine ocrad|gocr] [--json]
  truth.py corpus OUTDIR [--seed S]    the bench corpus (the build runs this)
  truth.py styles T.json R.json D.docx ...  sizes, styles, colours and paragraphs of recognised
                                       styled pages (R: our characters as JSON, D: the page saved
                                       as DOCX or '-'), beside the goals
  truth.py bench OUTDIR [--pages N]    the bench group: floor and ours on that corpus, cell by
                                       cell, with the goals (see ocrtruth/bench.py)
"""
import argparse
import glob
import json
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from ocrtruth import bench, corpus, floor, inkcheck, score, styles  # noqa: E402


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
    if a.errors:
        edits = score.char_errors(t["text"], score.result_text(res))
        print("errors by kind (truth -> result):")
        for (ref, hyp), n in score.error_pairs(edits):
            print("  %5d  %r -> %r" % (n, ref, hyp))
        print("errors in place:")
        for kind, ref, hyp, around in edits:
            print("  %-7s %r -> %r  in %r" % (kind, ref, hyp, around))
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


BENCH_SETS = [("clean300", 6), ("heldout", 2), ("heldout2", 56), ("degraded", 5), ("mixed", 6), ("lowres", 4)]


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


def _first_line(e):
    s = str(e).strip()
    return s.splitlines()[-1] if s else "no reason"


def cmd_bench(a):
    print("ocr: our engine beside ocrad and gocr on generated pages with known truth")
    if a.ours:
        print("  ours: %s" % a.ours)
    for e in floor.ENGINES:
        print("  %s: %s" % (e, floor.command(e)))
    status = 0
    pages = []  # one record a page of every set
    for name, n in _bench_sets(a):
        d = os.path.join(a.out, name)
        paths = _pages([d]) if os.path.isdir(d) else []
        if len(paths) != n or any(_load(p)["seed"] // 1000 != a.seed for p in paths):
            # Not made by the build (or with another seed): make it now.
            shutil.rmtree(d, ignore_errors=True)
            corpus.make_set(name, n, a.seed, d)
            paths = _pages([d])
        print("== %s (%d pages, seed %d)" % (name, len(paths), a.seed))
        ours_pages, failure, ours_seconds = [], None, 0.0
        for path in paths:
            t = _load(path)
            image = os.path.join(os.path.dirname(path), t["image"])
            rec = {"set": name, "path": path, "truth": t, "image": image, "cell": bench.cell_of(t, name)}
            if a.ours:
                try:
                    res, wall, rss, _ = bench.run_ours(a.ours, image, t.get("dpi"))
                    rec.update(ours=score.score_page(t, res), ours_seconds=wall, ours_kib=rss)
                    ours_pages.append(rec["ours"])
                    ours_seconds += wall
                except RuntimeError as e:
                    failure = failure or _first_line(e)
                    rec["ours_failed"] = _first_line(e)
            for e in floor.ENGINES:
                t0 = time.monotonic()
                r = floor.recognise(e, image)
                rec[e + "_seconds"] = time.monotonic() - t0
                rec[e] = score.score_page(t, r) if r is not None else None
            pages.append(rec)
        if failure:
            # Our engine said why it could not read a page: show it and count it.
            print("  %-6s failed on %d of %d pages: %s" % ("ours", sum("ours_failed" in r for r in pages if r["set"] == name),
                                                         len(paths), failure))
            status = 1
        if ours_pages:
            agg = score.aggregate(ours_pages)
            agg["seconds"] = ours_seconds
            print("  %-6s %s" % ("ours", _fmt(agg)))
        elif not a.ours:
            print("  %-6s %s" % ("ours", _fmt(None)))
        for e in floor.ENGINES:
            got = [r[e] for r in pages if r["set"] == name and r[e] is not None]
            if len(got) != len(paths):
                print("  %-6s missing (install %s)" % (e, e))
                status = 1
            else:
                agg = score.aggregate(got)
                agg["seconds"] = sum(r[e + "_seconds"] for r in pages if r["set"] == name)
                print("  %-6s %s" % (e, _fmt(agg)))
    if not a.ours:
        return status
    return _bench_goals(a, pages) or status


def _bench_goals(a, pages):
    misses = []
    print("== cells: CER of ours beside ocrad and gocr (goal: at most ocrad's; at most %.0f%% clean at 300 dpi; "
          "held-out faces at most 1%% clean at 300 dpi, 1.5%% at 200 dpi, 2%% degraded)"
          % (100 * bench.CLEAN300_CER_GOAL))
    cells = sorted({r["cell"] for r in pages})
    for cell in cells:
        rs = [r for r in pages if r["cell"] == cell]
        ours = [r["ours"] for r in rs if "ours" in r]
        c_ours = bench.pooled(ours) if len(ours) == len(rs) else None
        c_ocrad = bench.pooled([r["ocrad"] for r in rs if r.get("ocrad")])
        c_gocr = bench.pooled([r["gocr"] for r in rs if r.get("gocr")])
        why = []
        if c_ours is None:
            why.append("ours failed")
        else:
            if c_ocrad is not None and c_ours > c_ocrad:
                why.append("above ocrad")
            if cell[1] == 300 and cell[2] == "clean" and c_ours > bench.CLEAN300_CER_GOAL:
                why.append("above %.0f%%" % (100 * bench.CLEAN300_CER_GOAL))
            goal = bench.HELD_OUT_CER_GOALS.get(cell[1:]) if cell[0] == "held-out" else None
            if goal is not None and c_ours > goal:
                why.append("above %.1f%%" % (100 * goal))
        print("  %-28s ours %s  ocrad %s  gocr %s  %2d pages  %s" % (
            bench.cell_name(cell), bench.pct(c_ours), bench.pct(c_ocrad), bench.pct(c_gocr), len(rs),
            "MISS (%s)" % ", ".join(why) if why else "ok"))
        if why:
            misses.append(bench.cell_name(cell))
        if cell[0] == "held-out" and cell[1:] == (300, "clean") and c_ours is not None:
            # The goal holds for bilevel and grey pages each.
            for bilevel, kind in ((True, "1-bit"), (False, "grey")):
                part = [r for r in rs if bool(r["truth"].get("bilevel")) == bilevel]
                if not part:
                    continue
                p_ours = bench.pooled([r["ours"] for r in part])
                p_ocrad = bench.pooled([r["ocrad"] for r in part if r.get("ocrad")])
                p_gocr = bench.pooled([r["gocr"] for r in part if r.get("gocr")])
                miss = p_ours > bench.HELD_OUT_CER_GOALS[(300, "clean")] or (p_ocrad is not None and p_ours > p_ocrad)
                print("    %-26s ours %s  ocrad %s  gocr %s  %2d pages  %s" % (
                    kind, bench.pct(p_ours), bench.pct(p_ocrad), bench.pct(p_gocr), len(part),
                    "MISS" if miss else "ok"))
                if miss:
                    misses.append("%s %s" % (bench.cell_name(cell), kind))

    # Serial time of a clean 300-dpi full page, whole process against ocrad's.
    full = [r for r in pages if r["set"] == "clean300" and "ours" in r]
    if full:
        ours_t = sum(r["ours_seconds"] for r in full) / len(full)
        ocrad_t = sum(r["ocrad_seconds"] for r in full) / len(full)
        ratio = ours_t / ocrad_t if ocrad_t > 0 else float("inf")
        ok = ratio <= bench.TIME_RATIO_GOAL
        print("== time: clean 300-dpi %.1fx%.1f in page, serial, whole process: ours %.2f s, ocrad %.2f s "
              "(ocrad -q -l -F utf8 -x out.orf PAGE.png): %.2fx (goal at most %.0fx) %s" % (
                  full[0]["truth"]["width"] / 300.0, full[0]["truth"]["height"] / 300.0, ours_t, ocrad_t, ratio,
                  bench.TIME_RATIO_GOAL, "ok" if ok else "MISS"))
        if not ok:
            misses.append("serial time")
        kib = max(r["ours_kib"] for r in pages if "ours_kib" in r)
        _, _, ocrad_kib = bench.run_ocrad_measured(full[0]["image"])
        print("== peak memory (resident): ours %.1f MiB at most over the corpus; ocrad %.1f MiB on %s" % (
            kib / 1024.0, ocrad_kib / 1024.0, os.path.basename(full[0]["image"])))

    if a.ours_timed:
        misses += _bench_threaded(a, pages)
    if a.ours_adapt:
        misses += _bench_adaption(a, pages)
    if a.ours_nolearn:
        _bench_learning(a, pages)
    if misses:
        print("ocr: missed goals: %s" % "; ".join(misses))
        return 1
    print("ocr: all goals met")
    return 0


def _bench_threaded(a, pages):
    """Recognition call alone, serial against threaded, best of five, on a page with 200+ words and 30+ rows.

    The runs alternate (serial, threaded, serial, ...) so that a change in the machine's load while the bench
    runs weighs on both alike; the cores are those this process may run on (taskset), as the engine counts
    them."""
    big = [r for r in pages if r["set"] == "clean300" and len(r["truth"]["words"]) >= 200
           and len(r["truth"]["lines"]) >= 30]
    if not big:
        print("== threaded: no page with 200+ words and 30+ rows in the corpus")
        return ["threaded page"]
    r = big[0]
    best = {}
    texts = {}
    try:
        for _ in range(5):
            for threaded in (False, True):
                res, _, _, err = bench.run_ours(a.ours_timed, r["image"], r["truth"].get("dpi"), threaded)
                sec = bench.recognition_seconds(err)
                if sec is None:
                    raise RuntimeError("no recognition time on stderr")
                best[threaded] = min(best.get(threaded, sec), sec)
                texts[threaded] = res if isinstance(res, str) else str(res)
    except RuntimeError as e:
        print("== threaded: failed: %s" % _first_line(e))
        return ["threaded"]
    ratio = best[True] / best[False] if best[False] > 0 else float("inf")
    same = texts[True] == texts[False]
    ok = ratio <= bench.THREADED_RATIO_GOAL and same
    print("== threaded: %s (%d words, %d rows), recognition call only, best of 5 on %d cores (load average %.1f): "
          "serial %.2f s, threaded %.2f s: %.2fx (goal at most %.1fx), text %s %s" % (
              os.path.basename(r["image"]), len(r["truth"]["words"]), len(r["truth"]["lines"]),
              len(os.sched_getaffinity(0)), os.getloadavg()[0], best[False], best[True], ratio,
              bench.THREADED_RATIO_GOAL, "same as serial" if same else "DIFFERS from serial", "ok" if ok else "MISS"))
    return [] if ok else ["threaded"]


def _read_again(ours, rs):
    """The pages read again with our reader run as the command template says, each scored
    (RuntimeError when one read fails)."""
    return [score.score_page(r["truth"], bench.run_ours(ours, r["image"], r["truth"].get("dpi"))[0]) for r in rs]


def _bench_adaption(a, pages):
    """CER of the degraded pages with the page adaption on against off (the defaults)."""
    rs = [r for r in pages if r["cell"][2] == "degraded" and "ours" in r]
    try:
        on = _read_again(a.ours_adapt, rs)
    except RuntimeError as e:
        print("== adaption: failed: %s" % _first_line(e))
        return ["adaption"]
    off_cer, on_cer = bench.pooled([r["ours"] for r in rs]), bench.pooled(on)
    if off_cer is None:
        print("== adaption: no degraded page read")
        return ["adaption"]
    ok = on_cer < off_cer or off_cer == 0
    print("== adaption on the %d degraded pages: CER off %s, on %s (%s) %s" % (
        len(rs), bench.pct(off_cer), bench.pct(on_cer), a.ours_adapt, "ok" if ok else "MISS"))
    for r, p in zip(rs, on):
        print("    %-16s off %s  on %s" % (os.path.basename(r["path"])[:-5], bench.pct(r["ours"]["cer"]),
                                         bench.pct(p["cer"])))
    return [] if ok else ["adaption"]


def _bench_learning(a, pages):
    """The classifier's adaption to the page (its learning) off against on (the default), as figures.

    No goal: the issue's adaption goal is the page adaption's (above). Clean 300-dpi and degraded
    pages apart, since the learning helps the one and can hurt the other.
    """
    read = [r for r in pages if "ours" in r]
    groups = [("trained clean 300-dpi", [r for r in read if r["cell"] == ("trained", 300, "clean")]),
              ("degraded", [r for r in read if r["cell"][2] == "degraded"])]
    for name, rs in groups:
        if not rs:
            continue
        try:
            off = _read_again(a.ours_nolearn, rs)
        except RuntimeError as e:
            print("== classifier learning: failed: %s" % _first_line(e))
            return
        print("== classifier learning on the %d %s pages (figure): CER off %s, on %s (%s)" % (
            len(rs), name, bench.pct(bench.pooled(off)), bench.pct(bench.pooled([r["ours"] for r in rs])),
            a.ours_nolearn))
        for r, p in zip(rs, off):
            print("    %-16s off %s  on %s" % (os.path.basename(r["path"])[:-5], bench.pct(p["cer"]),
                                             bench.pct(r["ours"]["cer"])))


# Goals of the styled pages: size within 1 pt, bold / italic / underline
# right, paragraph ends found.
STYLE_GOALS = {"size_within_1pt": 0.95, "bold": 0.90, "italic": 0.90, "underlined": 0.90, "paragraph_recall": 0.95}


def cmd_styles(a):
    if len(a.files) % 3:
        print("styles: give TRUTH.json RESULT.json DOCX (or -) for every page", file=sys.stderr)
        return 2
    pages, docs = [], []
    for i in range(0, len(a.files), 3):
        t, r = _load(a.files[i]), _load(a.files[i + 1])
        pages.append(styles.score_styles(t, r))
        if a.files[i + 2] != "-":
            docs.append(styles.paragraphs_in_order(styles.truth_paragraph_texts(t),
                                                   styles.docx_paragraphs(a.files[i + 2])))
    total = styles.aggregate(pages)
    total["docx"] = docs
    rates = total["rates"]
    misses = [k for k, goal in STYLE_GOALS.items() if rates[k] is None or rates[k] < goal]
    docx_ok = all(d["found"] == d["paragraphs"] and d["in_order"] for d in docs)
    if docs and not docx_ok:
        misses.append("docx paragraphs")
    total["misses"] = misses
    if a.json:
        print(json.dumps(total, indent=1))
        return 1 if misses else 0

    def pct(v):
        return "  -  " if v is None else "%5.1f%%" % (100 * v)
    print("styles: %d pages, %d truth words, %d matched (%s)" % (len(pages), total["words"], total["matched"],
                                                                pct(rates["matched"])))
    for k, goal in STYLE_GOALS.items():
        print("  %-18s %s (goal %s) %s" % (k, pct(rates[k]), pct(goal), "ok" if k not in misses else "MISS"))
    for k in ("size_within_half_pt", "size_steady"):
        print("  %-18s %s" % (k, pct(rates[k])))
    for k in ("bold", "italic", "underlined"):
        d = total[k]
        print("  %-18s truth %d, found %d, said %d" % (k + " words", d["truth"], d["found"], d["said"]))
    print("  %-18s %s, coloured words found %s" % ("colour", pct(rates["color"]), pct(rates["colored_recall"])))
    print("  %-18s precision %s" % ("paragraph ends", pct(rates["paragraph_precision"])))
    for d in docs:
        print("  docx: %d of %d paragraphs found among %d, %s; with blanks taken out %d found, %s" % (
            d["found"], d["paragraphs"], d["document_paragraphs"], "in order" if d["in_order"] else "NOT in order",
            d["found_without_blanks"], "in order" if d["in_order_without_blanks"] else "NOT in order"))
    return 1 if misses else 0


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
    g.add_argument("--errors", action="store_true", help="list the character errors, counted and in place")
    g = sub.add_parser("floor")
    g.add_argument("paths", nargs="+")
    g.add_argument("--engine", action="append", choices=list(floor.ENGINES))
    g.add_argument("--json", action="store_true")
    g = sub.add_parser("styles")
    g.add_argument("files", nargs="+")
    g.add_argument("--json", action="store_true")
    for cmd in ("bench", "corpus"):
        g = sub.add_parser(cmd)
        g.add_argument("out")
        g.add_argument("--seed", type=int, default=1)
        g.add_argument("--pages", type=int, default=0, help="at most this many pages a set")
        g.add_argument("--ours", default=os.environ.get("VK_OCR_COMMAND"),
                       help="our recogniser: a command with {image} and {out} (default $VK_OCR_COMMAND)")
        g.add_argument("--ours-timed", default=os.environ.get("VK_OCR_TIMED_COMMAND"),
                       help="ours printing 'recognition S s' on stderr, {threaded} for its threaded switch "
                            "(default $VK_OCR_TIMED_COMMAND)")
        g.add_argument("--ours-adapt", default=os.environ.get("VK_OCR_ADAPT_COMMAND"),
                       help="ours with the page adaption on (default $VK_OCR_ADAPT_COMMAND)")
        g.add_argument("--ours-nolearn", default=os.environ.get("VK_OCR_NOLEARN_COMMAND"),
                       help="ours with the classifier's learning off, for figures only "
                            "(default $VK_OCR_NOLEARN_COMMAND)")
    a = p.parse_args(argv)
    return {"gen": cmd_gen, "page": cmd_page, "check": cmd_check, "score": cmd_score,
            "floor": cmd_floor, "bench": cmd_bench, "corpus": cmd_corpus, "styles": cmd_styles}[a.cmd](a)


if __name__ == "__main__":
    sys.exit(main())

"""The ocr bench group: our engine beside ocrad and gocr, cell by cell.

A cell is a font class (trained or held-out), a resolution and a condition
(clean or degraded); every page of the corpus falls in one. Goals (a miss
makes the group fail): CER at most 1% on clean 300-dpi cells, at most
ocrad's in every cell; on held-out faces at most 1% clean at 300 dpi (bilevel
and grey pages each), 1.5% clean at 200 dpi and 2% degraded; serial time of a clean 300-dpi A4 page at most 4x
ocrad's; threaded recognition of a page with 200+ words and 30+ rows at most
0.5x the serial time; the page adaption lowers the CER of the degraded pages.
Peak memory is reported.
"""
import json
import os
import re
import shlex
import subprocess
import tempfile
import time

from . import floor, score, sources

CLEAN300_CER_GOAL = 0.01
# Faces never trained, one-column pages: clean at 300 dpi (bilevel and grey
# alike) and 200 dpi, and degraded at any resolution.
HELD_OUT_CER_GOALS = {(300, "clean"): 0.01, (200, "clean"): 0.015, (300, "degraded"): 0.02,
                      (200, "degraded"): 0.02, (150, "degraded"): 0.02}
TIME_RATIO_GOAL = 4.0
THREADED_RATIO_GOAL = 0.5


def _hwm_kib(pid):
    """The process's own peak resident size so far (VmHWM), 0 when gone."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def measured(argv, timeout=900):
    """(returncode, stdout, stderr, wall seconds, peak resident KiB) of a command.

    The peak is the child's VmHWM read while it runs: wait4's ru_maxrss would
    carry this Python process's size over the fork and exec."""
    t0 = time.monotonic()
    peak = 0
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        p = subprocess.Popen(argv, stdout=out, stderr=err)
        deadline = t0 + timeout
        while True:
            peak = max(peak, _hwm_kib(p.pid))
            pid, status = os.waitpid(p.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                p.kill()
                pid, status = os.waitpid(p.pid, 0)
                break
            time.sleep(0.004)
        p.returncode = os.waitstatus_to_exitcode(status)
        wall = time.monotonic() - t0
        out.seek(0)
        err.seek(0)
        return p.returncode, out.read(), err.read().decode("utf-8", "replace"), wall, peak


def _argv(template, image, out, dpi, threaded=False):
    argv = []
    for a in shlex.split(template):
        a = a.replace("{image}", image).replace("{out}", out).replace("{dpi}", str(dpi or 300))
        a = a.replace("{threaded}", "--threaded" if threaded else "")
        if a:
            argv.append(a)
    return argv


def run_ours(template, image, dpi, threaded=False):
    """Our result (text or JSON dict), wall seconds, peak KiB, stderr; RuntimeError on failure."""
    with tempfile.TemporaryDirectory(prefix="ocrours") as work:
        out = os.path.join(work, "result")
        argv = _argv(template, image, out, dpi, threaded)
        code, _, err, wall, rss = measured(argv)
        if code != 0 or not os.path.exists(out):
            raise RuntimeError("%s failed (%d): %s" % (argv[0], code, err[-400:]))
        with open(out, encoding="utf-8", errors="replace") as f:
            data = f.read()
        if data.lstrip().startswith("{"):
            data = json.loads(data)
        return data, wall, rss, err


def run_ocrad_measured(image):
    with tempfile.TemporaryDirectory(prefix="ocrfloor") as work:
        orf = os.path.join(work, "out.orf")
        code, out, _, wall, rss = measured(["ocrad", "-q", "-l", "-F", "utf8", "-x", orf, image])
        return out.decode("utf-8", "replace"), wall, rss


_RECOGNITION = re.compile(r"recognition ([0-9.]+) s")


def recognition_seconds(stderr):
    m = _RECOGNITION.search(stderr or "")
    return float(m.group(1)) if m else None


def cell_of(truth, set_name):
    held = set(sources.available_fonts(held_out=True))
    font = truth.get("design", {}).get("font") if isinstance(truth.get("design"), dict) else None
    font = font or truth.get("font")
    fonts = "held-out" if font in held or set_name == "heldout" else "trained"
    d = truth.get("design") if isinstance(truth.get("design"), dict) else {}
    degraded = bool(truth.get("degradations")) or bool(d.get("skew_deg")) or bool(d.get("specks")) or \
        bool(d.get("tracking_em")) or bool(d.get("underline"))
    return (fonts, int(round(truth.get("dpi", 300))), "degraded" if degraded else "clean")


def cell_name(cell):
    return "%s %d dpi %s" % cell


def pooled(pages):
    return score.aggregate(pages)["cer"] if pages else None


def pct(v):
    return "   -  " if v is None else "%5.2f%%" % (100 * v)

"""Accuracy of a recognised page against its truth.

CER: Levenshtein distance between the whitespace-normalised texts over the
reference length. WER: the same over whitespace-separated words. Line and
block recall: a truth box is recalled when a result box of the same kind
overlaps it by IoU >= 0.5, matched one to one, and the matches keep reading
order (the longest chain increasing in both orders counts). Baseline error:
mean vertical distance, in pixels, between the result baseline and the truth
baseline at both ends of each matched truth line.
"""
import bisect

import numpy as np


def normalise(text):
    return " ".join(text.split())


def levenshtein(a, b):
    """Edit distance of two sequences; rows vectorised with numpy."""
    if len(a) < len(b):
        a, b = b, a
    if not b:
        return len(a)
    vocab = {}
    av = np.array([vocab.setdefault(x, len(vocab)) for x in a], dtype=np.int64)
    bv = np.array([vocab.setdefault(x, len(vocab)) for x in b], dtype=np.int64)
    m = len(bv)
    idx = np.arange(m + 1, dtype=np.int64)
    row = idx.copy()
    for i in range(1, len(av) + 1):
        sub = row[:-1] + (bv != av[i - 1])
        tmp = np.empty(m + 1, dtype=np.int64)
        tmp[0] = i
        tmp[1:] = np.minimum(sub, row[1:] + 1)
        # insertions run along the row: row[j] = min_k<=j (tmp[k] + j - k)
        row = np.minimum.accumulate(tmp - idx) + idx
    return int(row[-1])


def cer(ref, hyp):
    r, h = normalise(ref), normalise(hyp)
    if not r:
        return 0.0 if not h else 1.0
    return levenshtein(r, h) / len(r)


def wer(ref, hyp):
    r, h = ref.split(), hyp.split()
    if not r:
        return 0.0 if not h else 1.0
    return levenshtein(r, h) / len(r)


def iou(a, b):
    ix = max(0, min(a[2], b[2]) - max(a[0], b[0]))
    iy = max(0, min(a[3], b[3]) - max(a[1], b[1]))
    inter = ix * iy
    if inter == 0:
        return 0.0
    area = (a[2] - a[0]) * (a[3] - a[1]) + (b[2] - b[0]) * (b[3] - b[1]) - inter
    return inter / area


def match(truth_boxes, result_boxes, threshold=0.5):
    """One-to-one matches (truth index, result index) with IoU >= threshold, best first."""
    cands = []
    for i, t in enumerate(truth_boxes):
        for j, r in enumerate(result_boxes):
            v = iou(t, r)
            if v >= threshold:
                cands.append((-v, i, j))
    cands.sort()
    used_t, used_r, pairs = set(), set(), []
    for _, i, j in cands:
        if i not in used_t and j not in used_r:
            used_t.add(i)
            used_r.add(j)
            pairs.append((i, j))
    return sorted(pairs)


def ordered(pairs):
    """Pairs of the longest chain increasing in both truth and result order."""
    tails, tail_idx, prev = [], [], [None] * len(pairs)
    for k, (_, j) in enumerate(pairs):
        p = bisect.bisect_left(tails, j)
        if p == len(tails):
            tails.append(j)
            tail_idx.append(k)
        else:
            tails[p] = j
            tail_idx[p] = k
        prev[k] = tail_idx[p - 1] if p else None
    out, k = [], tail_idx[-1] if tail_idx else None
    while k is not None:
        out.append(pairs[k])
        k = prev[k]
    return out[::-1]


def recall(truth_boxes, result_boxes):
    if not truth_boxes:
        return 1.0, []
    chain = ordered(match(truth_boxes, result_boxes))
    return len(chain) / len(truth_boxes), chain


def _y_at(baseline, x):
    (x0, y0), (x1, y1) = baseline
    if x1 == x0:
        return (y0 + y1) / 2.0
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0)


def baseline_error(truth_lines, result_lines, chain):
    d = []
    for i, j in chain:
        tb, rb = truth_lines[i].get("baseline"), result_lines[j].get("baseline")
        if not tb or not rb or truth_lines[i].get("vertical"):
            continue
        for x, y in tb:
            d.append(abs(_y_at(rb, x) - y))
    return float(np.mean(d)) if d else None


def result_text(result):
    if isinstance(result, str):
        return result
    if "text" in result:
        return result["text"]
    return "\n".join(l.get("text", "") for l in result.get("lines", []))


def gutter_joins(truth, text):
    """Result lines holding words of two columns: a word whose text the truth
    has in one column only names that column; a line naming two is joined
    across a gutter. Returns the number of such lines."""
    column_of_line = {l["id"]: l["column"] for l in truth["lines"]}
    columns = {}
    for w in truth["words"]:
        columns.setdefault(w["text"], set()).add(column_of_line.get(w["line"], 0))
    joins = 0
    for line in text.splitlines():
        named = {next(iter(columns[t])) for t in line.split() if len(columns.get(t, ())) == 1}
        joins += len(named) > 1
    return joins


def score_page(truth, result):
    """Scores of one page; result is plain text or a dict with lines and blocks."""
    ref = truth["text"]
    hyp = result_text(result)
    r, h = normalise(ref), normalise(hyp)
    out = {"chars": len(r), "words": len(ref.split()),
           "char_errors": levenshtein(r, h) if r else len(h),
           "word_errors": levenshtein(ref.split(), hyp.split()) if ref.split() else len(hyp.split())}
    out["cer"] = cer(ref, hyp)
    out["wer"] = wer(ref, hyp)
    if len(truth.get("columns", [])) > 1:
        out["gutter_joins"] = gutter_joins(truth, hyp)
    if isinstance(result, dict) and result.get("lines") is not None:
        tl = truth["lines"]
        rl = [l for l in result["lines"] if l.get("box")]
        out["line_recall"], chain = recall([l["box"] for l in tl], [l["box"] for l in rl])
        out["baseline_error"] = baseline_error(tl, rl, chain)
    if isinstance(result, dict) and result.get("blocks") is not None:
        out["block_recall"], _ = recall([p["box"] for p in truth["paragraphs"]],
                                        [b["box"] for b in result["blocks"] if b.get("box")])
    return out


def char_errors(ref, hyp, context=12):
    """The character errors of a page, for reading them by cause.

    The normalised texts are aligned (difflib, no junk heuristic) and every
    differing stretch is one edit: (kind, reference part, result part, the
    reference around it). A replacement of equal length is split into one
    edit per differing character, so that confusions such as ';' -> ',' can
    be counted. The alignment is not always a least-cost one, so its count
    can differ slightly from the Levenshtein distance; use it to group the
    errors, not as the score.
    """
    import difflib
    r, h = normalise(ref), normalise(hyp)
    edits = []
    for op, i1, i2, j1, j2 in difflib.SequenceMatcher(None, r, h, autojunk=False).get_opcodes():
        if op == "equal":
            continue
        if op == "replace" and i2 - i1 == j2 - j1:
            for k in range(i2 - i1):
                if r[i1 + k] != h[j1 + k]:
                    at = i1 + k
                    edits.append(("replace", r[at], h[j1 + k], r[max(0, at - context):at + 1 + context]))
            continue
        edits.append((op, r[i1:i2], h[j1:j2], r[max(0, i1 - context):i2 + context]))
    return edits


def error_pairs(edits):
    """Edits counted by (reference part, result part), most frequent first."""
    counts = {}
    for _, a, b, _ in edits:
        counts[(a, b)] = counts.get((a, b), 0) + 1
    return sorted(counts.items(), key=lambda kv: (-kv[1], kv[0]))


def aggregate(pages):
    """Corpus figures: CER and WER pooled over all characters and words."""
    chars = sum(p["chars"] for p in pages)
    words = sum(p["words"] for p in pages)
    out = {"pages": len(pages),
           "cer": sum(p["char_errors"] for p in pages) / chars if chars else 0.0,
           "wer": sum(p["word_errors"] for p in pages) / words if words else 0.0}
    for key in ("line_recall", "block_recall", "baseline_error"):
        vals = [p[key] for p in pages if p.get(key) is not None]
        out[key] = float(np.mean(vals)) if vals else None
    return out

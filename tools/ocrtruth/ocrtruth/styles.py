"""Scores of a recognised page against the styles of its truth.

The result is our recogniser's characters as JSON:
  {"zones": [{"characters": [{"code": 97, "box": [l, t, r, b], "positions": 4,
                               "size": 12.0, "styles": 1, "color": "rrggbb"}, ...]}, ...]}
positions: 1 end of line, 2 end of paragraph, 4 end of word, 8 end of zone;
styles: 1 bold, 2 italic, 4 underline.

Truth words are matched to recognised words by their boxes (intersection over
union at least 0.5, the best one taken); the style figures are over the
matched words. A paragraph's end is found when the recognised word matched to
its last word ends a paragraph or a zone.
"""
import difflib
import re
import statistics

END_LINE, END_PARAGRAPH, END_WORD, END_ZONE = 1, 2, 4, 8
BOLD, ITALIC, UNDERLINE = 1, 2, 4
MATCH_IOU = 0.5
COLOUR_TOLERANCE = 64  # largest channel difference of a right colour


def recognised_words(result):
    """Words of the result: text, box, size, style bits by majority, colour, paragraph end."""
    words = []
    for zone in result.get("zones", []):
        current = []
        chars = zone.get("characters", [])
        for i, ch in enumerate(chars):
            if ch["code"] not in (32, 0):
                current.append(ch)
            last = i == len(chars) - 1
            if current and (ch["positions"] & (END_LINE | END_PARAGRAPH | END_WORD | END_ZONE) or last):
                words.append(_word(current, ch["positions"] & (END_PARAGRAPH | END_ZONE) != 0 or last))
                current = []
    return words


def _word(chars, paragraph_end):
    n = len(chars)

    def bit(b):
        return 2 * sum(1 for c in chars if c["styles"] & b) > n
    sizes = [round(float(c["size"]), 1) for c in chars]
    colours = [c.get("color", "000000") for c in chars]
    return {"text": "".join(chr(c["code"]) for c in chars),
            "box": [min(c["box"][0] for c in chars), min(c["box"][1] for c in chars),
                    max(c["box"][2] for c in chars), max(c["box"][3] for c in chars)],
            "size": statistics.median(sizes), "bold": bit(BOLD), "italic": bit(ITALIC),
            "underlined": bit(UNDERLINE), "color": max(set(colours), key=colours.count),
            "paragraph_end": paragraph_end}


def _iou(a, b):
    w = min(a[2], b[2]) - max(a[0], b[0])
    h = min(a[3], b[3]) - max(a[1], b[1])
    if w <= 0 or h <= 0:
        return 0.0
    inter = w * h
    union = (a[2] - a[0]) * (a[3] - a[1]) + (b[2] - b[0]) * (b[3] - b[1]) - inter
    return inter / union if union > 0 else 0.0


def match_words(truth, words):
    """{truth word id: recognised word} for truth words with a recognised word over them."""
    out = {}
    for tw in truth["words"]:
        best, score = None, MATCH_IOU
        for w in words:
            s = _iou(tw["box"], w["box"])
            if s >= score:
                best, score = w, s
        if best is not None:
            out[tw["id"]] = best
    return out


def _colour_near(a, b):
    return all(abs(int(a[i:i + 2], 16) - int(b[i:i + 2], 16)) <= COLOUR_TOLERANCE for i in (0, 2, 4))


def _rate(right, total):
    return right / total if total else None


def score_styles(truth, result):
    """Figures of sizes, styles, colours and paragraph ends of a page."""
    words = recognised_words(result)
    matched = match_words(truth, words)
    styled = [tw for tw in truth["words"] if "size_pt" in tw]
    if len(styled) != len(truth["words"]):
        raise ValueError("the truth carries no styles (make the page with kind 'styled')")
    pairs = [(tw, matched[tw["id"]]) for tw in styled if tw["id"] in matched]
    out = {"words": len(styled), "matched": len(pairs), "recognised_words": len(words)}
    out["size_within_1pt"] = sum(1 for tw, w in pairs if abs(w["size"] - tw["size_pt"]) <= 1.0)
    out["size_within_half_pt"] = sum(1 for tw, w in pairs if abs(w["size"] - tw["size_pt"]) <= 0.5)
    # Steady sizes: a word set in its paragraph's size reads as the size most
    # of those words read as (no jumps between neighbouring half points).
    paragraph_of = {l: p["id"] for p in truth.get("paragraphs", []) for l in p["lines"]}
    groups = {}
    for tw, w in pairs:
        groups.setdefault((paragraph_of.get(tw["line"]), tw["size_pt"]), []).append(round(w["size"] * 2) / 2)
    out["size_steady"] = sum(max(sizes.count(v) for v in set(sizes)) for sizes in groups.values())
    for key in ("bold", "italic", "underlined"):
        right = sum(1 for tw, w in pairs if bool(w[key]) == bool(tw[key]))
        truth_on = sum(1 for tw, _ in pairs if tw[key])
        found_on = sum(1 for tw, w in pairs if tw[key] and w[key])
        said_on = sum(1 for _, w in pairs if w[key])
        out[key] = {"right": right, "truth": truth_on, "found": found_on, "said": said_on}
    out["color_right"] = sum(1 for tw, w in pairs if _colour_near(w["color"], tw["color"]))
    out["colored_words"] = sum(1 for tw, _ in pairs if tw["color"] != "000000")
    out["colored_right"] = sum(1 for tw, w in pairs if tw["color"] != "000000" and _colour_near(w["color"], tw["color"]))
    # Paragraph ends: the last word of every truth paragraph.
    ends = []
    for p in truth["paragraphs"]:
        last_line = truth["lines"][p["lines"][-1]]
        ends.append(last_line["words"][-1])
    end_set = set(ends)
    out["paragraphs"] = len(ends)
    out["paragraph_ends_found"] = sum(1 for wid in ends if wid in matched and matched[wid]["paragraph_end"])
    out["paragraph_ends_said"] = sum(1 for tw, w in pairs if w["paragraph_end"])
    out["paragraph_ends_said_right"] = sum(1 for tw, w in pairs if w["paragraph_end"] and tw["id"] in end_set)
    out["sizes_off"] = sorted({(tw["size_pt"], w["size"]) for tw, w in pairs if abs(w["size"] - tw["size_pt"]) > 1.0})
    return out


def _norm(text):
    return re.sub(r"\s+", " ", text).strip()


def truth_paragraph_texts(truth):
    texts = []
    for p in truth["paragraphs"]:
        texts.append(_norm(" ".join(truth["lines"][lid]["text"] for lid in p["lines"])))
    return texts


def docx_paragraphs(path):
    """Texts of the document's paragraphs as python-docx gives them, empty ones left out."""
    import docx  # python3-docx
    doc = docx.Document(path)
    return [_norm(p.text) for p in doc.paragraphs if _norm(p.text)]


def paragraphs_in_order(truth_texts, doc_texts, least=0.8, blanks=True):
    """Each truth paragraph's best document paragraph (similarity at least `least`), and whether
    they come in the truth's order, one document paragraph for each."""
    picks = []
    for t in truth_texts:
        best, score = None, least
        for i, d in enumerate(doc_texts):
            # The length ratio first: a cheap bound of the similarity.
            if min(len(t), len(d)) * 2.0 / max(1, len(t) + len(d)) < score:
                continue
            s = difflib.SequenceMatcher(None, t, d, autojunk=False).ratio()
            if s >= score:
                best, score = i, s
        picks.append(best)
    found = [p for p in picks if p is not None]
    in_order = all(b > a for a, b in zip(found, found[1:]))
    out = {"paragraphs": len(truth_texts), "document_paragraphs": len(doc_texts), "found": len(found),
           "in_order": in_order, "picks": picks}
    if blanks:
        # The same with every blank taken out: tells blanks inside words from lost text.
        bare = paragraphs_in_order([t.replace(" ", "") for t in truth_texts],
                                   [d.replace(" ", "") for d in doc_texts], least, False)
        out["found_without_blanks"] = bare["found"]
        out["in_order_without_blanks"] = bare["in_order"]
    return out


def aggregate(pages):
    """Pooled figures of several pages' score_styles."""
    total = {}
    for p in pages:
        for k, v in p.items():
            if isinstance(v, dict):
                d = total.setdefault(k, {})
                for kk, vv in v.items():
                    d[kk] = d.get(kk, 0) + vv
            elif isinstance(v, bool) or not isinstance(v, (int, float)):
                continue
            else:
                total[k] = total.get(k, 0) + v
    m = total.get("matched", 0)
    total["rates"] = {
        "matched": _rate(m, total.get("words", 0)),
        "size_within_1pt": _rate(total.get("size_within_1pt", 0), m),
        "size_within_half_pt": _rate(total.get("size_within_half_pt", 0), m),
        "size_steady": _rate(total.get("size_steady", 0), m),
        "bold": _rate(total.get("bold", {}).get("right", 0), m),
        "italic": _rate(total.get("italic", {}).get("right", 0), m),
        "underlined": _rate(total.get("underlined", {}).get("right", 0), m),
        "bold_recall": _rate(total.get("bold", {}).get("found", 0), total.get("bold", {}).get("truth", 0)),
        "italic_recall": _rate(total.get("italic", {}).get("found", 0), total.get("italic", {}).get("truth", 0)),
        "underlined_recall": _rate(total.get("underlined", {}).get("found", 0),
                                   total.get("underlined", {}).get("truth", 0)),
        "color": _rate(total.get("color_right", 0), m),
        "colored_recall": _rate(total.get("colored_right", 0), total.get("colored_words", 0)),
        "paragraph_recall": _rate(total.get("paragraph_ends_found", 0), total.get("paragraphs", 0)),
        "paragraph_precision": _rate(total.get("paragraph_ends_said_right", 0), total.get("paragraph_ends_said", 0)),
    }
    return total

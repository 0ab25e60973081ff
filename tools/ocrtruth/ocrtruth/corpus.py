"""Named page sets generated from fixed seeds, and the writing of one page."""
import json
import os

import numpy as np

from . import degrade, layout, sources


def make_page(design, seed, out_base, degradations=(), bilevel=True, ext=".png"):
    """Renders, degrades and writes <out_base><ext> and <out_base>.json; returns the truth."""
    page, truth = layout.compose(design, seed)
    grey = page.image()
    if grey.ndim == 3:
        bilevel = False  # colour ink stays colour
    grey, scale = degrade.apply(grey, list(degradations), seed)
    truth = degrade.scale_truth(truth, scale)
    image = out_base + ext
    degrade.write_image(grey, image, bilevel)
    truth["image"] = os.path.basename(image)
    truth["bilevel"] = bool(bilevel)
    truth["degradations"] = list(degradations)
    truth["text"] = layout.reading_text(truth)
    with open(out_base + ".json", "w", encoding="utf-8") as f:
        json.dump(truth, f, ensure_ascii=False, separators=(",", ":"))
    return truth


def _pick(rng, seq):
    return seq[int(rng.integers(0, len(seq)))]


def page_plan(set_name, count, seed):
    """[(name, design, page seed, degradations, bilevel)] for a named set."""
    fonts = sources.available_fonts()
    plan = []
    for i in range(count):
        ps = int(seed) * 1000 + i
        rng = np.random.default_rng([ps, 3])
        design, deg, bilevel = {}, [], True
        if set_name == "clean300":
            design = {"font": fonts[i % len(fonts)], "size_pt": float(_pick(rng, [10, 11, 12, 14])), "dpi": 300}
        elif set_name == "heldout":
            held = [f for f in sources.available_fonts(held_out=True) if f in sources.HELD_OUT_FIRST]
            design = {"font": held[i % len(held)], "size_pt": float(_pick(rng, [10, 11, 12])), "dpi": 300}
        elif set_name == "heldout2":
            # The other held-out faces, each on seven pages: 300 dpi bilevel
            # and grey, 200 and 150 dpi grey, and degraded at all three.
            held = [f for f in sources.available_fonts(held_out=True) if f not in sources.HELD_OUT_FIRST]
            face, variant = held[(i // 7) % len(held)], i % 7
            dpi, bilevel = [(300, True), (300, False), (200, False), (150, False),
                            (300, False), (200, False), (150, False)][variant]
            design = {"font": face, "size_pt": float(_pick(rng, [10, 11, 12])), "dpi": dpi}
            if variant == 4:
                deg = [{"op": "blur", "sigma": 1.0}, {"op": "noise", "sigma": 20}]
            elif variant >= 5:
                deg = [{"op": "noise", "sigma": 20}]
        elif set_name == "degraded":
            design = {"font": fonts[i % len(fonts)], "size_pt": float(_pick(rng, [10, 12])), "dpi": 300}
            kind = i % 5
            if kind == 0:
                deg = [{"op": "blur", "sigma": 1.2}]
            elif kind == 1:
                deg, bilevel = [{"op": "noise", "sigma": 30}], False
            elif kind == 2:
                deg, bilevel = [{"op": "jpeg", "quality": 30}], False
            elif kind == 3:
                deg = [{"op": "half"}]
            else:
                design["tracking_em"] = -0.08
        elif set_name == "mixed":
            design = {"font": fonts[i % len(fonts)], "size_pt": float(_pick(rng, [8, 9, 10, 12, 14, 18, 24])),
                    "dpi": int(_pick(rng, [150, 200, 300])), "columns": int(_pick(rng, [1, 2])),
                    "kind": _pick(rng, ["mixed", "digits", "prose"]),
                    "skew_deg": float(_pick(rng, [0.0, 0.0, -1.5, 2.5])),
                    "underline": float(_pick(rng, [0.0, 0.05])), "specks": int(_pick(rng, [0, 40]))}
            bilevel = bool(rng.random() < 0.6)
        elif set_name == "lowres":
            # 150 and 200 dpi, clean and degraded.
            design = {"font": fonts[(i + 3) % len(fonts)], "size_pt": float(_pick(rng, [10, 11, 12])),
                      "dpi": [150, 200][i % 2]}
            if i % 4 >= 2:
                deg = [{"op": "blur", "sigma": 0.8}] if i % 2 == 0 else [{"op": "noise", "sigma": 25}]
                bilevel = i % 2 == 0
        elif set_name == "cjk":
            design = {"kind": "cjk", "size_pt": float(_pick(rng, [12, 16, 20])), "dpi": 300}
        elif set_name == "smoke":
            # Small pages covering every feature, for the tests.
            design = [
                {"kind": "mixed", "font": "liberation-serif", "size_pt": 10, "dpi": 300, "columns": 2,
                 "page_in": [5.0, 4.0], "underline": 0.1, "specks": 20},
                {"kind": "mixed", "font": "dejavu-sans", "size_pt": 12, "dpi": 200, "columns": 1,
                 "page_in": [4.0, 4.0], "skew_deg": 2.0, "specks": 10},
                {"kind": "digits", "font": "nimbus-sans", "size_pt": 8, "dpi": 150, "page_in": [4.0, 3.0]},
                {"kind": "prose", "font": "free-serif", "size_pt": 24, "dpi": 300, "page_in": [4.0, 3.0],
                 "tracking_em": -0.1},
                {"kind": "cjk", "size_pt": 14, "dpi": 200, "page_in": [3.0, 3.0]},
                {"kind": "mixed", "font": "liberation-sans-italic", "size_pt": 9, "dpi": 300, "page_in": [4.0, 4.0],
                 "skew_deg": -3.0, "columns": 2, "underline": 0.1},
            ][i % 6]
            design = dict(design)
            if sources.font_path(design.get("font", "wqy-microhei")) is None:
                design["font"] = fonts[0]
        else:
            raise ValueError("unknown set %r" % set_name)
        plan.append(("%s-%03d" % (set_name, i), design, ps, deg, bilevel))
    return plan


SETS = ["clean300", "heldout", "heldout2", "degraded", "mixed", "lowres", "cjk", "smoke"]


def make_set(set_name, count, seed, out_dir, ext=".png"):
    os.makedirs(out_dir, exist_ok=True)
    names = []
    for name, design, ps, deg, bilevel in page_plan(set_name, count, seed):
        make_page(design, ps, os.path.join(out_dir, name), deg, bilevel, ext)
        names.append(name)
    return names

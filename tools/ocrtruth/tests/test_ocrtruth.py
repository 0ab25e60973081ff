"""Pages, truth, scorer and floor of ocrtruth."""
import argparse
import contextlib
import io
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

from ocrtruth import bench, corpus, floor, inkcheck, layout, score  # noqa: E402
import truth  # noqa: E402

TOOL = os.path.join(os.path.dirname(HERE), "truth.py")


def naive_levenshtein(a, b):
    prev = list(range(len(b) + 1))
    for i, x in enumerate(a, 1):
        cur = [i]
        for j, y in enumerate(b, 1):
            cur.append(min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (x != y)))
        prev = cur
    return prev[-1]


class ScorerTest(unittest.TestCase):
    CASES = [
        # reference, hypothesis, CER, WER
        ("kitten", "sitting", 3 / 6, 1.0),
        ("the cat sat", "the cat sat", 0.0, 0.0),
        ("the cat sat", "the  cat\n sat ", 0.0, 0.0),
        ("the cat sat", "the bat sat", 1 / 11, 1 / 3),
        ("the cat sat", "", 1.0, 1.0),
        ("the cat sat", "the cat sat on the mat", 11 / 11, 3 / 3),
        ("", "", 0.0, 0.0),
        ("", "noise", 1.0, 1.0),
        ("$12.50 on 2024-03-17", "$12.5O on 2024-03-17", 1 / 20, 1 / 3),
        ("one two", "onetwo", 1 / 7, 1.0),
        ("\u7684\u4e00\u662f", "\u7684\u662f", 1 / 3, 1.0),
    ]

    def test_known_strings(self):
        for ref, hyp, c, w in self.CASES:
            with self.subTest(ref=ref, hyp=hyp):
                self.assertAlmostEqual(score.cer(ref, hyp), c)
                self.assertAlmostEqual(score.wer(ref, hyp), w)

    def test_character_errors_by_kind_and_in_place(self):
        ref = "ant; antiparticle dictators; rn is  m"
        hyp = "ant, ant1part1cle d1ctators, m is m!"
        edits = score.char_errors(ref, hyp, context=3)
        self.assertEqual(score.error_pairs(edits),
                         [(("i", "1"), 3), ((";", ","), 2), (("", "!"), 1), (("rn", "m"), 1)])
        self.assertIn(("replace", ";", ",", "ant; an"), edits)
        self.assertIn(("insert", "", "!", "s m"), edits)
        self.assertEqual(score.char_errors("the cat", "the  cat\n"), [])
        # Whitespace is normalised as for the score; a stretch ("rn" -> "m") is one edit, counted at its cost.
        self.assertEqual(sum(max(len(a), len(b)) for _, a, b, _ in edits),
                         score.levenshtein(score.normalise(ref), score.normalise(hyp)))

    def test_levenshtein_matches_plain_dynamic_programming(self):
        rng = random.Random(5)
        for _ in range(200):
            a = "".join(rng.choice("abc ") for _ in range(rng.randint(0, 25)))
            b = "".join(rng.choice("abcd") for _ in range(rng.randint(0, 25)))
            self.assertEqual(score.levenshtein(a, b), naive_levenshtein(a, b), (a, b))

    def test_gutter_joins_count_lines_holding_two_columns(self):
        truth = {"columns": [{"id": 0}, {"id": 1}],
                 "lines": [{"id": 0, "column": 0}, {"id": 1, "column": 1}, {"id": 2, "column": 0}],
                 "words": [{"text": "alpha", "line": 0}, {"text": "the", "line": 0}, {"text": "beta", "line": 1},
                           {"text": "the", "line": 1}, {"text": "gamma", "line": 2}]}
        cases = [("alpha the\nbeta the\ngamma", 0),   # in order
                 ("alpha the beta the\ngamma", 1),      # first lines of both columns joined
                 ("alpha beta\ngamma beta", 2),
                 ("the the\nunknown words", 0)]         # words of both columns name neither
        for text, joins in cases:
            with self.subTest(text=text):
                self.assertEqual(score.gutter_joins(truth, text), joins)
        truth.update(text="alpha the\nbeta the\ngamma")
        self.assertEqual(score.score_page(truth, "alpha the beta the gamma")["gutter_joins"], 1)
        del truth["columns"][1]
        self.assertNotIn("gutter_joins", score.score_page(truth, "alpha"))

    def test_line_recall_needs_overlap_and_order(self):
        truth = [[0, 0, 100, 20], [0, 30, 100, 50], [0, 60, 100, 80]]
        cases = [
            (truth, 1.0),
            ([[0, 0, 100, 20], [0, 60, 100, 80]], 2 / 3),
            ([[0, 0, 100, 8], [0, 30, 100, 50], [0, 60, 100, 80]], 2 / 3),  # IoU 0.4
            ([[0, 60, 100, 80], [0, 30, 100, 50], [0, 0, 100, 20]], 1 / 3),  # reversed order
            ([[0, 0, 100, 80]], 0.0),
            ([], 0.0),
        ]
        for result, want in cases:
            with self.subTest(result=result):
                self.assertAlmostEqual(score.recall(truth, result)[0], want)

    def test_baseline_error_at_both_line_ends(self):
        tl = [{"box": [0, 0, 100, 20], "baseline": [[0, 16], [100, 16]]}]
        # result baseline y(0) = 18, y(100) = 16: errors 2 and 0
        rl = [{"box": [0, 0, 100, 20], "baseline": [[0, 18], [50, 17]]}]
        self.assertAlmostEqual(score.baseline_error(tl, rl, [(0, 0)]), 1.0)
        page = {"text": "a b\n", "lines": tl, "paragraphs": [{"box": [0, 0, 100, 20]}]}
        s = score.score_page(page, {"lines": [dict(rl[0], text="a b")], "blocks": [{"box": [0, 0, 100, 21]}]})
        self.assertEqual((s["cer"], s["wer"], s["line_recall"], s["block_recall"]), (0.0, 0.0, 1.0, 1.0))
        self.assertAlmostEqual(s["baseline_error"], 1.0)


class TruthTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="ocrtruth")
        cls.names = corpus.make_set("smoke", 6, 11, cls.dir)
        cls.truths = {}
        for n in cls.names:
            with open(os.path.join(cls.dir, n + ".json"), encoding="utf-8") as f:
                cls.truths[n] = json.load(f)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def image(self, n):
        return os.path.join(self.dir, n + ".png")

    def test_glyph_boxes_hold_exactly_the_ink(self):
        for n in self.names:
            t = self.truths[n]
            r = inkcheck.check(self.image(n), t)
            with self.subTest(page=n, design=t["design"]):
                self.assertTrue(r["size_ok"])
                self.assertGreater(r["glyphs"], 20)
                self.assertGreater(r["components"], 10)
                self.assertEqual(r["stray_components"], 0)
                self.assertEqual(r["loose_boxes"], [])
                self.assertLessEqual(r["faint"], r["glyphs"] // 20)

    def test_check_sees_a_shifted_box_and_missing_truth(self):
        n = self.names[0]
        t = json.loads(json.dumps(self.truths[n]))
        t["glyphs"][5]["box"] = [v + 1 for v in t["glyphs"][5]["box"]]
        self.assertIn(5, inkcheck.check(self.image(n), t)["loose_boxes"])
        t = json.loads(json.dumps(self.truths[n]))
        del t["glyphs"][7]
        self.assertGreater(inkcheck.check(self.image(n), t)["stray_components"], 0)

    def test_every_feature_is_present(self):
        ts = list(self.truths.values())
        kinds = {r["kind"] for t in ts for r in t["rules"]}
        self.assertTrue({"rule", "underline", "leader", "table"} <= kinds, kinds)
        self.assertTrue(any(t["pictures"] for t in ts))
        self.assertTrue(any(t["tables"] for t in ts))
        self.assertTrue(any(t["specks"] for t in ts))
        self.assertTrue(any(l["vertical"] for t in ts for l in t["lines"]))
        self.assertEqual({t["dpi"] for t in ts}, {150, 200, 300})
        self.assertTrue(any(len(t["columns"]) == 2 for t in ts))
        self.assertTrue(any(t["skew_deg"] for t in ts))

    def test_gutter_width_is_kept_between_columns(self):
        for gutter in (0.3, 0.8):
            design = {"kind": "prose", "columns": 2, "gutter_in": gutter, "page_in": [4, 3], "dpi": 150}
            _, t = layout.compose(design, 5)
            left, right = t["columns"][0]["box"], t["columns"][1]["box"]
            self.assertGreaterEqual(right[0] - left[2], gutter * 150 - 1)
            self.assertLess(right[0] - left[2], gutter * 150 + 0.25 * 150)

    def test_titles_figures_and_justified_columns(self):
        design = {"kind": "prose", "columns": 3, "gutter_in": 0.15, "page_in": [8.5, 5.5], "dpi": 150,
                  "title": True, "figure": True, "justify": True}
        page, t = layout.compose(design, 9)
        # The title comes first, above every column, half as large again.
        title = t["lines"][0]
        self.assertEqual(t["paragraphs"][0]["lines"], [title["id"]])
        self.assertTrue(all(title["box"][3] <= c["box"][1] for c in t["columns"][1:]))
        self.assertAlmostEqual(title["size_pt"], design.get("size_pt", 11.0) * 1.6)
        self.assertEqual(len(t["columns"]), 3)
        # The figure heads the last column, and no text lies on it.
        self.assertEqual(len(t["pictures"]), 1)
        fig = t["pictures"][0]["box"]
        last = t["columns"][2]["box"]
        self.assertTrue(last[0] <= fig[0] < fig[2] <= last[2])
        for l in t["lines"]:
            b = l["box"]
            self.assertFalse(b[0] < fig[2] and fig[0] < b[2] and b[1] < fig[3] and fig[1] < b[3])
        # Justified lines (not a paragraph's last, not one needing gaps of
        # over three spaces) end at the column's right edge; ragged ones seldom.
        def flush(justify):
            d = {"kind": "prose", "columns": 2, "page_in": [8.5, 5.5], "dpi": 300, "justify": justify}
            _, j = layout.compose(d, 9)
            edge = {c["id"]: c["box"][2] for c in j["columns"]}
            inner = [j["lines"][lid] for p in j["paragraphs"] for lid in p["lines"][:-1]]
            return sum(edge[l["column"]] - l["box"][2] <= 3 for l in inner), len(inner)
        flushed, lines = flush(True)
        self.assertGreater(flushed, lines // 2)
        self.assertLess(flush(False)[0], lines // 3)
        # Without the keys the pages are drawn as before.
        _, plain = layout.compose({"kind": "prose", "columns": 2, "page_in": [4, 3], "dpi": 150}, 5)
        _, again = layout.compose({"kind": "prose", "columns": 2, "page_in": [4, 3], "dpi": 150,
                                   "title": False, "figure": False, "justify": False}, 5)
        self.assertEqual([l["box"] for l in plain["lines"]], [l["box"] for l in again["lines"]])
        self.assertEqual([w["text"] for w in plain["words"]], [w["text"] for w in again["words"]])

    def test_words_lines_and_baselines_agree(self):
        for n, t in self.truths.items():
            for w in t["words"]:
                chars = "".join(t["glyphs"][g]["char"] for g in w["glyphs"])
                self.assertEqual(chars, w["text"].replace(" ", ""), n)
                for g in w["glyphs"]:
                    gb, wb = t["glyphs"][g]["box"], w["box"]
                    self.assertTrue(wb[0] <= gb[0] and wb[1] <= gb[1] and gb[2] <= wb[2] and gb[3] <= wb[3])
            for l in t["lines"]:
                self.assertEqual(l["text"], " ".join(t["words"][i]["text"] for i in l["words"]))
                self.assertIn(l["paragraph"], [p["id"] for p in t["paragraphs"]])
                if not l["vertical"] and not t["skew_deg"]:
                    # Baselines run through the line: most glyph bottoms sit on them.
                    y = l["baseline"][0][1]
                    self.assertEqual(y, l["baseline"][1][1])
                    bottoms = [t["glyphs"][g]["box"][3] for i in l["words"] for g in t["words"][i]["glyphs"]]
                    on = sum(abs(b - y) <= 2 for b in bottoms)
                    self.assertGreater(on, len(bottoms) // 2, (n, l["text"]))
                    self.assertGreater(l["x_height"], 0)
            self.assertEqual(t["text"].split(), [w for l in t["lines"] for w in l["text"].split()])

    def test_rows_of_dirt_and_noise_dots_of_a_given_size(self):
        base = {"kind": "prose", "page_in": [4, 3.5], "dpi": 200, "size_pt": 12}
        plain = corpus.make_page(base, 9, os.path.join(self.dir, "plain"), [], bilevel=True, ext=".png")
        self.assertNotIn("junk", plain)
        design = dict(base, specks=60, speck_px=[2.0, 3.0], junk_rows=2)
        t = corpus.make_page(design, 9, os.path.join(self.dir, "dirt"), [], bilevel=True, ext=".png")
        # The text is drawn as without the dirt; the dirt lies in the margins.
        self.assertEqual(t["text"], plain["text"])
        self.assertEqual([g["box"] for g in t["glyphs"]], [g["box"] for g in plain["glyphs"]])
        self.assertEqual(len(t["junk"]), 2)
        m = 0.5 * 200
        for band in t["junk"]:
            self.assertGreaterEqual(len(band["pieces"]), 20)
            self.assertTrue(band["box"][3] <= m or band["box"][1] >= t["height"] - m, band["box"])
        for sp in t["specks"]:
            w, h = sp["box"][2] - sp["box"][0], sp["box"][3] - sp["box"][1]
            self.assertTrue(4 <= max(w, h) <= 8, sp["box"])
        r = inkcheck.check(os.path.join(self.dir, "dirt.png"), t)
        self.assertEqual((r["stray_components"], r["loose_boxes"]), (0, []))

    def test_pages_are_reproducible_with_every_degradation(self):
        steps = [{"op": "blur", "sigma": 1.1}, {"op": "noise", "sigma": 25},
                 {"op": "jpeg", "quality": 35}, {"op": "half"}]
        design = {"kind": "mixed", "page_in": [3.0, 3.0], "dpi": 200, "tracking_em": -0.08}
        outs = []
        for k in range(2):
            base = os.path.join(self.dir, "rep%d" % k)
            t = corpus.make_page(design, 42, base, steps, bilevel=False, ext=".tif")
            del t["image"]
            with open(base + ".tif", "rb") as f:
                outs.append((f.read(), json.dumps(t, sort_keys=True)))
        self.assertEqual(outs[0], outs[1])
        t = json.loads(outs[0][1])
        self.assertEqual((t["width"], t["height"]), (300, 300))
        for g in t["glyphs"]:
            self.assertTrue(0 <= g["box"][0] < g["box"][2] <= 300 and 0 <= g["box"][1] < g["box"][3] <= 300)
        other = corpus.make_page(design, 43, os.path.join(self.dir, "rep9"), steps, False, ".tif")
        self.assertNotEqual(other["text"], t["text"])


class StyledPageTest(unittest.TestCase):
    def test_styles_are_in_the_truth_and_a_perfect_reading_scores_them_all(self):
        import docx
        from ocrtruth import styles
        d = tempfile.mkdtemp()
        try:
            t = corpus.make_page({"kind": "styled", "font": "liberation-sans", "dpi": 150, "page_in": [4.0, 4.0],
                                  "sizes": [10, 14], "runs": {"color": 0.3}}, 5, os.path.join(d, "s"))
            words = t["words"]
            self.assertTrue(any(w["bold"] for w in words) and any(w["italic"] for w in words))
            self.assertTrue(any(w["underlined"] for w in words) and any(w["color"] != "000000" for w in words))
            self.assertEqual({w["size_pt"] for w in words} - {10.0, 14.0, 16.0, 18.0, 20.0}, set())
            self.assertTrue(any(r["kind"] == "underline" for r in t["rules"]))
            # Coloured ink is in the image.
            from PIL import Image
            img = Image.open(os.path.join(d, "s.png"))
            self.assertEqual(img.mode, "RGB")
            # A reading equal to the truth scores every figure at 1, its DOCX in order.
            chars = []
            for p in t["paragraphs"]:
                for li, lid in enumerate(p["lines"]):
                    line = t["lines"][lid]
                    for wi, wid in enumerate(line["words"]):
                        w = words[wid]
                        for gi, g in enumerate(w["glyphs"]):
                            end = gi == len(w["glyphs"]) - 1
                            pos = (4 if end else 0) | (1 if end and wi == len(line["words"]) - 1 else 0)
                            pos |= 2 if pos & 1 and li == len(p["lines"]) - 1 else 0
                            chars.append({"code": ord(t["glyphs"][g]["char"]), "box": t["glyphs"][g]["box"],
                                          "positions": pos, "size": w["size_pt"], "color": w["color"],
                                          "styles": w["bold"] | (w["italic"] << 1) | (w["underlined"] << 2)})
            s = styles.aggregate([styles.score_styles(t, {"zones": [{"characters": chars}]})])
            for k in ("matched", "size_within_1pt", "bold", "italic", "underlined", "color", "paragraph_recall",
                      "paragraph_precision", "bold_recall", "colored_recall"):
                self.assertEqual(s["rates"][k], 1.0, k)
            doc = docx.Document()
            texts = styles.truth_paragraph_texts(t)
            for text in texts:
                doc.add_paragraph(text)
            doc.save(os.path.join(d, "s.docx"))
            r = styles.paragraphs_in_order(texts, styles.docx_paragraphs(os.path.join(d, "s.docx")))
            self.assertEqual((r["found"], r["in_order"]), (len(texts), True))
            # Paragraphs out of order, a paragraph cut at its lines, and a lost style.
            r = styles.paragraphs_in_order(texts[::-1], texts)
            self.assertFalse(r["in_order"] and len(texts) > 1)
            chars[0]["styles"] ^= 1
            s = styles.score_styles(t, {"zones": [{"characters": chars[:1]}]})
            self.assertLessEqual(s["matched"], 1)
        finally:
            shutil.rmtree(d)

    def test_existing_designs_ignore_the_style_options(self):
        page, truth = layout.compose({"kind": "prose", "font": "liberation-serif", "page_in": [3.0, 2.0]}, 1)
        self.assertNotIn("size_pt", truth["words"][0])
        self.assertIsNone(page.rgb)


class FloorTest(unittest.TestCase):
    def test_ocrad_is_reproducible_on_clean_pages(self):
        d = tempfile.mkdtemp(prefix="ocrfloor")
        try:
            names = corpus.make_set("clean300", 2, 1, d)
            runs = []
            for _ in range(2):
                pages = []
                for n in names:
                    with open(os.path.join(d, n + ".json"), encoding="utf-8") as f:
                        t = json.load(f)
                    res = floor.recognise("ocrad", os.path.join(d, n + ".png"))
                    self.assertIsNotNone(res, "ocrad is not installed (scripts/deps/ocrtruth.txt)")
                    pages.append(score.score_page(t, res))
                runs.append(score.aggregate(pages))
            self.assertEqual(runs[0], runs[1])
            self.assertLess(runs[0]["cer"], 0.1)
            self.assertGreater(runs[0]["line_recall"], 0.9)
        finally:
            shutil.rmtree(d)


if __name__ == "__main__":
    unittest.main()


class HeldOutFacesTest(unittest.TestCase):
    def test_old_style_figures_are_drawn_with_the_feature(self):
        from ocrtruth import render, sources
        path = sources.HELD_OUT["junicode-oldstyle"]
        if sources.font_path("junicode-oldstyle") is None:
            self.skipTest("fonts-junicode is not installed")
        plain = render.CACHE.mask(path.partition("#")[0], 50, "3")[0]
        old = render.CACHE.mask(path, 50, "3")
        # An old-style 3 hangs well below the baseline; the lining 3 sits on it.
        lining_drop = plain.shape[0] + render.CACHE.mask(path.partition("#")[0], 50, "3")[2]
        self.assertLessEqual(lining_drop, 2)
        self.assertGreater(old[0].shape[0] + old[2], 5)

    def test_second_held_out_set_covers_every_cell(self):
        from ocrtruth import sources
        held = [f for f in sources.available_fonts(held_out=True) if f not in sources.HELD_OUT_FIRST]
        if len(held) < 8:
            self.skipTest("held-out font packages are missing")
        plan = corpus.page_plan("heldout2", 7 * len(held), 1)
        cells = {}
        for name, design, seed, deg, bilevel in plan:
            t = {"dpi": design["dpi"], "degradations": deg, "design": design}
            cells.setdefault(bench.cell_of(t, "heldout2"), set()).add(design["font"])
        for dpi in (300, 200, 150):
            for condition in ("clean", "degraded"):
                self.assertEqual(cells.get(("held-out", dpi, condition)), set(held), (dpi, condition))
        self.assertEqual(sum(1 for p in plan if p[1]["dpi"] == 300 and not p[3] and p[4]), len(held))


class BenchTest(unittest.TestCase):
    def test_cells(self):
        table = [
            ({"dpi": 300, "degradations": [], "design": {"font": "dejavu-sans"}}, "clean300", ("trained", 300, "clean")),
            ({"dpi": 300, "degradations": [], "design": {"font": "carlito"}}, "heldout", ("held-out", 300, "clean")),
            ({"dpi": 150.0, "degradations": [{"op": "half"}], "design": {"font": "dejavu-sans"}}, "degraded",
             ("trained", 150, "degraded")),
            ({"dpi": 200, "degradations": [], "design": {"font": "c059", "skew_deg": 2.5}}, "mixed",
             ("trained", 200, "degraded")),
        ]
        for truth_, set_name, want in table:
            self.assertEqual(bench.cell_of(truth_, set_name), want)

    def test_measured_command_and_its_own_peak(self):
        # The child's own peak, not this process's size carried over the fork.
        code, out, err, wall, kib = bench.measured(
            [sys.executable, "-c", "import sys; b = bytearray(64 << 20); sys.stderr.write('recognition 0.250 s')"])
        self.assertEqual(code, 0)
        self.assertEqual(bench.recognition_seconds(err), 0.25)
        self.assertGreater(kib, 64 * 1024)
        self.assertGreater(wall, 0)
        code, _, _, _, small = bench.measured(["/bin/sh", "-c", "exit 3"])
        self.assertEqual(code, 3)
        self.assertLess(small, 32 * 1024)
        self.assertIsNone(bench.recognition_seconds("no time here"))


class CommandLineTest(unittest.TestCase):
    def run_tool(self, *args):
        p = subprocess.run([sys.executable, TOOL] + list(args), capture_output=True, text=True, timeout=300)
        self.assertEqual(p.returncode, 0, p.stderr)
        return p.stdout

    def test_page_check_score_and_our_column(self):
        d = tempfile.mkdtemp(prefix="ocrcli")
        try:
            base = os.path.join(d, "p")
            self.run_tool("page", "--design", '{"kind":"mixed","page_in":[3,3],"dpi":150,"columns":2}',
                          "--seed", "5", "--out", base, "--tiff")
            self.assertIn("p.json: ok", self.run_tool("check", d))
            with open(base + ".json", encoding="utf-8") as f:
                t = json.load(f)
            with open(base + ".txt", "w", encoding="utf-8") as f:
                f.write(t["text"].replace("\n", " ")[:-3])
            s = json.loads(self.run_tool("score", base + ".json", base + ".txt"))
            self.assertEqual(s["char_errors"], 2)  # the last two characters; the final newline is whitespace
            listed = self.run_tool("score", base + ".json", base + ".txt", "--errors")
            self.assertIn("errors by kind (truth -> result):\n      1  %r -> ''" % t["text"].strip()[-2:], listed)
            # A recogniser plugged in as a command gets every score.
            cmd = "%s %s {image} {out}" % (sys.executable, os.path.join(HERE, "perfect_engine.py"))
            r = truth.floor_scores([base + ".json"], "ours", cmd)
            self.assertEqual((r["cer"], r["wer"], r["line_recall"], r["block_recall"], r["baseline_error"]),
                             (0.0, 0.0, 1.0, 1.0, 0.0))
            self.assertEqual(truth._fmt(None), "not available yet")
        finally:
            shutil.rmtree(d)

    def test_classifier_learning_figures(self):
        d = tempfile.mkdtemp(prefix="ocrlearn")
        try:
            base = os.path.join(d, "p")
            self.run_tool("page", "--design", '{"kind":"prose","page_in":[3,2],"dpi":150}', "--seed", "3",
                          "--out", base)
            with open(base + ".json", encoding="utf-8") as f:
                t = json.load(f)
            image = os.path.join(d, t["image"])
            on = score.score_page(t, t["text"][:-4])  # the default run, four characters short
            pages = [{"cell": ("trained", 300, "clean"), "ours": on, "image": image, "truth": t,
                      "path": base + ".json"},
                     {"cell": ("trained", 150, "degraded"), "ours": on, "image": image, "truth": t,
                      "path": base + ".json"}]
            cmd = "%s %s {image} {out}" % (sys.executable, os.path.join(HERE, "perfect_engine.py"))
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                truth._bench_learning(argparse.Namespace(ours_nolearn=cmd), pages)
            lines = out.getvalue().splitlines()
            on_pct = bench.pct(on["cer"])
            self.assertTrue(lines[0].startswith("== classifier learning on the 1 trained clean 300-dpi pages "
                                                "(figure): CER off  0.00%%, on %s" % on_pct), lines)
            self.assertTrue(lines[2].startswith("== classifier learning on the 1 degraded pages"), lines)
            self.assertEqual(lines[1].split(), ["p", "off", "0.00%", "on", on_pct.strip()])
        finally:
            shutil.rmtree(d)

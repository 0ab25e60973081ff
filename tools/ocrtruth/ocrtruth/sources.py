"""Fonts and text sources: Debian's fonts and word list, nothing else."""
import os

# name -> file; the first group is for training and tuning, HELD_OUT is kept
# for checks the engine never saw while it was tuned.
FONTS = {
    "liberation-serif": "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
    "liberation-sans": "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "liberation-mono": "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
    "liberation-serif-bold": "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf",
    "liberation-sans-italic": "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf",
    "dejavu-sans": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "dejavu-serif": "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "dejavu-sans-mono": "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "noto-sans": "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
    "noto-serif": "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf",
    "nimbus-roman": "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf",
    "nimbus-sans": "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
    "nimbus-mono": "/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Regular.otf",
    "c059": "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf",
    "free-serif": "/usr/share/fonts/truetype/freefont/FreeSerif.ttf",
    "free-sans": "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
}
# Never trained (tools/langdata/trainer/eng_faces.tsv leaves them out): the
# project's own two, and a face of each kind from the Debian packages the
# training draws on. A path may end in "#onum" (old-style figures).
HELD_OUT = {
    "carlito": "/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf",
    "caladea": "/usr/share/fonts/truetype/crosextra/Caladea-Regular.ttf",
    "charis": "/usr/share/fonts/truetype/charis/CharisSIL-Regular.ttf",
    "charis-italic": "/usr/share/fonts/truetype/charis/CharisSIL-Italic.ttf",
    "junicode-oldstyle": "/usr/share/fonts/opentype/junicode/JunicodeTwoBeta-Regular.otf#onum",
    "open-sans": "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf",
    "open-sans-italic-oldstyle": "/usr/share/fonts/truetype/open-sans/OpenSans-Italic.ttf#onum",
    "go-mono": "/usr/share/fonts/fonts-go/Go-Mono.ttf",
    "inter-bold": "/usr/share/fonts/opentype/inter/Inter-Bold.otf",
    "inter-italic": "/usr/share/fonts/opentype/inter/Inter-Italic.otf",
}
# The two held-out faces of the first bench set and the tests.
HELD_OUT_FIRST = ("carlito", "caladea")
# Families with their four faces, for pages of mixed styles (regular,
# bold, italic, bold italic).
FAMILIES = {
    "liberation-serif": "/usr/share/fonts/truetype/liberation2/LiberationSerif-%s.ttf",
    "liberation-sans": "/usr/share/fonts/truetype/liberation2/LiberationSans-%s.ttf",
    "carlito": "/usr/share/fonts/truetype/crosextra/Carlito-%s.ttf",
    "caladea": "/usr/share/fonts/truetype/crosextra/Caladea-%s.ttf",
}
FACE_NAMES = {(False, False): "Regular", (True, False): "Bold", (False, True): "Italic", (True, True): "BoldItalic"}


def face_path(family, bold, italic):
    """The file of a family's face; None when the family or the face is missing."""
    pattern = FAMILIES.get(family)
    path = pattern % FACE_NAMES[(bool(bold), bool(italic))] if pattern else None
    return path if path and os.path.exists(path) else None


CJK_FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"

WORD_LIST = "/usr/share/dict/american-english"

# Common Han characters for vertical columns; all are in the CJK font.
CJK_CHARS = (
    "的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可"
    "她里后小么心多天而能好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同三已老"
    "从动两长知民样现分将外但身些与高意进把法此实回二理美点月明其种声全工己话儿者向情部正名定女问力机给"
    "等几很业最间新什打便位因重被走电四第门相次东政海口使教西再平真听世气信北少关并内加化由却代军产入先"
)


def font_path(name):
    """The file of a font name (held-out fonts included); None when missing."""
    path = FONTS.get(name) or HELD_OUT.get(name)
    if name == "wqy-microhei":
        path = CJK_FONT
    return path if path and os.path.exists(path.partition("#")[0]) else None


def available_fonts(held_out=False):
    table = HELD_OUT if held_out else FONTS
    return [n for n, p in table.items() if os.path.exists(p.partition("#")[0])]


_words = None


def words():
    """Plain lower- and upper-case words of the Debian word list."""
    global _words
    if _words is None:
        with open(WORD_LIST, encoding="utf-8", errors="replace") as f:
            _words = sorted({w.strip() for w in f if w.strip().isascii() and w.strip().isalpha()
                             and 2 <= len(w.strip()) <= 12})
    return _words


MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


def token(rng, kind):
    """One token of a kind: word, digits, price, date, percent."""
    if kind == "digits":
        return str(rng.integers(0, 10 ** int(rng.integers(1, 7))))
    if kind == "price":
        return "$%d.%02d" % (rng.integers(0, 5000), rng.integers(0, 100))
    if kind == "date":
        y, m, d = int(rng.integers(1950, 2030)), int(rng.integers(1, 13)), int(rng.integers(1, 29))
        form = int(rng.integers(0, 3))
        if form == 0:
            return "%04d-%02d-%02d" % (y, m, d)
        if form == 1:
            return "%02d/%02d/%04d" % (d, m, y)
        return "%d %s %d" % (d, MONTHS[m - 1], y)
    if kind == "percent":
        return "%d.%d%%" % (rng.integers(0, 100), rng.integers(0, 10))
    ws = words()
    return ws[int(rng.integers(0, len(ws)))]


def sentence(rng, numeric=0.1):
    """A sentence of dictionary words with some numbers and punctuation."""
    n = int(rng.integers(5, 15))
    out = []
    for i in range(n):
        r = rng.random()
        if r < numeric:
            out.append(token(rng, ["digits", "price", "date", "percent"][int(rng.integers(0, 4))]))
        else:
            w = token(rng, "word")
            out.append(w)
        if i < n - 1 and rng.random() < 0.08:
            out[-1] += [",", ";", ":"][int(rng.integers(0, 3))]
        if rng.random() < 0.03:
            out[-1] = "(" + out[-1] + ")"
        if rng.random() < 0.02:
            out[-1] = '"' + out[-1] + '"'
    out[0] = out[0][:1].upper() + out[0][1:]
    out[-1] += [".", ".", ".", "?", "!"][int(rng.integers(0, 5))]
    return out


def paragraph_words(rng, numeric=0.1):
    words_ = []
    for _ in range(int(rng.integers(2, 6))):
        words_ += sentence(rng, numeric)
    return words_

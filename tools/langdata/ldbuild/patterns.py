"""Pattern words of the number and punctuation graphs. In both, character id
0 is a placeholder: any digit in the number graph, a whole word in the
punctuation graph. Patterns are strings in which "0" stands for the
placeholder; every other character is itself."""
import itertools

PLACEHOLDER = "0"


def _digits(low, high):
    return [PLACEHOLDER * n for n in range(low, high + 1)]


def number_patterns():
    out = set()
    plain = _digits(1, 20)
    # Thousands parted by commas, or by full stops before a decimal comma
    # ("1.234,56"); a comma after one or two figures stays out ("1,00").
    grouped = {}
    for sep, tail in ((",", ""), (".", ",00")):
        grouped[sep] = [head + (sep + "000") * groups + tail for head in _digits(1, 3) for groups in range(1, 5)]
    decimals = ["." + d for d in _digits(1, 8)]
    cores = set(plain + grouped[","])
    for core in list(cores):
        if len(core) <= 12:
            for decimal in decimals:
                cores.add(core + decimal)
    cores.update(decimals)
    cores.update(grouped["."])
    signs = ["", "-", "+", "("]
    currencies = ["", "$", "£", "€"]
    closing = {"": ["", "%"], "-": ["", "%"], "+": ["", "%"], "(": [")"]}
    for sign, currency in itertools.product(signs, currencies):
        for core in cores:
            for tail in closing[sign]:
                if tail == "%" and currency:
                    continue
                out.add(sign + currency + core + tail)
    # Ordinals, decades and plurals keep their letters as themselves.
    for core in _digits(1, 6):
        for suffix in ("st", "nd", "rd", "th", "s", "'s", "ST", "ND", "RD", "TH"):
            out.add(core + suffix)
    # Clock times, dates, ranges, fractions, telephone numbers, versions.
    times = ["0:00", "00:00", "0:00:00", "00:00:00"]
    for t in times:
        out.add(t)
        for suffix in ("am", "pm", "AM", "PM"):
            out.add(t + suffix)
    for sep in "/-.":
        for a, b, c in itertools.product(_digits(1, 2), _digits(1, 2), ["00", "0000"]):
            out.add(a + sep + b + sep + c)
    out.add("0000-00-00")
    for a, b in itertools.product(_digits(1, 4), _digits(1, 4)):
        out.add(a + "-" + b)
        out.add(a + "/" + b)
    out.update(["000-0000", "000-000-0000", "0-000-000-0000", "+0-000-000-0000"])
    for parts in range(2, 5):
        for width in (1, 2):
            out.add(".".join([PLACEHOLDER * width] * parts))
    out.add("#0")
    out.update("#" + d for d in _digits(1, 6))
    return sorted(out)


def punctuation_patterns():
    word = PLACEHOLDER
    cores = [word, word + "-" + word, word + "-" + word + "-" + word, word + "'" + word,
             word + "’" + word, word + "." + word, word + "." + word + ".", word + "/" + word,
             word + "&" + word, word + "'", word + "’"]
    pairs = [("", ""), ("(", ")"), ("[", "]"), ("{", "}"), ('"', '"'), ("'", "'"), ("“", "”"),
             ("‘", "’"), ("`", "'"), ("``", "''"), ("<", ">"), ("*", "*"), ("_", "_")]
    trails = ["", ".", ",", ";", ":", "!", "?", "...", "?!", "!?", "!!", "??", "—", "-", "--",
              ".)", ".\"", ".”", ",\"", ",”", "?\"", "?”", "!\"", "!”"]
    out = set()
    for (open_, close), core, trail in itertools.product(pairs, cores, trails):
        out.add(open_ + core + close + trail)
        if close and trail and trail not in ("—", "-", "--") and not trail[-1] in "\"”)":
            out.add(open_ + core + trail + close)
    # Opening parts of a pattern split across words, and marks that stand alone.
    for open_, _ in pairs:
        if open_:
            out.add(open_ + word)
    for close in (")", "]", '"', "”", "’", "'"):
        for trail in ("", ".", ",", ";", ":", "!", "?"):
            out.add(word + close + trail)
    out.update(["-", "--", "—", "&", "...", "!", "?", "*", "#" + word,
                "$" + word, "@" + word, word + "%", "§", "§§", "/", "+", "="])
    return sorted(out)


def encode(patterns, charset, placeholder_id=0):
    """Id sequences of the patterns; a pattern with a character the set lacks is dropped."""
    out = []
    for pattern in patterns:
        ids = []
        for ch in pattern:
            if ch == PLACEHOLDER:
                ids.append(placeholder_id)
                continue
            i = charset.id_of(ch)
            if i is None or i == 0:
                ids = None
                break
            ids.append(i)
        if ids:
            out.append(ids)
    return out

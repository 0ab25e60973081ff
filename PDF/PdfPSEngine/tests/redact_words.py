"""Words of a page as pdftotext -bbox reads them, shared by the redaction
fixture script and its judge."""
import re
import subprocess


def words_of(pdf):
    """pdftotext -bbox words of page 1 in PDF space (y up)."""
    html = subprocess.run(["pdftotext", "-bbox", "-f", "1", "-l", "1", pdf, "-"], check=True,
                          capture_output=True, text=True).stdout
    page_h = float(re.search(r'<page width="([\d.]+)" height="([\d.]+)"', html).group(2))
    words = []
    for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>',
                         html):
        x0, y0, x1, y1 = map(float, m.groups()[:4])
        words.append({"text": m.group(5), "box": [x0, page_h - y1, x1, page_h - y0]})
    return words

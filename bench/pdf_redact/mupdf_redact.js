// MuPDF's own redaction of every page's Redact annotations (black boxes,
// images left alone as ours keeps them under Rect areas). Prints
// milliseconds and the pages redacted.
var doc = new PDFDocument(scriptArgs[0]);
var n = doc.countPages();
var count = 0;
var t0 = Date.now();
for (var i = 0; i < n; ++i) {
  var page = doc.loadPage(i);
  page.applyRedactions(true, 0);
  ++count;
}
print((Date.now() - t0) + " " + count);

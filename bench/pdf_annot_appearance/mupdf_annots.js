// MuPDF's own appearance synthesis for every annotation of a file without
// appearances: loading the page synthesises them, update() settles each.
// Prints milliseconds and count.
var doc = new PDFDocument(scriptArgs[0]);
var n = doc.countPages();
var count = 0;
var t0 = Date.now();
for (var i = 0; i < n; ++i) {
  var page = doc.loadPage(i);
  var annots = page.getAnnotations();
  for (var j = 0; j < annots.length; ++j) {
    annots[j].update();
    ++count;
  }
}
print((Date.now() - t0) + " " + count);

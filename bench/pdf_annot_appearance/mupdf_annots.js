// MuPDF's own appearance synthesis for every annotation of a file without
// appearances: loading the page synthesises them, update() settles each.
// The task runs scriptArgs[1] times, each on a freshly opened document, as
// the clock here counts whole milliseconds; the open and the release are
// outside the clock. Prints the first run's and the mean milliseconds, and
// the count of one run.
var repeats = scriptArgs.length > 1 ? parseInt(scriptArgs[1]) : 1;
var first = 0;
var total = 0;
var count = 0;
for (var r = 0; r < repeats; ++r) {
  var doc = new PDFDocument(scriptArgs[0]);
  var n = doc.countPages();
  count = 0;
  var t0 = Date.now();
  for (var i = 0; i < n; ++i) {
    var page = doc.loadPage(i);
    var annots = page.getAnnotations();
    for (var j = 0; j < annots.length; ++j) {
      annots[j].update();
      ++count;
    }
  }
  var ms = Date.now() - t0;
  if (r == 0) first = ms;
  total += ms;
  // Free this run's document before the next, as the other side does.
  doc = null;
  page = null;
  annots = null;
  gc();
}
print(first + " " + (total / repeats) + " " + count);

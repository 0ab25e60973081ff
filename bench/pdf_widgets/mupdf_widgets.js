// MuPDF's own generator over every widget of a file: each widget is marked
// changed (its Rect set again) and updated. Prints milliseconds and count.
var doc = new PDFDocument(scriptArgs[0]);
var n = doc.countPages();
var count = 0;
var t0 = Date.now();
for (var i = 0; i < n; ++i) {
  var page = doc.loadPage(i);
  var widgets = page.getWidgets();
  for (var j = 0; j < widgets.length; ++j) {
    widgets[j].setRect(widgets[j].getRect());
    widgets[j].update();
    ++count;
  }
}
print((Date.now() - t0) + " " + count);

// A one-page PDF of annotations made by MuPDF's own createAnnotation, their
// appearances taken out again, for our generators to draw.
// usage: mutool run make_annot_mutool_fixtures.js OUT.pdf
var doc = new PDFDocument();
doc.insertPage(-1, doc.addPage([0, 0, 600, 800], 0, {}, ""));
var page = doc.loadPage(0);

function make(type, setup) {
  var a = page.createAnnotation(type);
  setup(a);
  return a;
}

make("Square", function (a) {
  a.setRect([40, 40, 160, 120]);
  a.setColor([0, 0, 1]);
  a.setInteriorColor([1, 1, 0]);
  a.setBorder(3);
});
make("Circle", function (a) {
  a.setRect([200, 40, 320, 140]);
  a.setColor([1, 0, 0]);
  a.setBorder(2);
});
make("Highlight", function (a) {
  a.setQuadPoints([[40, 200, 240, 200, 40, 220, 240, 220]]);
});
make("Underline", function (a) {
  a.setQuadPoints([[40, 240, 240, 240, 40, 260, 240, 260], [40, 270, 140, 270, 40, 300, 140, 300]]);
});
make("StrikeOut", function (a) {
  a.setQuadPoints([[300, 200, 500, 200, 300, 230, 500, 230]]);
});
make("Ink", function (a) {
  a.setInkList([[[40, 400], [80, 350], [120, 400], [160, 350], [200, 400], [240, 350], [280, 400]]]);
  a.setColor([0, 0.5, 0]);
  a.setBorder(2);
});
make("Ink", function (a) {
  a.setInkList([[[320, 400], [360, 350]], [[380, 400], [420, 360], [460, 400]]]);
  a.setColor([0, 0, 0]);
});
make("Polygon", function (a) {
  a.setVertices([[40, 500], [140, 460], [240, 520], [140, 580]]);
  a.setColor([0, 0, 0]);
});

var annots = page.getAnnotations();
for (var i = 0; i < annots.length; ++i) annots[i].getObject().delete("AP");
doc.save(scriptArgs[0], "");

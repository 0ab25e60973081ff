package vorksuite.ocr;

// The Java binding's ocr_to_pdf: an auto-recognize job recognises the
// picture and saves it as PDF. The job calls back into its Java object
// (OcrAutoRecognizeJob) to load pages, make them and save the document.
//   javac -cp build/release/Java/java-classes -d classes Java/examples/OcrToPdf.java
//   java -Djava.library.path=<prefix>/lib:build/release/lib -cp classes:build/release/Java/java-classes \
//        vorksuite.ocr.OcrToPdf page.png page.pdf
public final class OcrToPdf {
  static void check(int status, String step) {
    if (status != 1) throw new IllegalStateException(step + ": status " + status);
  }

  public static void main(String[] args) {
    System.loadLibrary("vkocr");
    System.loadLibrary("vkocrjnitest"); // the picture loader the job object uses
    if (!Vkocr.OcrJniInit()) throw new IllegalStateException("no job class");
    long[] engine = new long[1], jobs = new long[1], job = new long[1];
    check(Vkocr.OcrEngineManagerCreateEngine(0, engine), "create engine");
    check(Vkocr.OcrEngineStartup(engine[0], null, null), "start engine"); // the installed data
    check(Vkocr.OcrEngineGetAutoRecognizeManager(engine[0], jobs), "job manager");
    VKOcrAutoRecognizeJobData data = new VKOcrAutoRecognizeJobData();
    data.ImageFileName = args[0];
    data.DocumentFileName = args[1];
    data.Format = 1; // PDF
    check(Vkocr.OcrAutoRecognizeManagerCreateJob(jobs[0], job, data), "create job");
    OcrAutoRecognizeJob object = new OcrAutoRecognizeJob();
    object.engine = engine[0];
    Vkocr.ManagedCallbacksAutoRecognizeSetObject(Vkocr.OcrEngineGetManagedCallbacks(engine[0]), job[0], object, true);
    check(Vkocr.OcrAutoRecognizeManagerRunJob(jobs[0], job[0]), "recognise and save");
    Vkocr.ManagedCallbacksAutoRecognizeSetObject(Vkocr.OcrEngineGetManagedCallbacks(engine[0]), job[0], null, false);
    check(Vkocr.OcrAutoRecognizeJobDestroy(job[0]), "destroy job");
    check(Vkocr.OcrEngineShutdown(engine[0]), "shut down");
    check(Vkocr.OcrEngineDestroy(engine[0]), "destroy engine");
  }
}

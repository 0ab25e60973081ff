package vorksuite.ocr;

import java.io.File;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import vorksuite.VorkPoint;
import vorksuite.VorkRect;
import vorksuite.forms.ocr2.VKOcrSettingDescriptor;

// Drives the OCR library through its Java natives and compares every answer
// with the C API's on the same call. Run with -Xcheck:jni; exits 1 on a failure.
public final class VkocrJniTest {
  static int failures = 0;
  static int checks = 0;

  static void check(boolean ok, String what) {
    ++checks;
    if (!ok) {
      ++failures;
      System.out.println("FAILED: " + what);
      new Throwable().printStackTrace(System.out);
    }
  }

  static void same(Object expected, Object actual, String what) {
    boolean ok = expected == null ? actual == null : expected.equals(actual);
    check(ok, what + ": expected <" + expected + "> got <" + actual + ">");
  }

  static void removeTree(File f) {
    File[] children = f.listFiles();
    if (children != null) for (File c : children) removeTree(c);
    f.delete();
  }

  static String langData;
  static String workDir;
  static long engine;
  static long settings;

  public static void main(String[] args) throws Exception {
    System.loadLibrary("vkocr");
    System.loadLibrary("vkocrjnitest");
    langData = args[0];
    workDir = Files.createTempDirectory("vkocrjni").toString();

    long resourcesBefore = CApi.resourceCount();
    check(Vkocr.OcrJniInit(), "OcrJniInit finds the job class");
    long handlesAfterInit = CApi.handleCount();
    long blocksBefore = CApi.blockCount();

    long[] out = new long[1];
    same(-13, Vkocr.OcrEngineManagerCreateEngine(0, new long[0]), "engine out-array without an element");
    same(1, Vkocr.OcrEngineManagerCreateEngine(0, out), "create engine");
    engine = out[0];
    same(1, Vkocr.OcrEngineStartup(engine, workDir, langData + ":" + System.getenv("VK_SPELL_DICTIONARY_DIR")), "start-up");
    same(1, Vkocr.OcrEngineIsStarted(engine), "started");
    check(Vkocr.OcrEngineGetManagedCallbacks(engine) != 0, "start-up installs the managed callbacks");
    same(false, CApi.hasCallbacksRecord(engine), "the Java bridge is not taken for a record of functions");
    same(1, Vkocr.OcrEngineGetSettingManager(engine, out), "setting manager");
    settings = out[0];

    settingsTests();
    engineFileTests();
    spellTests();
    omrTests();
    pageTests();
    runtimeFileTests();
    jobTests();
    edgeTests();
    kernelTextTests();

    same(1, Vkocr.OcrEngineShutdown(engine), "shut-down");
    same(1, Vkocr.OcrEngineDestroy(engine), "destroy engine");
    System.gc();
    same(handlesAfterInit, CApi.handleCount(), "global references after the test (only the job class stays)");
    same(resourcesBefore + 1, CApi.resourceCount(), "tracked resources after the test");
    same(blocksBefore, CApi.blockCount(), "kernel blocks after the test");
    removeTree(new File(workDir));
    System.out.println(checks + " checks, " + failures + " failed");
    System.exit(failures == 0 ? 0 : 1);
  }

  // ---- Settings ------------------------------------------------------------------------

  static void settingsTests() throws Exception {
    int[] count = new int[1];
    same(0, Vkocr.OcrSettingManagerGetSettingCount(0, count), "setting count of a null manager");
    same(1, Vkocr.OcrSettingManagerGetSettingCount(settings, count), "setting count");
    same(CApi.getSettingCount(settings), count[0], "setting count against C");
    Object[] all = Vkocr.OcrSettingManagerGetSettingDescriptors(settings, new int[1]);
    check(all != null && all.length == count[0], "descriptor array");
    int integers = 0;
    for (int i = 0; i < count[0]; ++i) {
      String name = Vkocr.OcrSettingManagerGetSettingName(settings, i);
      same(CApi.getSettingName(settings, i), name, "setting name " + i);
      VKOcrSettingDescriptor d = new VKOcrSettingDescriptor();
      same(1, Vkocr.OcrSettingManagerGetSettingDescriptor(settings, name, d), "descriptor " + name);
      int[] ints = new int[6];
      String[] texts = new String[4];
      same(1, CApi.getDescriptor(settings, name, ints, texts), "C descriptor " + name);
      same(ints[0], d._ValueType, name + " value type");
      same(ints[1], d._IntegerMinimumValue, name + " minimum");
      same(ints[2], d._IntegerMaximumValue, name + " maximum");
      same(ints[3], d._StringMaximumLength, name + " string length");
      same(ints[4] != 0, d._EnumIsFlags, name + " flags");
      same(ints[5] != 0, d._StringNullAllowed, name + " null allowed");
      same(texts[0], d._Name, name + " name");
      same(texts[1], d._FriendlyName, name + " friendly name");
      same(texts[2], d._Units, name + " units");
      same(texts[3], d._EnumMemberFriendlyNames, name + " members");
      same(texts[0], ((VKOcrSettingDescriptor) all[i])._Name, "array descriptor " + i);
      same(CApi.getValue(settings, name), Vkocr.OcrSettingManagerGetValue(settings, name), "value of " + name);
      if (d._ValueType == 2) {
        ++integers;
        int[] mine = {-999}, theirs = {-999};
        same(CApi.getIntegerValue(settings, name, theirs), Vkocr.OcrSettingManagerGetIntegerValue(settings, name, mine),
             "integer status " + name);
        same(theirs[0], mine[0], "integer " + name);
        // A value past the maximum is refused alike.
        if (d._IntegerMaximumValue < Integer.MAX_VALUE) {
          same(CApi.setIntegerValue(settings, name, d._IntegerMaximumValue + 1),
               Vkocr.OcrSettingManagerSetIntegerValue(settings, name, d._IntegerMaximumValue + 1), "range " + name);
        }
      }
    }
    check(integers > 0, "some integer settings");

    String intName = "Recognition.Threading.MaximumThreads";
    same(1, Vkocr.OcrSettingManagerSetIntegerValue(settings, intName, 3), "set integer");
    int[] v = new int[1];
    CApi.getIntegerValue(settings, intName, v);
    same(3, v[0], "integer set through Java reads back in C");
    same(-13, Vkocr.OcrSettingManagerGetIntegerValue(settings, intName, new int[0]), "empty out-array is refused");
    same(-13, Vkocr.OcrSettingManagerGetIntegerValue(settings, null, v), "null name");
    same(-13, Vkocr.OcrSettingManagerGetIntegerValue(0, intName, v), "null manager");
    int[] dummy = new int[1];
    same(CApi.getIntegerValue(settings, "No.Such.Setting", dummy),
         Vkocr.OcrSettingManagerGetIntegerValue(settings, "No.Such.Setting", dummy), "unknown name status");

    // Round trips of each value type, and the settings file.
    for (int i = 0; i < count[0]; ++i) {
      String name = Vkocr.OcrSettingManagerGetSettingName(settings, i);
      int[] type = new int[1];
      Vkocr.OcrSettingManagerGetSettingValueType(settings, name, type);
      if (type[0] == 5) {
        boolean[] b = new boolean[1];
        same(1, Vkocr.OcrSettingManagerGetBooleanValue(settings, name, b), "boolean " + name);
        same(1, Vkocr.OcrSettingManagerSetBooleanValue(settings, name, !b[0]), "flip " + name);
        boolean[] after = new boolean[1];
        Vkocr.OcrSettingManagerGetBooleanValue(settings, name, after);
        same(!b[0], after[0], "boolean round trip " + name);
        same(after[0] ? "True" : "False", CApi.getValue(settings, name).substring(0, 1).toUpperCase()
            + CApi.getValue(settings, name).substring(1).toLowerCase(), "boolean in C " + name);
        Vkocr.OcrSettingManagerSetBooleanValue(settings, name, b[0]);
      } else if (type[0] == 4) {
        double[] d = new double[1];
        same(1, Vkocr.OcrSettingManagerGetDoubleValue(settings, name, d), "double " + name);
        same(1, Vkocr.OcrSettingManagerSetDoubleValue(settings, name, d[0]), "double set " + name);
      } else if (type[0] == 3) {
        String text = Vkocr.OcrSettingManagerGetEnumValueAsString(settings, name);
        check(text != null, "enum text " + name);
        same(1, Vkocr.OcrSettingManagerSetEnumValueAsString(settings, name, text), "enum text set " + name);
        int[] e = new int[1];
        same(1, Vkocr.OcrSettingManagerGetEnumValue(settings, name, e), "enum " + name);
        same(1, Vkocr.OcrSettingManagerSetEnumValue(settings, name, e[0]), "enum set " + name);
      } else if (type[0] == 6) {
        String s = Vkocr.OcrSettingManagerGetStringValue(settings, name);
        same(CApi.getValue(settings, name), s, "string " + name);
      }
    }
    File file = new File(workDir, "settings.xml");
    VKOcrSettingsWriteOptions options = new VKOcrSettingsWriteOptions();
    options._Formatted = 1;
    options._Indent = "\t".toCharArray();
    same(-13, Vkocr.OcrSettingManagerSaveFile(settings, file.getPath(), null), "save without options");
    same(1, Vkocr.OcrSettingManagerSaveFile(settings, file.getPath(), options), "save settings");
    String saved = new String(Files.readAllBytes(file.toPath()), "UTF-8");
    check(saved.contains("vorksuite_ocr_settings") && saved.contains("\n\t<"), "settings file with a tab indent");
    same(1, Vkocr.OcrSettingManagerSetIntegerValue(settings, intName, 5), "change before load");
    same(1, Vkocr.OcrSettingManagerLoadFile(settings, file.getPath()), "load settings");
    CApi.getIntegerValue(settings, intName, v);
    same(3, v[0], "the loaded file restores the value");
    Vkocr.OcrSettingManagerSetIntegerValue(settings, intName, 0);
  }

  // ---- Engine file names ------------------------------------------------------------------

  static void engineFileTests() {
    same("/data/langs/VORK.en.bin", Vkocr.OcrEngineGetEngineFile("/data/langs", true, "VORK.%s.bin", "en"), "directory and name");
    same("/VORK.en.bin", Vkocr.OcrEngineGetEngineFile("/", true, "VORK.%s.bin", "en"), "root directory");
    same("VORK.en.bin", Vkocr.OcrEngineGetEngineFile("/data", false, "VORK.%s.bin", "en"), "without directory");
    same(CApi.engineFile("/d", 1, "VORK.%s.bin", "de", 260), Vkocr.OcrEngineGetEngineFile("/d", true, "VORK.%s.bin", "de"),
         "against C");
    // A folder longer than 260 bytes still gives the whole name.
    StringBuilder deep = new StringBuilder();
    while (deep.length() < 400) deep.append("/folder");
    same(deep + "/VORK.en.bin", Vkocr.OcrEngineGetEngineFile(deep.toString(), true, "VORK.%s.bin", "en"), "long folder");
    // A character outside the Basic Multilingual Plane is four UTF-8 bytes, not six.
    String music = "/d\uD834\uDD1E";
    String built = Vkocr.OcrEngineGetEngineFile(music, true, "VORK.%s.bin", "en");
    same(music + "/VORK.en.bin", built, "supplementary character");
  }

  // ---- Spelling ----------------------------------------------------------------------------

  static void spellTests() {
    long[] out = new long[1];
    same(1, Vkocr.OcrEngineGetSpellCheckManager(engine, out), "spell-check manager");
    long manager = out[0];
    int[] english = new int[1];
    same(1, Vkocr.OcrLanguageManagerGetLanguageValue("en", english), "language value of en");
    same("en", Vkocr.OcrLanguageManagerGetLanguageName(english[0]), "language name");
    int[] engineKind = new int[1];
    same(1, Vkocr.OcrSpellCheckManagerGetSpellCheckEngine(manager, engineKind), "spell engine");
    if (engineKind[0] != 1) same(1, Vkocr.OcrSpellCheckManagerSetSpellCheckEngine(manager, 1), "built-in checker");
    same(1, Vkocr.OcrSpellCheckManagerGetSpellChecker(manager, english[0], out), "English checker");
    long checker = out[0];
    check(checker != 0, "checker handle");

    VKSpellCheckerResult result = new VKSpellCheckerResult();
    same(1, Vkocr.SpellCheckSpell(checker, "recieve", result, null), "spell a misspelled word");
    int[] c = new int[43];
    String[] suggestions = new String[20];
    same(1, CApi.spell(checker, "recieve", c, suggestions), "C spell");
    same(false, result._IsWordCorrect, "misspelled");
    same(c[0] != 0, result._IsWordCorrect, "verdict against C");
    same(c[2], result._SuggestionCount, "suggestion count against C");
    check(result._SuggestionCount > 0, "there are suggestions");
    check(Arrays.asList(result.suggestions).contains("receive"), "receive is suggested");
    for (int i = 0; i < result._SuggestionCount; ++i) {
      same(suggestions[i], result.suggestions[i], "suggestion " + i);
      same(i, result.setCalls[i], "setSuggestionWord index " + i);
    }
    int weights = Math.min(5, result._SuggestionCount);
    for (int i = 0; i < weights; ++i) same(c[3 + i], result._SuggestionsWeights[i], "weight " + i);
    for (int i = 0; i < result._SuggestionCount; ++i) same(c[23 + i], result._SuggestionsEditDistances[i], "distance " + i);

    VKSpellCheckerResult good = new VKSpellCheckerResult();
    same(1, Vkocr.SpellCheckerIsWordCorrect(checker, "receive", good, null), "a correct word");
    same(true, good._IsWordCorrect, "receive is correct");

    VKSpellCheckerOptions options = new VKSpellCheckerOptions();
    same(1, Vkocr.SpellCheckGetOptions(checker, options), "options");
    int oldMax = options._MaximumWordLength;
    options._MaximumWordLength = 33;
    options._IgnoreAllCapsWords = !options._IgnoreAllCapsWords;
    same(1, Vkocr.SpellCheckSetOptions(checker, options), "set options");
    VKSpellCheckerOptions back = new VKSpellCheckerOptions();
    Vkocr.SpellCheckGetOptions(checker, back);
    same(33, back._MaximumWordLength, "options round trip");
    same(options._IgnoreAllCapsWords, back._IgnoreAllCapsWords, "flag round trip");
    options._MaximumWordLength = oldMax;
    options._IgnoreAllCapsWords = !options._IgnoreAllCapsWords;
    Vkocr.SpellCheckSetOptions(checker, options);

    same(1, Vkocr.SpellCheckAddUserWord(checker, "Zqxwv"), "user word");
    VKSpellCheckerResult user = new VKSpellCheckerResult();
    Vkocr.SpellCheckSpell(checker, "Zqxwv", user, null);
    same(true, user._IsWordCorrect, "user word is correct");
    same(true, user._IsUserWord, "user word flag");
    same(1, Vkocr.SpellCheckRemoveUserWord(checker, "Zqxwv"), "remove user word");
    int[] lang = new int[1];
    same(1, Vkocr.SpellCheckGetLanguage(checker, lang), "checker language");
    same(english[0], lang[0], "checker language value");
    same(-13, Vkocr.SpellCheckSpell(0, "x", result, null), "null checker");

    VKOcrRubbishWord rubbish = new VKOcrRubbishWord();
    same(1, Vkocr.SpellCheckerGetRubbishWord("xqzkvw", rubbish), "rubbish word");
    same(true, rubbish._IsAllAlpha, "all letters");
    VKOcrRubbishWord word = new VKOcrRubbishWord();
    Vkocr.SpellCheckerGetRubbishWord("the", word);
    check(word._Likelihood > rubbish._Likelihood, "a real word is likelier than rubbish");
  }

  // ---- OMR options -------------------------------------------------------------------------

  static void omrTests() {
    long[] out = new long[1];
    same(1, Vkocr.OcrEngineGetZoneManager(engine, out), "zone manager");
    long zones = out[0];
    VKOcrOmrOptions omr = new VKOcrOmrOptions();
    same(1, Vkocr.OcrZoneManagerGetOMROptions(zones, omr), "OMR options");
    int[] c = new int[4];
    same(1, CApi.getOmr(zones, c), "C OMR options");
    same('0', omr._StateRecognitionCharacters[0], "default unfilled state");
    same('1', omr._StateRecognitionCharacters[1], "default filled state");
    same(c[0], omr._FrameDetectionMethod, "frame method against C");
    same(c[1], omr._Sensitivity, "sensitivity against C");
    omr._StateRecognitionCharacters = new char[] {'N', 'Y'};
    omr._Sensitivity = c[1] == 1 ? 2 : 1;
    same(1, Vkocr.OcrZoneManagerSetOMROptions(zones, omr), "set OMR options");
    CApi.getOmr(zones, c);
    same((int) 'N', c[2], "state character set in C");
    same((int) 'Y', c[3], "second state character set in C");
    same(omr._Sensitivity, c[1], "sensitivity set in C");
    same(-13, Vkocr.OcrZoneManagerGetOMROptions(zones, null), "OMR options without an object");
  }

  // ---- Pages and zones -----------------------------------------------------------------------

  static class Progress {
    final Set<String> threads = ConcurrentHashMap.newKeySet();
    final List<Integer> percentages = new ArrayList<>();

    public synchronized int doCallback(VKOcrProgressData data) {
      threads.add(Thread.currentThread().getName());
      percentages.add(data._Percentage);
      return 1;
    }
  }

  static VKOcrZone zone(String name, int left, int top, int right, int bottom) {
    VKOcrZone z = new VKOcrZone();
    Vkocr.OcrZoneDefault(z);
    z._Name = name;
    z._Bounds = new VorkRect(left, top, right, bottom);
    return z;
  }

  static void compareZone(long page, int index, VKOcrZone z, String what) {
    int[] ints = new int[15];
    String[] name = new String[1];
    byte[] data = new byte[256];
    same(1, CApi.getZone(page, index, ints, name, data), what + " in C");
    same(ints[0], z._Id, what + " id");
    same(ints[1], z._ZoneType, what + " type");
    same(ints[2], z._Language, what + " language");
    same(ints[3] != 0, z._IsEngineZone, what + " engine zone");
    same(ints[4], z._CharacterFilters, what + " filters");
    same(ints[5], z._ViewPerspective, what + " view");
    same(ints[6], z._TextDirection, what + " direction");
    same(ints[7], z._TextStyle, what + " style");
    same(ints[8], z._ForeColor, what + " fore colour");
    same(ints[9], z._BackColor, what + " back colour");
    same(ints[10] + "," + ints[11] + "," + ints[12] + "," + ints[13],
         z._Bounds.left + "," + z._Bounds.top + "," + z._Bounds.right + "," + z._Bounds.bottom, what + " bounds");
    same(ints[14], (int) (z._FontRatio * 1000), what + " font ratio");
    same(name[0], z._Name, what + " name");
    check(Arrays.equals(data, z._EngineData), what + " engine data");
  }

  static void pageTests() throws Exception {
    long bitmap = CApi.newWhitePage(2480, 3508);
    check(bitmap != 0, "page bitmap");
    Progress progress = new Progress();
    long[] out = new long[1];
    same(1, Vkocr.OcrPageFromBitmap(engine, out, bitmap, 0, progress), "page from bitmap");
    long page = out[0];
    check(!progress.percentages.isEmpty(), "progress while the page is made");
    same(2480, Vkocr.OcrPageGetWidth(page), "width");
    same(3508, Vkocr.OcrPageGetHeight(page), "height");
    same(300, Vkocr.OcrPageGetDpiX(page), "dpi");
    same(1, Vkocr.OcrPageGetBitsPerPixel(page), "bits per pixel");

    // Sharing modes: the page image's alone, or both.
    int before = CApi.pageSharingMode(page);
    same(1, Vkocr.OcrPageSetPageImageSharingMode(page, before == 1 ? 0 : 1), "page image sharing mode");
    same(before, Vkocr.OcrPageGetBitmapSharingMode(page), "the page's own mode is unchanged");
    Vkocr.OcrPageSetBitmapSharingMode(page, 0);
    same(0, CApi.pageSharingMode(page), "both modes set");
    same(-814, Vkocr.OcrPageSetPageImageSharingMode(0, 1), "null page");

    VKOcrZone first = zone("Heading", 100, 100, 1200, 300);
    first._EngineData = new byte[300];
    for (int i = 0; i < 300; ++i) first._EngineData[i] = (byte) (i + 1);
    first._ForeColor = 0x123456;
    first._FontRatio = 0.5;
    same(1, Vkocr.OcrPageAddZone(page, first), "add zone");
    VKOcrZone noBounds = zone("None", 0, 0, 10, 10);
    noBounds._Bounds = null;
    same(-1, Vkocr.OcrPageAddZone(page, noBounds), "a zone without bounds");
    VKOcrPlainZone plain = new VKOcrPlainZone();
    plain._Language = first._Language;
    plain._FontRatio = 1.0;
    plain._Name = "Body \u00e9t\u00e9";
    plain._Bounds = new VorkRect(100, 400, 2000, 3000);
    same(1, Vkocr.OcrPageAddZone(page, plain), "a zone class without engine data");
    same(2, CApi.zoneCount(page), "zones in C");
    int[] n = new int[1];
    same(1, Vkocr.OcrPageGetZoneCount(page, n), "zone count");
    same(2, n[0], "two zones");
    for (int i = 0; i < 2; ++i) {
      VKOcrZone got = new VKOcrZone();
      same(1, Vkocr.OcrPageGetZoneAt(page, i, got), "zone " + i);
      compareZone(page, i, got, "zone " + i);
    }
    VKOcrZone got = new VKOcrZone();
    Vkocr.OcrPageGetZoneAt(page, 0, got);
    same("Heading", got._Name, "zone name");
    same(256, got._EngineData.length, "engine data length");
    same((byte) 256, got._EngineData[255], "the first 256 bytes are kept");
    same(0x123456, got._ForeColor, "colour");
    VKOcrZone second = new VKOcrZone();
    Vkocr.OcrPageGetZoneAt(page, 1, second);
    same("Body \u00e9t\u00e9", second._Name, "UTF-8 zone name");
    int[] index = new int[1];
    same(1, Vkocr.OcrPageIndexOfZone(page, second, index), "index of zone");
    same(1, index[0], "index");
    same(1, Vkocr.OcrPageHitTestZone(page, new VorkPoint(150, 150), index), "hit test");
    same(0, index[0], "hit zone");
    second._TextStyle = 3;
    same(1, Vkocr.OcrPageSetZoneAt(page, 1, second), "set zone");
    VKOcrZone changed = new VKOcrZone();
    Vkocr.OcrPageGetZoneAt(page, 1, changed);
    same(3, changed._TextStyle, "zone changed");
    compareZone(page, 1, changed, "changed zone");

    int[] status = new int[1];
    int[] map = Vkocr.OcrPageGetSortedZonesIndexMap(page, null, status);
    same(1, status[0], "sorted zones");
    check(map != null && map.length == 2, "sorted map");
    same(1, Vkocr.OcrPageSetZoneCustomData(page, 0, 0), "custom data");
    long[] custom = {7};
    same(1, Vkocr.OcrPageGetZoneCustomData(page, 0, custom), "custom data back");
    same(0L, custom[0], "no custom data");
    same(-13, Vkocr.OcrPageGetZoneCustomData(page, 0, new long[0]), "custom data without room");

    // A table zone with cells.
    VKOcrZone table = zone("Table", 100, 3100, 1100, 3400);
    table._ZoneType = 1;
    same(1, Vkocr.OcrPageAddZone(page, table), "table zone");
    VKOcrZoneCell[] cells = new VKOcrZoneCell[2];
    for (int i = 0; i < 2; ++i) {
      cells[i] = new VKOcrZoneCell();
      cells[i]._Bounds = new VorkRect(100 + 500 * i, 3100, 600 + 500 * i, 3400);
      cells[i]._LeftBorderWidth = 2 + i;
      cells[i]._BackgroundColor = 0xFFEEDD;
      cells[i]._LeftBorderStyle = 1;
    }
    same(1, Vkocr.OcrPageSetZoneCells(page, 2, cells), "set cells");
    Object[] back = Vkocr.OcrPageGetZoneCells(page, 2, status);
    same(1, status[0], "get cells status");
    check(back != null && back.length == 2, "two cells");
    int[] c = new int[2 * 19];
    same(2, CApi.getCells(page, 2, c), "cells in C");
    for (int i = 0; back != null && i < back.length; ++i) {
      VKOcrZoneCell cell = (VKOcrZoneCell) back[i];
      same(c[19 * i], cell._Bounds.left, "cell left " + i);
      same(c[19 * i + 4], cell._CellType, "cell type " + i);
      same(c[19 * i + 5], cell._BackgroundColor, "cell colour " + i);
      same(c[19 * i + 14], cell._LeftBorderWidth, "cell border width " + i);
      same(2 + i, cell._LeftBorderWidth, "border width round trip " + i);
    }
    Object[] none = Vkocr.OcrPageGetZoneCells(page, 0, status);
    same(1, status[0], "cells of a text zone");
    same(0, none == null ? -1 : none.length, "no cells");

    // Zones file with write options; an indent of 12 characters keeps 9.
    File zonesFile = new File(workDir, "zones.xml");
    VKOcrXmlWriteOptions xml = new VKOcrXmlWriteOptions();
    xml._Formatted = 7;
    xml._Indent = "abcdefghijkl";
    same(1, Vkocr.OcrPageSaveZonesFile(page, zonesFile.getPath(), 1, xml), "save zones file");
    String zonesText = new String(Files.readAllBytes(zonesFile.toPath()), "UTF-8");
    check(zonesText.contains("\nabcdefghi<") && !zonesText.contains("abcdefghij"), "indent cut to nine bytes");
    same(1, Vkocr.OcrPageClearZones(page), "clear zones");
    same(0, CApi.zoneCount(page), "no zones");
    same(1, Vkocr.OcrPageLoadZonesFile(page, zonesFile.getPath(), 1), "load zones file");
    same(3, CApi.zoneCount(page), "zones loaded");
    VKOcrZone loaded = new VKOcrZone();
    Vkocr.OcrPageGetZoneAt(page, 1, loaded);
    same("Body \u00e9t\u00e9", loaded._Name, "zone name through the file");
    same(1, Vkocr.OcrPageRemoveZoneAt(page, 2), "remove the table");

    // Recognised characters set by the application, read back, and words.
    VKOcrPageCharacters chars = new VKOcrPageCharacters();
    chars.InitPageChars(2);
    String[] texts = {"Hi all", "ok"};
    for (int z = 0; z < 2; ++z) {
      String t = texts[z];
      chars.zones[z].InitZoneChars(t.length());
      for (int i = 0; i < t.length(); ++i) {
        VKOcrCharacter ch = chars.zones[z].chars[i];
        ch._Code = t.charAt(i);
        ch._Confidence = 90;
        ch._Bounds_left = 100 + 40 * i;
        ch._Bounds_top = 120 + 400 * z;
        ch._Bounds_right = 130 + 40 * i;
        ch._Bounds_bottom = 170 + 400 * z;
        ch._FontSize = 12.5f;
        ch._WordIsCertain = true;
        ch._Positions = i == t.length() - 1 ? 8 : (t.charAt(i + 1) == ' ' ? 4 : 0);
      }
    }
    // Without a recognition engine the page is not recognised, and refuses
    // characters as the C API does; the conversions run through the words.
    same(-13, Vkocr.OcrPageSetRecognizedCharacters(page, chars), "characters on a page not recognised");
    same(0, Vkocr.OcrPageIsRecognized(page), "not recognised");
    VKOcrPageCharacters read = new VKOcrPageCharacters();
    int readStatus = Vkocr.OcrPageGetRecognizedCharacters(page, read);
    same(1, readStatus, "characters of a page not recognised");
    same(0, read._ZoneCharacterCount, "no character lists");
    same(CApi.pageText(page, -1), Vkocr.OcrPageGetText(page, -1), "page text against C");
    VKOcrWords words = new VKOcrWords();
    same(1, Vkocr.OcrPageGetZoneWords(chars, 0, words), "zone words");
    check(words.words.length >= 2, "two words in zone 0");
    if (words.words.length >= 2) {
      same("Hi", words.words[0]._Value, "first word");
      same(100, words.words[0]._Bounds_left, "first word left");
    }
    VKOcrRecognizeStatistics stats = new VKOcrRecognizeStatistics();
    int statsStatus = Vkocr.OcrPageGetRecognizeStatistics(page, stats);
    check(statsStatus == 1 || stats._RecognizedCharacters == -5, "statistics status passes through");
    VKOcrWords noWords = new VKOcrWords();
    same(-1, Vkocr.OcrPageSetRecognizedCharacters(page, new VKOcrBrokenPageCharacters()), "characters without zone objects");
    same(-1, Vkocr.OcrPageGetZoneWords(new VKOcrBrokenPageCharacters(), 0, noWords), "words of broken characters");
    VKOcrWords emptyWords = new VKOcrWords();
    same(1, Vkocr.OcrPageGetZoneWords(chars, 1, emptyWords), "words of zone 1");
    same("ok", emptyWords.words.length == 1 ? emptyWords.words[0]._Value : null, "the one word of zone 1");

    // Area options and page copy.
    int[] areaStatus = new int[1];
    same(null, Vkocr.OcrPageGetAreaOptions(page, new int[0]), "area options without status room");
    same(null, Vkocr.OcrPageGetAreaOptions(0, areaStatus), "area options of a null page");
    same(-814, areaStatus[0], "null page status");
    OcrPageAreaOptions area = new OcrPageAreaOptions();
    area._area = new VorkRect(50, 60, 1500, 2000);
    area._intersectPercentage = 70;
    same(1, Vkocr.OcrPageSetAreaOptions(page, area), "set area");
    OcrPageAreaOptions areaBack = (OcrPageAreaOptions) Vkocr.OcrPageGetAreaOptions(page, areaStatus);
    same(1, areaStatus[0], "area status");
    same("(50,60,1500,2000)", areaBack == null ? null : areaBack._area.toString(), "area round trip");
    same(70, areaBack == null ? 0 : areaBack._intersectPercentage, "intersect round trip");
    same(1, Vkocr.OcrPageSetAreaOptions(page, null), "clear area");

    // The overlay record belongs to the caller, who frees it.
    long[] overlay = new long[1];
    int overlayStatus = Vkocr.OcrPageGetOverlayBitmap(page, overlay);
    same(1, overlayStatus, "overlay bitmap");
    if (overlayStatus == 1) same(1, Vkocr.OcrMemoryFree(overlay[0]), "overlay record freed by its owner");

    // Bitmap-changed thunk around preprocessing, progress on the caller's thread.
    OcrPage javaPage = new OcrPage();
    long[] thunk = new long[1];
    same(-13, Vkocr.AllocThunkHandle(javaPage, new long[0]), "thunk without room");
    same(1, Vkocr.AllocThunkHandle(javaPage, thunk), "thunk");
    same(1, Vkocr.OcrPageSetBitmapChangedCallback(page, thunk[0]), "bitmap-changed callback");
    Progress pre = new Progress();
    int preStatus = Vkocr.OcrPageAutoPreprocess(page, 0xFF, pre);
    check(preStatus == 1, "preprocess " + preStatus);
    same(1, Vkocr.OcrPageSetBitmapChangedCallback(page, 0), "callback removed");
    same(1, Vkocr.FreeThunkHandle(thunk[0]), "thunk freed");
    same(1, Vkocr.FreeThunkHandle(0), "free of no thunk");
    VKOcrAutoPreprocessValues values = new VKOcrAutoPreprocessValues();
    same(1, Vkocr.OcrPageGetAutoPreprocessValues(page, values), "preprocess values");
    same(false, values._IsInverted, "white page is not inverted");

    // Managed objects of a page and a document.
    Object marker = new Object();
    Vkocr.OcrPageSetManagedObject(page, marker);
    check(Vkocr.OcrPageGetManagedObject(page) != null, "page managed object");
    Vkocr.OcrPageSetManagedObject(page, marker);
    Vkocr.OcrPageSetManagedObject(page, null);
    same(null, Vkocr.OcrPageGetManagedObject(page), "page managed object cleared");

    long[] docs = new long[1];
    same(1, Vkocr.OcrEngineGetDocumentManager(engine, docs), "document manager");
    long[] doc = new long[1];
    same(-13, Vkocr.OcrDocumentManagerCreateDocument(docs[0], new long[0], 1, null), "document without room");
    same(1, Vkocr.OcrDocumentManagerCreateDocument(docs[0], doc, 1, null), "in-memory document");
    Vkocr.OcrDocumentSetManagedObject(doc[0], marker);
    Vkocr.OcrDocumentSetManagedDocumentWriterObject(doc[0], marker);
    check(Vkocr.OcrDocumentGetManagedObject(doc[0]) != null, "document managed object");
    long[] copy = new long[1];
    same(1, Vkocr.OcrPageCopy(page, copy), "page copy");
    Vkocr.OcrPageSetManagedObject(copy[0], marker);
    same(1, Vkocr.OcrDocumentAddPage(doc[0], copy[0]), "add page");
    int[] pages = new int[1];
    same(1, Vkocr.OcrDocumentGetPageCount(doc[0], pages), "page count");
    same(1, pages[0], "one page");
    boolean[] inMemory = new boolean[1];
    same(1, Vkocr.OcrDocumentIsInMemory(doc[0], inMemory), "in memory");
    same(true, inMemory[0], "in-memory flag");
    Progress saving = new Progress();
    File txt = new File(workDir, "page.txt");
    same(1, Vkocr.OcrDocumentSave(doc[0], txt.getPath(), 5, saving), "save as text");
    String saved = new String(Files.readAllBytes(txt.toPath()), "UTF-8");
    check(txt.exists(), "saved text file");
    check(!saving.percentages.isEmpty(), "saving reports progress");
    // Destroying the document releases the objects of the document and its page.
    same(1, Vkocr.OcrDocumentDestroy(doc[0]), "destroy document");

    // Language detection over the manager: English (the data here) is scored
    // on the blank page, which gives no zone (-1), German has no data (-1);
    // both scores and the first index come back, and the page keeps no zones.
    long[] languageManager = new long[1];
    same(1, Vkocr.OcrEngineGetLanguageManager(engine, languageManager), "language manager");
    int[] candidates = {1, 4};
    int[] scores = {55, 55};
    int[] bestIndex = {7};
    same(1, Vkocr.OcrLanguageManagerDetectLanguage(languageManager[0], page, candidates, scores, 100, bestIndex),
         "detect language");
    same(-1, scores[0], "English score of a blank page");
    same(-1, scores[1], "German score without data");
    same(0, bestIndex[0], "best index");
    same(0, CApi.zoneCount(page), "detection removes the zones");
    same(-13, Vkocr.OcrLanguageManagerDetectLanguage(languageManager[0], page, candidates, new int[1], 100, bestIndex),
         "a score array shorter than the languages");
    same(-13, Vkocr.OcrLanguageManagerDetectLanguage(languageManager[0], page, new int[0], new int[0], 100, bestIndex),
         "no candidate");

    same(1, Vkocr.OcrPageDestroy(page), "destroy page");
    CApi.freeBitmap(bitmap);
  }

  // ---- Runtime-file callback ------------------------------------------------------------------

  static class RuntimeFiles {
    final List<String> names = new ArrayList<>();

    public int OcrRuntimeFileCallback(long engine, VKOcrRuntimeFile file) {
      names.add(file.FileName);
      File f = new File(langData, file.FileName);
      if (!f.exists()) return -1490;
      file.FullPath = f.getPath();
      return 1;
    }
  }

  static void runtimeFileTests() {
    long[] out = new long[1];
    same(1, Vkocr.OcrEngineManagerCreateEngine(0, out), "second engine");
    long second = out[0];
    RuntimeFiles files = new RuntimeFiles();
    long thunk = Vkocr.OcrEngineSetRuntimeFileCallback(second, files, 0);
    check(thunk != 0, "runtime-file thunk");
    same(1, Vkocr.OcrEngineStartup(second, workDir, null), "start-up through the callback");
    check(files.names.contains("VORK.en.bin"), "the callback was asked for the English data");
    same(1, Vkocr.OcrEngineShutdown(second), "shut-down");
    same(0L, Vkocr.OcrEngineSetRuntimeFileCallback(second, null, 0), "callback cleared");
    same(0L, Vkocr.OcrEngineSetRuntimeFileCallback(second, null, thunk), "thunk freed");
    same(1, Vkocr.OcrEngineDestroy(second), "destroy second engine");
  }

  // ---- Auto-recognize jobs on the thread pool ---------------------------------------------------

  static class JobCallbacks {
    final Set<String> threads = ConcurrentHashMap.newKeySet();
    final List<Integer> operations = java.util.Collections.synchronizedList(new ArrayList<>());
    final CountDownLatch done = new CountDownLatch(1);
    volatile int finalStatus = 12345;

    public int ocrAutoRecognizeRunJobCallback(VKOcrAutoRecognizeRunJobCallbackData data) {
      threads.add(Thread.currentThread().getName());
      if (data.IsCompleted) {
        finalStatus = data.Status;
        done.countDown();
      }
      return 1;
    }

    public int ocrAutoRecognizeJobOperationCallback(VKOcrAutoRecognizeJobOperationCallbackData data) {
      threads.add(Thread.currentThread().getName());
      operations.add(data.Operation);
      return 1;
    }

    final List<String> lines = java.util.Collections.synchronizedList(new ArrayList<>());

    public void traceLineCallback(long job, int category, String text) {
      lines.add(text);
    }
  }

  static void jobTests() throws Exception {
    long[] out = new long[1];
    same(1, Vkocr.OcrEngineGetAutoRecognizeManager(engine, out), "auto-recognize manager");
    long manager = out[0];
    File picture = new File(workDir, "page.png");
    same(1, CApi.writePng(picture.getPath(), 1240, 1754), "input picture");
    JobCallbacks callbacks = new JobCallbacks();
    long runThunk = Vkocr.OcrAutoRecognizeManagerSetRunJobCallback(manager, callbacks, 0);
    long operationThunk = Vkocr.OcrAutoRecognizeManagerSetJobOperationCallback(manager, callbacks, 0);
    long traceThunk = Vkocr.OcrAutoRecognizeManagerSetTraceWriteCallback(callbacks, 0);
    VKOcrAutoRecognizeManagerOptions options = new VKOcrAutoRecognizeManagerOptions();
    same(1, Vkocr.OcrAutoRecognizeManagerGetOptions(manager, options), "manager options");
    options.TraceCallback = traceThunk;
    options.JobErrorMode = 1;
    same(1, Vkocr.OcrAutoRecognizeManagerSetOptions(manager, options), "set manager options");
    VKOcrAutoRecognizeManagerOptions back = new VKOcrAutoRecognizeManagerOptions();
    Vkocr.OcrAutoRecognizeManagerGetOptions(manager, back);
    same(traceThunk, back.TraceCallback, "trace thunk round trip");
    same(1, back.JobErrorMode, "error mode round trip");

    VKOcrAutoRecognizeJobData data = new VKOcrAutoRecognizeJobData();
    data.ImageFileName = picture.getPath();
    data.DocumentFileName = new File(workDir, "job.txt").getPath();
    data.Format = 5;
    data.JobName = "java job";
    long[] job = new long[1];
    same(1, Vkocr.OcrAutoRecognizeManagerCreateJob(manager, job, data), "create job");
    VKOcrAutoRecognizeJobData dataBack = new VKOcrAutoRecognizeJobData();
    same(1, Vkocr.OcrAutoRecognizeJobGetJobData(job[0], dataBack), "job data");
    same("java job", dataBack.JobName, "job name round trip");
    same(1, Vkocr.OcrAutoRecognizeJobGetJobData(0, dataBack), "job data of a null job");

    OcrAutoRecognizeJob javaJob = new OcrAutoRecognizeJob();
    javaJob.engine = engine;
    long managed = Vkocr.OcrEngineGetManagedCallbacks(engine);
    Vkocr.ManagedCallbacksAutoRecognizeSetObject(managed, job[0], javaJob, true);
    check(Vkocr.ManagedCallbacksAutoRecognizeJobGetObject(managed, job[0]) == javaJob, "job object");
    Vkocr.OcrAutoRecognizeJobSetAfterRunAsyncCleanupFunction(job[0]);
    String main = Thread.currentThread().getName();
    same(1, Vkocr.OcrAutoRecognizeManagerRunJobAsync(manager, job[0]), "run the job on the thread pool");
    check(callbacks.done.await(120, TimeUnit.SECONDS), "the run ends");
    check(!callbacks.threads.isEmpty() && !callbacks.threads.contains(main), "callbacks came from pool threads: "
        + callbacks.threads);
    check(callbacks.operations.contains(2), "the load operation was reported");
    check(javaJob.calls.contains("started") && javaJob.calls.contains("completed"), "job object calls " + javaJob.calls);
    check(javaJob.calls.contains("load 1"), "the page was loaded through Java");
    same(1, callbacks.finalStatus, "the job's status");
    int[] errors = new int[3 * 16];
    int errorCount = CApi.jobErrors(job[0], errors);
    if (errorCount == 0) {
      check(javaJob.completedWithNull, "no errors: managedCompleted got null");
    } else {
      same(errorCount, javaJob.errors == null ? -1 : javaJob.errors.length, "errors handed to Java");
      for (int i = 0; javaJob.errors != null && i < Math.min(errorCount, 16); ++i) {
        same(errors[3 * i], javaJob.errors[i].ImagePageNumber, "error page " + i);
        same(errors[3 * i + 1], javaJob.errors[i].Operation, "error operation " + i);
        same(errors[3 * i + 2], javaJob.errors[i].Status, "error status " + i);
      }
    }
    check(new File(data.DocumentFileName).exists(), "the job's document");
    check(!javaJob.progressThreads.isEmpty() && !javaJob.progressThreads.contains(main),
          "saving progress reached Java on pool threads: " + javaJob.progressThreads);
    check(!javaJob.threads.contains(main), "job object called from pool threads");
    check(!callbacks.lines.isEmpty(), "trace lines arrived");
    same(null, Vkocr.ManagedCallbacksAutoRecognizeJobGetObject(managed, job[0]), "the cleanup released the job object");
    same(1, Vkocr.OcrAutoRecognizeJobDestroy(job[0]), "destroy job");

    options.TraceCallback = 0;
    Vkocr.OcrAutoRecognizeManagerSetOptions(manager, options);
    same(0L, Vkocr.OcrAutoRecognizeManagerSetTraceWriteCallback(null, traceThunk), "trace thunk freed");
    same(0L, Vkocr.OcrAutoRecognizeManagerSetRunJobCallback(manager, null, 0), "run-job callback with no thunk");
    same(0L, Vkocr.OcrAutoRecognizeManagerSetRunJobCallback(manager, null, runThunk), "run-job thunk freed");
    same(0L, Vkocr.OcrAutoRecognizeManagerSetJobOperationCallback(manager, null, 0), "operation callback cleared");
    same(0L, Vkocr.OcrAutoRecognizeManagerSetJobOperationCallback(manager, null, operationThunk), "operation thunk freed");
  }

  // ---- Edge cases ------------------------------------------------------------------------------

  static void edgeTests() {
    // Texts beyond the Basic Multilingual Plane survive both text forms.
    String clef = "a\uD834\uDD1Eb\u00e9";
    same(clef, Vkocr.OcrEncodingToUTF8(clef), "wide text with a supplementary character");
    same(clef, Vkocr.OcrEncodingFromUTF8(clef), "narrow text with a supplementary character");

    // Writer options: the record size is stamped by format, unknown formats are refused untouched.
    long[] docs = new long[1];
    Vkocr.OcrEngineGetDocumentManager(engine, docs);
    long record = CApi.alloc(512);
    Vkocr.OcrDocumentManagerSetOptions(docs[0], 13, record);
    same(208, CApi.readInt(record), "ALTO options size");
    CApi.release(record);
    record = CApi.alloc(512);
    same(-13, Vkocr.OcrDocumentManagerSetOptions(docs[0], 14, record), "unknown format");
    same(0, CApi.readInt(record), "record untouched");
    same(-13, Vkocr.OcrDocumentManagerSetOptions(docs[0], -1, record), "negative format");
    CApi.release(record);

    // A page without zones has no reading order; a null progress object takes no reference.
    long bitmap = CApi.newWhitePage(600, 400);
    long handles = CApi.handleCount();
    long[] out = new long[1];
    same(1, Vkocr.OcrPageFromBitmap(engine, out, bitmap, 0, null), "page without progress");
    same(handles, CApi.handleCount(), "no global reference without a progress object");
    int[] status = {99};
    same(null, Vkocr.OcrPageGetSortedZonesIndexMap(out[0], null, status), "no zones, no map");
    check(status[0] != 99, "the status is written");
    same(null, Vkocr.OcrPageGetSortedZonesIndexMap(out[0], null, new int[0]), "no status room");
    same(-13, Vkocr.OcrPageGetZoneCount(out[0], null), "null out-array");
    // A name longer than the record's 80 bytes keeps 79 and its terminator.
    StringBuilder longName = new StringBuilder();
    for (int i = 0; i < 100; ++i) longName.append('n');
    VKOcrZone named = zone(longName.toString(), 10, 10, 200, 200);
    same(1, Vkocr.OcrPageAddZone(out[0], named), "zone with a long name");
    VKOcrZone back = new VKOcrZone();
    same(1, Vkocr.OcrPageGetZoneAt(out[0], 0, back), "zone with a long name back");
    same(79, back._Name.length(), "name cut to the record");
    compareZone(out[0], 0, back, "long-named zone");
    same(-13, Vkocr.OcrPageGetDeskewAngle(out[0], new int[0]), "empty out-array");
    same(0, Vkocr.OcrPageIsInverted(0, new boolean[1]), "inversion of a null page");
    same(1, Vkocr.OcrPageDestroy(out[0]), "destroy page");
    CApi.freeBitmap(bitmap);
  }

  // ---- The kernel's text services ---------------------------------------------------------------

  static String hex(byte[] bytes) {
    StringBuilder b = new StringBuilder();
    for (byte x : bytes) b.append(String.format("%02X", x & 0xFF));
    return b.toString();
  }

  static void kernelTextTests() {
    String mixed = "a\u00e9\u20ac\uD834\uDD1E";
    same("61C3A9E282ACF09D849E", hex(CApi.narrow(mixed, 64)), "real UTF-8, four bytes beyond the BMP");
    same("61C3A9", hex(CApi.narrow(mixed, 5)), "cut at a character boundary");
    same("61C3A9E282AC", hex(CApi.narrow(mixed, 10)), "no half of a four-byte character");
    same("61", hex(CApi.narrow("a\u0000b", 16)), "U+0000 ends a narrow text");
    same("EFBFBD78", hex(CApi.narrow("\uD800x", 16)), "an unpaired surrogate becomes U+FFFD");
    StringBuilder longAscii = new StringBuilder();
    for (int i = 0; i < 1000; ++i) longAscii.append((char) ('a' + i % 26));
    same(longAscii.toString(), new String(CApi.narrow(longAscii.toString(), 4000)), "a long text off the stack");
    same(10, CApi.narrow(longAscii.toString(), 11).length, "a long text cut to its buffer");
    same("[97, 119070, 98]", Arrays.toString(CApi.wide("a\uD834\uDD1Eb", 16)), "surrogate pairs joined");
    same("[65533, 98]", Arrays.toString(CApi.wide("\uDC00b", 16)), "a lone low surrogate");
    same("[97, 98]", Arrays.toString(CApi.wide("abc", 3)), "wide text cut to its count");
    same("\uD834\uDD1E", CApi.fromUtf8(new byte[] {(byte) 0xF0, (byte) 0x9D, (byte) 0x84, (byte) 0x9E}),
         "a Java string of four-byte UTF-8");
    same("\uFFFD(", CApi.fromUtf8(new byte[] {(byte) 0xC3, (byte) 0x28}), "a broken sequence");
    same("\uFFFD\uFFFD", CApi.fromUtf8(new byte[] {(byte) 0xC0, (byte) 0xAF}), "an overlong form");
    same("\uFFFD", CApi.fromUtf8(new byte[] {(byte) 0xED, (byte) 0xA0, (byte) 0x80}).substring(0, 1), "an encoded surrogate");
  }
}

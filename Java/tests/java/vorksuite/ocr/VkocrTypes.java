// The Java objects the natives read and write, with the members they name.
package vorksuite.ocr;

import vorksuite.VorkRect;

class VKOcrZone {
  int _Id, _ZoneType, _Language, _CharacterFilters, _ViewPerspective, _TextDirection, _TextStyle, _ForeColor, _BackColor;
  boolean _IsEngineZone;
  double _FontRatio;
  byte[] _EngineData;
  VorkRect _Bounds = new VorkRect();
  String _Name;
}

// A zone class without the optional engine-data field.
class VKOcrPlainZone {
  int _Id, _ZoneType, _Language, _CharacterFilters, _ViewPerspective, _TextDirection, _TextStyle, _ForeColor, _BackColor;
  boolean _IsEngineZone;
  double _FontRatio;
  VorkRect _Bounds = new VorkRect();
  String _Name;
}

class VKOcrZoneCell {
  int _CellType, _BackgroundColor, _LeftBorderColor, _TopBorderColor, _RightBorderColor, _BottomBorderColor;
  int _LeftBorderStyle, _TopBorderStyle, _RightBorderStyle, _BottomBorderStyle;
  int _LeftBorderWidth, _TopBorderWidth, _RightBorderWidth, _BottomBorderWidth, _BackgroundFillStyle;
  VorkRect _Bounds = new VorkRect();
}

class VKOcrCharacter {
  int _Code, _GuessCode1, _GuessCode2, _Confidence, _Positions, _Base, _CellIndex, _LeadingSpaces,
      _LeadingSpacesConfidence, _FontStyles, _Language, _Color;
  float _FontSize;
  boolean _WordIsCertain;
  int _Bounds_left, _Bounds_top, _Bounds_right, _Bounds_bottom, _ActualBase, _BackgroundColor, _GuessConfidence1,
      _GuessConfidence2;
}

class VKOcrZoneCharacters {
  int _CharacterCount;
  VKOcrCharacter[] chars = new VKOcrCharacter[0];

  void InitZoneChars(int count) {
    _CharacterCount = count;
    chars = new VKOcrCharacter[count];
    for (int i = 0; i < count; ++i) chars[i] = new VKOcrCharacter();
  }

  VKOcrCharacter getChar(int i) {
    return chars[i];
  }
}

class VKOcrPageCharacters {
  int _ZoneCharacterCount;
  VKOcrZoneCharacters[] zones = new VKOcrZoneCharacters[0];

  void InitPageChars(int count) {
    _ZoneCharacterCount = count;
    zones = new VKOcrZoneCharacters[count];
    for (int i = 0; i < count; ++i) zones[i] = new VKOcrZoneCharacters();
  }

  VKOcrZoneCharacters getZoneChars(int i) {
    return zones[i];
  }
}

// Page characters whose zones lack the getChar method.
class VKOcrBrokenPageCharacters {
  int _ZoneCharacterCount = 1;

  VKOcrZoneCharacters getZoneChars(int i) {
    return null;
  }
}

class VKOcrWord {
  String _Value;
  int _Bounds_left, _Bounds_top, _Bounds_right, _Bounds_bottom, _FirstCharacterIndex, _LastCharacterIndex;
  int _ActualBaseStartPoint_x, _ActualBaseStartPoint_y, _ActualBaseEndPoint_x, _ActualBaseEndPoint_y;
}

class VKOcrWords {
  VKOcrWord[] words = new VKOcrWord[0];

  void InitOcrWords(int count) {
    words = new VKOcrWord[count];
    for (int i = 0; i < count; ++i) words[i] = new VKOcrWord();
  }

  VKOcrWord getWord(int i) {
    return words[i];
  }
}

class VKSpellCheckerOptions {
  boolean _IgnoreHtml, _IgnoreWordsWithDigits, _IgnoreAllCapsWords, _OcrMode, _EnableTraining, _BusinessCardMode;
  int _MaximumWordLength, _MaximumEditDistance, _MinimumWordLength;
}

class VKSpellCheckerResult {
  boolean _IsWordCorrect, _IsUserWord;
  int _SuggestionCount;
  String[] suggestions = new String[20];
  int[] setCalls = new int[0];
  int[] _SuggestionsWeights = new int[5];
  int[] _SuggestionsEditDistances = new int[20];

  void setSuggestionWord(String word, int index) {
    suggestions[index] = word;
    int[] calls = java.util.Arrays.copyOf(setCalls, setCalls.length + 1);
    calls[setCalls.length] = index;
    setCalls = calls;
  }
}

class VKOcrRubbishWord {
  double _Likelihood, _TriGramAverage, _TriGramMaximum, _TriGramMinimum, _BiGramAverage, _BiGramMaximum, _BiGramMinimum;
  boolean _IsAllAlpha, _IsAllUpperDigit, _IsRubbish;
}

class VKOcrXmlWriteOptions {
  int _Encoding, _Formatted;
  String _Indent;
}

class VKOcrSettingsWriteOptions {
  int _Encoding, _Formatted;
  char[] _Indent;
}

class OcrPageAreaOptions {
  VorkRect _area = new VorkRect();
  boolean _useTextZone;
  int _intersectPercentage;
}

class VKOcrOmrOptions {
  int _FrameDetectionMethod, _Sensitivity;
  char[] _StateRecognitionCharacters = new char[2];
}

class VKOcrAutoPreprocessValues {
  boolean _IsInverted;
  int _RotationAngle, _DeskewAngle;
}

class VKOcrRecognizeStatistics {
  int _RecognizedCharacters = -5, _RecognizedWords = -5, _RejectedCharacters = -5;
}

class VKOcrAutoRecognizeManagerOptions {
  boolean UseThreads;
  long TraceCallback;
  int JobErrorMode, PreprocessPageCommands;
}

class VKOcrAutoRecognizeJobData {
  String ImageFileName, DocumentFileName, ZonesFileName, JobName;
  int FirstPageNumber, LastPageNumber, Format;
}

class VKOcrProgressData {
  int _FirstPageIndex, _LastPageIndex, _CurrentPageIndex, _Operation, _Percentage;
}

class VKOcrRuntimeFile {
  String FileName, Guid, FullPath;
  int Mode;
}

class VKOcrAutoRecognizeRunJobCallbackData {
  int Status;
  long Job;
  boolean IsCompleted;
}

class VKOcrAutoRecognizeJobOperationCallbackData {
  int Status, Operation, ImagePageNumber, Format;
  long Job, PageBitmap, Document, Page;
  boolean IsPostOperation;
}

class VKOcrAutoRecognizeManagerJobError {
  int ImagePageNumber, Operation, Status;

  VKOcrAutoRecognizeManagerJobError(int page, int operation, int status) {
    ImagePageNumber = page;
    Operation = operation;
    Status = status;
  }
}

class VKOcrPageSortedZonesIndexMapOptions {}

class VKOcrDetectedLanguages {
  int[] languages = new int[0];

  void setCount(int count) {
    languages = new int[count];
  }

  void setLanguage(int i, int language) {
    languages[i] = language;
  }
}

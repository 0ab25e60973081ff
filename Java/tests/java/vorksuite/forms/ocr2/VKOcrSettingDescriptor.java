package vorksuite.forms.ocr2;

public class VKOcrSettingDescriptor {
  public int _ValueType, _IntegerMinimumValue, _IntegerMaximumValue, _StringMaximumLength;
  public double _DoubleMinimumValue, _DoubleMaximumValue;
  public boolean _EnumIsFlags, _StringNullAllowed;
  public String _Name, _FriendlyName, _Units, _EnumMemberFriendlyNames;
}

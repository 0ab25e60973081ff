// Enumeration values as member-name texts and back. Members are a ","
// separated list; in a set of flags member 0 names the empty set and member
// i stands for bit i-1.
#ifndef VKOCR_ENUMTEXT_H
#define VKOCR_ENUMTEXT_H

#include <cstdint>

// Allocating form: *text is a new kernel allocation, or no text for a plain
// value without a member.
int32_t EnumValueToText(int32_t value, char** text, int32_t isFlags, const char* members);
// Into the caller's buffer of size bytes (cut to it); an empty text when there is no member.
int32_t EnumValueToTextBuffer(int32_t value, char* buffer, uint32_t size, int32_t isFlags, const char* members);
// -1768 for no text or, in a plain enumeration, not exactly one matching member.
int32_t EnumValueFromText(int32_t* value, const char* text, int32_t isFlags, const char* members);
// Number of members in the list.
int32_t EnumMemberCount(const char* members);

#endif

// Vextal_String: in-place helpers for zero-terminated 8-bit texts. Lengths and sizes are
// counts of characters (bytes); nothing here knows about locales.
#pragma once

// Reverses the first iLen characters in place. False for a null or empty text.
bool ReverseString(char* pszText, int iLen);

// White space is exactly: the terminator, tab, line feed, carriage return and blank.
bool IsWhiteSpace(char c);

// Index of the last character at or before iStart that is not white space, or -1.
int LastNonWhiteSpace(const char* pszText, int iStart);

// Cuts trailing / leading white space in place and returns the new length. A length below 1
// is returned unchanged and the text is not touched.
int RTrim(char* pszText, int iLen);
int LTrim(char* pszText, int iLen);
int LTrim(char* pszText);

// Writes pszInput into pszOutput (capacity iMaxSz, terminator included) with a ',' between
// every three characters left of each '.'. Never truncates: when the result does not fit,
// the fatal error report ends the process. Returns pszOutput.
char* FormatDoubleString(char* pszOutput, int iMaxSz, const char* pszInput);

// Compares two texts without regard to ASCII letter case (no locale): <0, 0 or >0.
int CompareTextNoCase(const char* pszA, const char* pszB);

// Vextal_ByteSize: a byte count as a short text with a power-of-1024 unit ("1.50 KB").
#pragma once

#include <stdint.h>

// The magnitude of iPrecision is the number of decimals; a negative precision prints plain
// bytes (the unit B) without decimals. The text is cut to iMaxSz, never written past it.
char* FormatByteSize(int64_t iValue, int iPrecision, char* pszOutput, int iMaxSz);

// FormatByteSize with the precision -2.
char* FormatByteSizeDefault(int64_t iValue, char* pszOutput, int iMaxSz);

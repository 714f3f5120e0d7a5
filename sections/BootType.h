// The boot type section, with the boot type read through a given metric reader.
#pragma once

#include "SystemMetrics.h"

// Writes "- Boot Type : " and the line for SM_CLEANBOOT as pfnMetric reports it: 0 normal,
// 1 fail-safe, 2 fail-safe with network; any other value leaves the header alone.
BOOL WriteBootTypeInfoWith(BYTE toFile, HWND hList, SystemMetricReader pfnMetric);

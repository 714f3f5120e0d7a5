// The display section, with the metrics read through a given metric reader.
#pragma once

#include "SystemMetrics.h"

BOOL WriteDisplayInfoWith(BYTE toFile, HWND hList, SystemMetricReader pfnMetric);

// The mouse section, with the metrics read through a given metric reader.
#pragma once

#include "SystemMetrics.h"

BOOL WriteMouseInfoWith(BYTE toFile, HWND hList, SystemMetricReader pfnMetric);

// The sections that print system metrics read them through a function of GetSystemMetrics'
// form, so that a test can hand in values no test machine has (a fail-safe boot, a swapped
// mouse).
#pragma once

#include <windows.h>

typedef int(WINAPI* SystemMetricReader)(int iIndex);

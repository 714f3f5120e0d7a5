// Vextal_Window: placing top-level windows. Each centring helper reads rectangles in screen
// coordinates and moves the window without touching its size or Z order.
#pragma once

#include <windows.h>

// Centres hWnd on the primary screen, lifted by half a caption height so the window looks
// centred with its title bar. Returns the result of the move.
BOOL CenterWindow(HWND hWnd);

// Centres hWnd over hWndOther; with hWndOther null, on the screen as CenterWindow does.
BOOL CenterOverWindow(HWND hWnd, HWND hWndOther);

// Centres hWnd over its parent or owner (GetParent), or on the screen when it has none.
BOOL CenterOverParent(HWND hWnd);

// Answers WM_PAINT for a window that draws nothing itself: BeginPaint and EndPaint validate
// the update region, so the message is not sent again and again.
void PaintNothing(HWND hWnd);

// Vextal_Window: placing, painting and closing top-level windows. Each centring helper reads
// rectangles in screen coordinates and moves the window without touching its size or Z order.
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

// Ends a modal dialog and destroys its window at once, whatever asked for the close. The
// dialog's loop only looks at its end once a posted message arrives, and the wake-up that
// EndDialog posts goes with the window: a close sent from another program would leave the
// loop waiting, so one more is posted to the thread.
void EndModalDialog(HWND hWnd);

// iPixels at 96 DPI as many pixels at the system's DPI (the screen's LOGPIXELSX), rounded. A
// program that declares itself DPI-aware draws at that scale: dialogs grow with their font,
// a size it sets in pixels must grow with them. Gives iPixels when the DPI cannot be read.
int ScaleForSystemDpi(int iPixels);

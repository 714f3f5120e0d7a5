// Vextal_Scratch: room on the heap for a Windows call to write a text into before it is known
// to have succeeded. The helpers copy the text out to their caller's buffer only then, so a
// helper that fails leaves its caller's buffer as it was.
#pragma once

#include <windows.h>

class ScratchText {
public:
    // Zero-filled room for iSize characters; Text() is null for a size below 1 or when the
    // heap has no room.
    explicit ScratchText(int iSize)
        : m_pszText(iSize > 0 ? (char*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY,
                                                 (SIZE_T)iSize)
                              : NULL)
    {
    }
    ~ScratchText()
    {
        if (m_pszText != NULL)
            HeapFree(GetProcessHeap(), 0, m_pszText);
    }
    ScratchText(const ScratchText&) = delete;
    ScratchText& operator=(const ScratchText&) = delete;

    char* Text() const { return m_pszText; }

private:
    char* m_pszText;
};

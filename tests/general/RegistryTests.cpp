// The registry readers against values of every shape, under a key of this test's own in
// HKEY_CURRENT_USER.
#include "ScopedRegistryValue.h"
#include "TestSupport.h"
#include "Vextal_Registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string.h>

static const char TEST_KEY[] = "Software\\Corvale tests\\general registry";

class RegistryReaders : public testing::Test {
protected:
    void SetUp() override
    {
        Set("Text", REG_SZ, std::string("hello", 6));
        Set("Multi", REG_MULTI_SZ, std::string("first\0second\0\0", 14));
        Set("Dword", REG_DWORD, std::string("\x78\x56\x34\x12", 4));
        Set("Two bytes", REG_BINARY, std::string("\x34\x12", 2));
        Set("Five bytes", REG_BINARY, std::string("\x01\x02\x03\x04\x05", 5));
        Set("Empty", REG_SZ, std::string("", 1));
        Set("Long", REG_SZ, std::string(2000, 'L') + '\0');
        Set("Exact", REG_SZ, std::string(1023, 'E') + '\0');  // 1024 bytes with its terminator
        Set("Binary 1024", REG_BINARY, std::string(1024, 'B'));  // no zero byte anywhere
        Set("Binary 1025", REG_BINARY, std::string(1025, 'C'));
    }
    void TearDown() override
    {
        m_values.clear();
        RegDeleteKeyA(HKEY_CURRENT_USER, TEST_KEY);
    }
    void Set(const char* pszName, DWORD dwType, const std::string& data)
    {
        m_values.emplace_back(
            new ScopedRegistryValue(HKEY_CURRENT_USER, TEST_KEY, pszName, dwType, data));
        ASSERT_TRUE(m_values.back()->Ok()) << pszName;
    }

private:
    std::vector<std::unique_ptr<ScopedRegistryValue>> m_values;
};

TEST_F(RegistryReaders, GetRegistryValue)
{
    struct Case {
        const char* pszKey;
        const char* pszValue;
        bool bOk;
        DWORD dwError;  // when not bOk
        DWORD dwSize;   // size that comes back
        std::string data;
    } cases[] = {
        {TEST_KEY, "Text", true, 0, 6, std::string("hello", 6)},
        {TEST_KEY, "Multi", true, 0, 14, std::string("first\0second\0\0", 14)},
        {TEST_KEY, "Empty", true, 0, 1, std::string("", 1)},
        {TEST_KEY, "Exact", true, 0, 1024, std::string(1023, 'E') + '\0'},
        {TEST_KEY, "Binary 1024", true, 0, 1024, std::string(1024, 'B')},
        {TEST_KEY, "Long", false, ERROR_MORE_DATA, 2001, ""},
        {TEST_KEY, "Binary 1025", false, ERROR_MORE_DATA, 1025, ""},
        {TEST_KEY, "Missing", false, ERROR_FILE_NOT_FOUND, 1024, ""},
        {"Software\\Corvale tests\\no such key", "Text", false, ERROR_FILE_NOT_FOUND, 1024, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszValue);
        BYTE buffer[1024 + 16];
        memset(buffer, 0, 1024);
        memset(buffer + 1024, 'Z', 16);
        DWORD dwSize = 1024;
        SetLastError(0xDEADBEEF);
        bool bOk = GetRegistryValue(HKEY_CURRENT_USER, c.pszKey, c.pszValue, buffer, &dwSize);
        EXPECT_EQ(c.bOk, bOk);
        EXPECT_EQ(c.dwSize, dwSize);
        if (c.bOk) {
            EXPECT_EQ(c.data, std::string((const char*)buffer, dwSize));
        } else {
            EXPECT_EQ(c.dwError, GetLastError());
        }
        EXPECT_EQ(std::string(16, 'Z'), std::string((const char*)buffer + 1024, 16))
            << "written past the size offered";
    }
}

TEST_F(RegistryReaders, GetRegistryDWORD)
{
    struct Case {
        const char* pszKey;
        const char* pszValue;
        bool bOk;
        DWORD dwValue;
        DWORD dwError;
    } cases[] = {
        {TEST_KEY, "Dword", true, 0x12345678, 0},
        {TEST_KEY, "Two bytes", true, 0x1234, 0},  // missing high bytes are 0
        {TEST_KEY, "Empty", true, 0, 0},
        {TEST_KEY, "Five bytes", false, 0, ERROR_MORE_DATA},
        {TEST_KEY, "Missing", false, 0, ERROR_FILE_NOT_FOUND},
        {"Software\\Corvale tests\\no such key", "Dword", false, 0, ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszValue);
        DWORD dwValue = 0xCCCCCCCC;
        SetLastError(0xDEADBEEF);
        EXPECT_EQ(c.bOk, GetRegistryDWORD(HKEY_CURRENT_USER, c.pszKey, c.pszValue, &dwValue));
        EXPECT_EQ(c.dwValue, dwValue);
        if (!c.bOk) {
            EXPECT_EQ(c.dwError, GetLastError());
        }
    }
}

TEST_F(RegistryReaders, GetRegistryTextAlwaysEndsInsideTheBuffer)
{
    struct Case {
        const char* pszValue;
        bool bOk;
        std::string text;
    } cases[] = {
        {"Text", true, "hello"},
        {"Multi", true, "first"},
        {"Empty", true, ""},
        {"Exact", true, std::string(1023, 'E')},
        // No zero byte in the data: the byte kept back ends the text.
        {"Binary 1024", true, std::string(1024, 'B')},
        {"Binary 1025", false, ""},
        {"Long", false, ""},
        {"Missing", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszValue);
        char buffer[1025 + 16];
        memset(buffer, 'Q', sizeof(buffer));
        EXPECT_EQ(c.bOk, GetRegistryText(HKEY_CURRENT_USER, TEST_KEY, c.pszValue, buffer, 1025));
        if (c.bOk) {
            EXPECT_EQ(c.text, std::string(buffer, strnlen(buffer, 1025)));
            EXPECT_EQ('\0', buffer[1024]);
        } else {
            EXPECT_EQ(std::string(1025, 'Q'), std::string(buffer, 1025)) << "a failure wrote";
        }
        EXPECT_EQ(std::string(16, 'Q'), std::string(buffer + 1025, 16));
    }
}

// The lowest free handle slot goes to the next handle: a key left open by a reader keeps
// its slot, and the probe opened after the reads gets a different handle.
static HKEY ProbeHandle()
{
    HKEY hKey = NULL;
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, TEST_KEY, 0, KEY_READ, &hKey));
    RegCloseKey(hKey);
    return hKey;
}

TEST_F(RegistryReaders, KeysAreClosedOnEveryPath)
{
    struct Case {
        const char* pszName;
        void (*pfnRead)();
    } cases[] = {
        {"value read", [] {
             BYTE buffer[1024];
             DWORD dwSize = sizeof(buffer);
             GetRegistryValue(HKEY_CURRENT_USER, TEST_KEY, "Text", buffer, &dwSize);
         }},
        {"value too large", [] {
             BYTE buffer[1024];
             DWORD dwSize = sizeof(buffer);
             GetRegistryValue(HKEY_CURRENT_USER, TEST_KEY, "Long", buffer, &dwSize);
         }},
        {"value missing", [] {
             BYTE buffer[1024];
             DWORD dwSize = sizeof(buffer);
             GetRegistryValue(HKEY_CURRENT_USER, TEST_KEY, "Missing", buffer, &dwSize);
         }},
        {"number read", [] {
             DWORD dwValue = 0;
             GetRegistryDWORD(HKEY_CURRENT_USER, TEST_KEY, "Dword", &dwValue);
         }},
        {"number too large", [] {
             DWORD dwValue = 0;
             GetRegistryDWORD(HKEY_CURRENT_USER, TEST_KEY, "Five bytes", &dwValue);
         }},
        {"number missing", [] {
             DWORD dwValue = 0;
             GetRegistryDWORD(HKEY_CURRENT_USER, TEST_KEY, "Missing", &dwValue);
         }},
        {"text too large", [] {
             char szText[64];
             GetRegistryText(HKEY_CURRENT_USER, TEST_KEY, "Long", szText, sizeof(szText));
         }},
    };
    for (const Case& c : cases) {
        HKEY hBefore = ProbeHandle();
        c.pfnRead();
        EXPECT_EQ(hBefore, ProbeHandle()) << c.pszName << " left its key open";
    }
}

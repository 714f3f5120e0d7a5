// Sets or deletes one registry value for the length of a scope and puts back what was there
// before (or deletes it again when there was nothing). For tests that shape what a section
// reads; under HKLM\HARDWARE only in the private hardware prefix (see hardware-prefix.sh).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class ScopedRegistryValue {
public:
    // Sets the value to data of the given type (the bytes as they are: give string data its
    // terminating zero byte, or leave it out on purpose). The key is created when missing.
    ScopedRegistryValue(HKEY hRoot, const std::string& key, const std::string& name, DWORD dwType,
                        const std::string& data)
        : m_hRoot(hRoot), m_key(key), m_name(name)
    {
        Save();
        HKEY hKey = NULL;
        m_bOk = RegCreateKeyExA(m_hRoot, m_key.c_str(), 0, NULL, 0, KEY_SET_VALUE, NULL, &hKey,
                                NULL) == ERROR_SUCCESS;
        if (m_bOk) {
            m_bOk = RegSetValueExA(hKey, m_name.c_str(), 0, dwType, (const BYTE*)data.data(),
                                   (DWORD)data.size()) == ERROR_SUCCESS;
            RegCloseKey(hKey);
        }
    }

    // Deletes the value.
    ScopedRegistryValue(HKEY hRoot, const std::string& key, const std::string& name)
        : m_hRoot(hRoot), m_key(key), m_name(name)
    {
        Save();
        m_bOk = Delete();
    }

    ~ScopedRegistryValue()
    {
        if (!m_bHad) {
            Delete();
            return;
        }
        HKEY hKey = NULL;
        if (RegOpenKeyExA(m_hRoot, m_key.c_str(), 0, KEY_SET_VALUE, &hKey) == ERROR_SUCCESS) {
            RegSetValueExA(hKey, m_name.c_str(), 0, m_dwOldType, m_old.data(),
                           (DWORD)m_old.size());
            RegCloseKey(hKey);
        }
    }

    ScopedRegistryValue(const ScopedRegistryValue&) = delete;
    ScopedRegistryValue& operator=(const ScopedRegistryValue&) = delete;

    // Whether the value was set (or is now absent).
    bool Ok() const { return m_bOk; }

private:
    void Save()
    {
        HKEY hKey = NULL;
        if (RegOpenKeyExA(m_hRoot, m_key.c_str(), 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
            return;
        DWORD dwSize = 0;
        if (RegQueryValueExA(hKey, m_name.c_str(), NULL, &m_dwOldType, NULL, &dwSize) ==
            ERROR_SUCCESS) {
            m_old.resize(dwSize);
            m_bHad = RegQueryValueExA(hKey, m_name.c_str(), NULL, &m_dwOldType,
                                      m_old.empty() ? NULL : m_old.data(),
                                      &dwSize) == ERROR_SUCCESS;
            m_old.resize(dwSize);
        }
        RegCloseKey(hKey);
    }

    bool Delete()
    {
        HKEY hKey = NULL;
        LONG lResult = RegOpenKeyExA(m_hRoot, m_key.c_str(), 0, KEY_SET_VALUE, &hKey);
        if (lResult == ERROR_FILE_NOT_FOUND)
            return true;
        if (lResult != ERROR_SUCCESS)
            return false;
        lResult = RegDeleteValueA(hKey, m_name.c_str());
        RegCloseKey(hKey);
        return lResult == ERROR_SUCCESS || lResult == ERROR_FILE_NOT_FOUND;
    }

    HKEY m_hRoot;
    std::string m_key;
    std::string m_name;
    bool m_bOk = false;
    bool m_bHad = false;
    DWORD m_dwOldType = REG_NONE;
    std::vector<BYTE> m_old;
};

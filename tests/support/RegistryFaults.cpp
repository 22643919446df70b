/*
 * Linker-wrapped calls arrive here first. A listed name gets its error without the real function
 * being called; other names, and null ones, pass through unchanged.
 */
#include "RegistryFaults.h"

#include "registry/WinReg.h"

RegistryFaults& RegistryFaults::Get() {
    static RegistryFaults faults;
    return faults;
}

extern "C" {
LONG __real_RegDeleteKeyA(HKEY key, LPCSTR subKey);
LONG __real_RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                           DWORD size);

LONG __wrap_RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    if (subKey && RegistryFaults::Get().failDeleteKey.count(subKey)) return ERROR_ACCESS_DENIED;
    return __real_RegDeleteKeyA(key, subKey);
}

LONG __wrap_RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                           DWORD size) {
    // Runs before the failure check, so the observer also sees names whose write is then refused.
    if (name && RegistryFaults::Get().onSetValue) RegistryFaults::Get().onSetValue(name);
    if (name && RegistryFaults::Get().failSetValue.count(name)) return ERROR_CANTWRITE;
    return __real_RegSetValueExA(key, name, reserved, type, data, size);
}
}

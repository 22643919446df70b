#pragma once

#include <string>

#include "framework/face/CWinApp.h"

// The application object: fixes the operating mode when it is made, runs the
// start-up checks, then the main window.
class CAdminApp : public CWinApp {
public:
    CAdminApp();
    ~CAdminApp() override = default;

    BOOL InitInstance() override;
    BOOL OnIdle(LONG count) override;
    int DoMessageBox(LPCSTR prompt, UINT type, UINT helpId) override;
    // Creates the four root keys; nonzero when they all exist afterwards.
    int ConfigureRegistry();

    // Nonzero: registry-password mode. Written only by the constructor.
    BOOL m_bRegistryMode = FALSE;

protected:
    // The file of the loaded security library; empty when it cannot be found.
    virtual std::string SecurityLibraryPath() const;

private:
    BOOL CheckSecurityLibraryVersion();
    BOOL ApplyAuthenticationDomain();
    BOOL EnsureConfigured();
    BOOL EnsureGroup();
};

// The operating mode, read through the current application object.
inline bool IsRegistryMode() {
    auto* app = static_cast<CAdminApp*>(AfxGetApp());
    return app && app->m_bRegistryMode != 0;
}

#pragma once

#include <string>

#include "app/CAdminApp.h"

// The application object with the security library's file chosen by the test,
// since the fake is linked into the test program itself.
class StartupApp : public CAdminApp {
public:
    std::string libraryPath;

protected:
    std::string SecurityLibraryPath() const override { return libraryPath; }
};

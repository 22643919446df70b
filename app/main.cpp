/*
 * Hands the framework's entry point a factory for the application object and the version string.
 */
#include "app/CAdminApp.h"
#include "framework/face/AfxWinMain.h"
#include "res/Version.h"

namespace {
std::unique_ptr<CWinApp> CreateAdminApp() {
    return std::make_unique<CAdminApp>();
}
}  // namespace

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv, &CreateAdminApp, kVersionString);
}

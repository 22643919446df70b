#pragma once

#include <memory>

class CWinApp;

// The framework's entry: starts the toolkit, makes the one application object,
// runs its InitInstance, and returns the program's exit code.
int AfxWinMain(int argc, char** argv, std::unique_ptr<CWinApp> (*createApp)(), const char* version);

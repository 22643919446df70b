#include "framework/AfxWinMain.h"

#include <QApplication>

#include "framework/CWinApp.h"

int AfxWinMain(int argc, char** argv, std::unique_ptr<CWinApp> (*createApp)()) {
    QApplication toolkit(argc, argv);
    QApplication::setApplicationName("zepadmin");
    std::unique_ptr<CWinApp> app = createApp();
    // There is no message loop of its own: the program ends when InitInstance returns.
    app->InitInstance();
    return 0;
}

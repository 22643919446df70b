#include "framework/AfxWinMain.h"

#include <QApplication>
#include <memory>

#include "framework/CWinApp.h"

int AfxWinMain(int argc, char** argv, std::unique_ptr<CWinApp> (*createApp)(),
               const char* version) {
    QApplication toolkit(argc, argv);
    QApplication::setApplicationName("zepadmin");
    QApplication::setApplicationVersion(version);
    std::unique_ptr<CWinApp> app = createApp();
    // There is no message loop of its own: the program ends when InitInstance returns.
    app->InitInstance();
    app.reset();
    return 0;
}

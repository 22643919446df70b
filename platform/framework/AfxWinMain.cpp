#include "framework/AfxWinMain.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "framework/CDialog.h"
#include "framework/CWinApp.h"
#include "framework/MessageBoxScript.h"

namespace {

// Unattended runs (the program's own end-to-end test): ZEPADMIN_AUTOMATION lists
// the answers to the message boxes in order ("ok", "cancel", "yes", "no"); every
// dialog is closed with OK once it runs; a transcript goes to standard output.
std::unique_ptr<MessageBoxScript> StartAutomation() {
    const char* plan = std::getenv("ZEPADMIN_AUTOMATION");
    if (!plan) return nullptr;
    auto script = std::make_unique<MessageBoxScript>();
    std::istringstream answers(plan);
    std::string answer;
    while (std::getline(answers, answer, ',')) {
        if (answer == "ok") script->Answer(IDOK);
        if (answer == "cancel") script->Answer(IDCANCEL);
        if (answer == "yes") script->Answer(IDYES);
        if (answer == "no") script->Answer(IDNO);
    }
    CDialog::SetOpenHook([](CDialog& dialog) {
        std::printf("dialog %u\n", dialog.TemplateId());
        dialog.EndDialog(IDOK);
    });
    return script;
}

void PrintTranscript(const MessageBoxScript& script) {
    for (const MessageBoxScript::Call& call : script.Calls())
        std::printf("box [%s] %s\n", call.caption.c_str(), call.text.c_str());
    std::fflush(stdout);
}

}  // namespace

int AfxWinMain(int argc, char** argv, std::unique_ptr<CWinApp> (*createApp)(),
               const char* version) {
    QApplication toolkit(argc, argv);
    QApplication::setApplicationName("zepadmin");
    QApplication::setApplicationVersion(version);
    std::unique_ptr<MessageBoxScript> automation = StartAutomation();
    std::unique_ptr<CWinApp> app = createApp();
    // There is no message loop of its own: the program ends when InitInstance returns.
    app->InitInstance();
    app.reset();
    if (automation) PrintTranscript(*automation);
    return automation && automation->Unexpected() ? 3 : 0;
}

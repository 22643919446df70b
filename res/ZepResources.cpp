#include "res/Dialogs.h"
#include "res/HelpPages.h"
#include "res/Icon.h"
#include "res/StringTable.h"
#include "res/resource.h"

const ResourceTable& ZepResources() {
    static const ResourceTable table{
        ZepStringTable(),
        {&AboutBoxTemplate(), &MainWindowTemplate()},
        {{IDR_MAINFRAME, MainIcon()}},
        {{"ZEP Administrator Help", MainWindowHelp()}},
    };
    return table;
}

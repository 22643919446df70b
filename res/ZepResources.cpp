/*
 * Assembles strings, dialog templates, icon and help page into one table on the first call and
 * returns that same table afterwards; a new template must be added here too.
 */
#include "res/Dialogs.h"
#include "res/HelpPages.h"
#include "res/Icon.h"
#include "res/StringTable.h"
#include "res/resource.h"

const ResourceTable& ZepResources() {
    static const ResourceTable table{
        ZepStringTable(),
        {&AboutBoxTemplate(), &MainWindowTemplate(), &UserDetailsTemplate(), &PickUserTemplate(),
         &EnvVarTemplate(), &AccountTemplate(), &OptionsTemplate(), &AddByNameTemplate()},
        {{IDR_MAINFRAME, MainIcon(), MainIconDrawing()}},
        {{"ZEP Administrator Help", MainWindowHelp()}},
    };
    return table;
}

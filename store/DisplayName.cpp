/*
 * Reads the setting for how users are named and builds their list names by it; the style is a
 * global, 2 until LoadNameDisplay runs.
 */
#include "store/DisplayName.h"

#include "store/Settings.h"

int g_nNameDisplay = 2;

int LoadNameDisplay() {
    g_nNameDisplay = static_cast<int>(GetSettingDword("NameDisplay", 2));
    return g_nNameDisplay;
}

void FormatDisplayName(CString& output, LPCSTR userName, LPCSTR fullName) {
    // Without a full name the user name stands alone in every style, so that style 2 does not show
    // "anna ()".
    if (!fullName || !*fullName) {
        output = userName;
        return;
    }
    switch (g_nNameDisplay) {
        case 0:
            output = userName;
            break;
        case 1:
            output = fullName;
            break;
        case 2:
            output.Format("%s (%s)", userName, fullName);
            break;
        case 3:
            output.Format("%s (%s)", fullName, userName);
            break;
        default:
            break;
    }
}

CString ListedName(LPCSTR userName, LPCSTR fullName) {
    CString display;
    // Only a style outside 0..3 keeps what was there before.
    if (g_nNameDisplay < 0 || g_nNameDisplay > 3) display.Format("%s (%s)", userName, fullName);
    FormatDisplayName(display, userName, fullName);
    return display;
}

#pragma once

#include <cstddef>
#include <vector>

#include "registry/WinTypes.h"

class QIcon;

// The program's resources as the framework reads them: a string table, dialog
// templates, icons as XPM images (and scalable drawings), and help pages.

struct DialogItem {
    int id;
    const char* kind;  // "button", "static", "listbox", "edit", "combobox", "groupbox", "icon"
    const char* text;  // caption; for an icon, its resource id as text
    int x, y, cx, cy;  // dialog units, the whole drop-down height for a combo box
    DWORD style;
    bool visible = true;
    std::vector<const char*> entries{};  // a combo box's initial list
};

struct DialogTemplate {
    UINT id;
    const char* caption;
    int cx, cy;  // dialog units
    DWORD style;
    const char* fontName;
    int pointSize;
    std::vector<DialogItem> items;
};

struct StringEntry {
    UINT id;
    const char* text;
};

struct IconEntry {
    UINT id;
    const char* const* xpm;
    const char* drawing = nullptr;  // the same icon as SVG, when there is one
};

// A page of help. Its section for a dialog is the anchor named by HelpSection, as a
// help identifier on the platform is the dialog's own.
struct HelpPage {
    const char* name;  // the first page is the one the help command opens
    const char* html;
};

struct ResourceTable {
    std::vector<StringEntry> strings;
    std::vector<const DialogTemplate*> dialogs;
    std::vector<IconEntry> icons;
    std::vector<HelpPage> helpPages;
};

void AfxSetResources(const ResourceTable* table);
const ResourceTable* AfxGetResources();
const char* AfxFindString(UINT id);
const DialogTemplate* AfxFindDialog(UINT id);
// The anchor of a dialog's section in the help: "dialog-" and its template's id.
const char* HelpSection(UINT templateId, char* buffer, std::size_t size);
const char* const* AfxFindIcon(UINT id);
// The icon as shown: from its drawing when it has one, sharp at any size; else its
// image. A null icon when there is none.
QIcon AfxIcon(UINT id);

/*
 * Finds strings, dialog templates and icons by ID in one table the whole program shares. Until
 * AfxSetResources supplies it, these lookups give null or an empty icon. Only the pointer is kept,
 * so the table must outlive its use.
 */
#include "framework/face/Resources.h"

#include <QByteArray>
#include <QIcon>
#include <QPixmap>
#include <cstdio>

#include "framework/widgets/DrawingIconEngine.h"

namespace {
const ResourceTable* g_resources = nullptr;
}

void AfxSetResources(const ResourceTable* table) {
    g_resources = table;
}

const ResourceTable* AfxGetResources() {
    return g_resources;
}

const char* AfxFindString(UINT id) {
    if (!g_resources) return nullptr;
    for (const StringEntry& entry : g_resources->strings)
        if (entry.id == id) return entry.text;
    return nullptr;
}

const DialogTemplate* AfxFindDialog(UINT id) {
    if (!g_resources) return nullptr;
    for (const DialogTemplate* dialog : g_resources->dialogs)
        if (dialog->id == id) return dialog;
    return nullptr;
}

const char* HelpSection(UINT templateId, char* buffer, std::size_t size) {
    // ID 102 gives "dialog-102", 11 bytes with the terminator; a smaller buffer cuts it short.
    std::snprintf(buffer, size, "dialog-%u", templateId);
    return buffer;
}

QIcon AfxIcon(UINT id) {
    if (!g_resources) return {};
    for (const IconEntry& icon : g_resources->icons) {
        if (icon.id != id) continue;
        // The QIcon takes ownership of the engine.
        if (icon.drawing) return QIcon(new DrawingIconEngine(QByteArray(icon.drawing)));
        return icon.xpm ? QIcon(QPixmap(icon.xpm)) : QIcon();
    }
    return {};
}

// Null also for an entry that has only a drawing.
const char* const* AfxFindIcon(UINT id) {
    if (!g_resources) return nullptr;
    for (const IconEntry& icon : g_resources->icons)
        if (icon.id == id) return icon.xpm;
    return nullptr;
}

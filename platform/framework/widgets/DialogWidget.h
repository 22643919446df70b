#pragma once

#include <QDialog>
#include <QFont>
#include <vector>

#include "registry/WinTypes.h"

class DialogOwner;
struct DialogTemplate;
struct DialogItem;

// The Qt window behind a CDialog: routes closing, Escape and the window menu to it.
class DialogWidget : public QDialog {
public:
    // The owner outlives the window.
    DialogWidget(DialogOwner* owner, const DialogTemplate& dialogTemplate, QWidget* parent);
    QWidget* Item(int id) const;
    UINT TemplateId() const { return templateId_; }
    // Gives the focus to the first tab stop that can take it, in template order.
    void FocusFirstTabStop();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Build(const DialogTemplate& dialogTemplate);
    struct Placed {
        QWidget* widget;
        const DialogItem* item;
    };
    // Names every edit, list and combo box for assistive technology, as the platform
    // does: by the label beside or above it, else by the group box around it.
    void NameFields(const std::vector<Placed>& placed);
    QWidget* MakeItem(const struct DialogItem& item);
    void Connect(QWidget* widget, const struct DialogItem& item);

    DialogOwner* owner_;
    UINT templateId_ = 0;
    QMap<int, QWidget*> items_;
    QList<QWidget*> tabStops_;
    bool hookPosted_ = false;
};

// The font a template asks for, as drawn here: the platform's dialog font is the
// desktop's font, at the desktop's size.
QFont DialogFont(const DialogTemplate& dialogTemplate);
// The dialog font's base units: the average width of its letters and its height.
QSize DialogBaseUnits(const QFont& font);
// Dialog units to pixels for the dialog font: a quarter of the base width across,
// an eighth of the base height down.
QRect DialogUnitsToPixels(const QFont& font, int x, int y, int cx, int cy);

/*
 * Maps the platform's control calls onto Qt widgets. A wrapper holds a widget pointer and casts it
 * to the kind it needs on each call; a missing or different widget gives an error value or no
 * effect instead of a crash. Text crosses between the local 8-bit encoding and QString in
 * FromLocal and ToLocal. The DDX functions at the end move values between dialog members and
 * controls, in the direction that m_bSaveAndValidate sets.
 */
#include "framework/Controls.h"

#include <strings.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QValidator>

#include "framework/CDialog.h"
#include "framework/CWinApp.h"
#include "framework/UiLog.h"

namespace {

QString FromLocal(LPCSTR text) {
    return QString::fromLocal8Bit(text ? text : "");
}

CString ToLocal(const QString& text) {
    return CString(text.toLocal8Bit().toStdString());
}

template <class W>
W* As(QWidget* widget) {
    return qobject_cast<W*>(widget);
}

void LogEntry(QWidget* box, const char* what, LPCSTR text = nullptr) {
    // Checked first so that filling a long list does not build log lines nobody reads.
    if (!lcUiLists().isInfoEnabled()) return;
    // The first three characters of the object name are left out of the log.
    QString line = box->objectName().mid(3) + " " + what;
    if (text) line += " " + UiLogQuote(FromLocal(text));
    qCInfo(lcUiLists).noquote() << "list " + line;
}

}  // namespace

BOOL CWnd::EnableWindow(BOOL enable) {
    if (!widget_) return FALSE;
    BOOL wasDisabled = !widget_->isEnabled();
    widget_->setEnabled(enable);
    // The result is the former disabled state, not success: TRUE means the window was disabled
    // before.
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
    return widget_ && widget_->isEnabled();
}

BOOL CWnd::ShowWindow(BOOL show) {
    if (!widget_) return FALSE;
    BOOL wasVisible = widget_->isVisible();
    widget_->setVisible(show);
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
    // Asks whether the widget itself is hidden, so a control in a dialog not yet shown can still
    // count as visible, unlike the isVisible used in ShowWindow.
    return widget_ && !widget_->isHidden();
}

void CWnd::SetWindowText(LPCSTR text) {
    // Where the text goes depends on the widget: contents of an edit, caption of a button,
    // otherwise the window title. GetWindowText reads by the same order.
    if (auto* edit = As<QLineEdit>(widget_))
        edit->setText(FromLocal(text));
    else if (auto* button = As<QAbstractButton>(widget_))
        button->setText(FromLocal(text));
    else if (widget_)
        widget_->setWindowTitle(FromLocal(text));
}

void CWnd::GetWindowText(CString& text) const {
    if (auto* edit = As<QLineEdit>(widget_))
        text = ToLocal(edit->text());
    else if (auto* button = As<QAbstractButton>(widget_))
        text = ToLocal(button->text());
    else
        text = widget_ ? ToLocal(widget_->windowTitle()) : CString();
}

void CWnd::SetFocus() {
    if (widget_) widget_->setFocus();
}

int CButton::GetCheck() const {
    auto* button = As<QAbstractButton>(widget_);
    return button && button->isChecked() ? 1 : 0;
}

void CButton::SetCheck(int check) {
    if (auto* button = As<QAbstractButton>(widget_)) {
        // Setting the check from code must not run the handlers meant for a user's click.
        QSignalBlocker quiet(button);
        button->setChecked(check != 0);
    }
}

BOOL CEdit::SetReadOnly(BOOL readOnly) {
    auto* edit = As<QLineEdit>(widget_);
    if (!edit) return FALSE;
    edit->setReadOnly(readOnly);
    return TRUE;
}

namespace {

// Refuses an edit that would make the text longer than a number of bytes in the
// program's 8-bit encoding, which is how the system counts lengths.
class ByteLimit : public QValidator {
public:
    ByteLimit(int maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}
    State validate(QString& input, int&) const override {
        // Invalid makes the line edit reject the keystroke or paste. With a limit of 3 in UTF-8,
        // "aé" takes 3 bytes and is accepted, while "éé" takes 4 and is refused.
        return input.toLocal8Bit().size() <= maxBytes_ ? Acceptable : Invalid;
    }

private:
    int maxBytes_;
};

}  // namespace

void CEdit::SetLimitText(UINT maxBytes) {
    auto* edit = As<QLineEdit>(widget_);
    if (!edit) return;
    // The edit does not delete a replaced validator by itself; without this, old ones would stay
    // until the edit is destroyed. A limit of 0 then leaves no validator and so no limit.
    delete edit->validator();
    edit->setValidator(maxBytes ? new ByteLimit(static_cast<int>(maxBytes), edit) : nullptr);
}

// List boxes: changes made by the program send no notifications, as on the platform.
void CListBox::ResetContent() {
    if (auto* list = As<QListWidget>(widget_)) {
        QSignalBlocker quiet(list);
        list->clear();
        LogEntry(list, "emptied");
    }
}

// Returns the place where the entry landed, which in a sorted list need not be the end. A later
// insertion can shift that place, so callers should use it at once, as EntryNames::Add does.
int CListBox::AddString(LPCSTR text) {
    auto* list = As<QListWidget>(widget_);
    if (!list) return LB_ERR;
    QSignalBlocker quiet(list);
    int at = list->count();
    if (list->property("lbsSort").toBool()) {
        // Case-blind order; an equal entry goes after those already there.
        const char* key = text ? text : "";
        auto before = [&](int row) {
            return strcasecmp(list->item(row)->text().toLocal8Bit().constData(), key) <= 0;
        };
        // Entries mostly come in order: try the end first.
        int low = at > 0 && before(at - 1) ? at : 0, high = at;
        while (low < high) {
            int mid = (low + high) / 2;
            if (before(mid))
                low = mid + 1;
            else
                high = mid;
        }
        at = low;
    }
    list->insertItem(at, FromLocal(text));
    LogEntry(list, "added", text);
    return at;
}

int CListBox::DeleteString(UINT index) {
    auto* list = As<QListWidget>(widget_);
    if (!list || static_cast<int>(index) >= list->count()) return LB_ERR;
    QSignalBlocker quiet(list);
    // Must be read before the item is taken out, since the selection may change with the removal.
    const bool wasSelected = list->item(static_cast<int>(index))->isSelected();
    QListWidgetItem* item = list->takeItem(static_cast<int>(index));
    // The platform leaves nothing selected after removing the selected entry; Qt would
    // move the selection to a neighbour.
    if (wasSelected) {
        list->setCurrentItem(nullptr);
        list->clearSelection();
    }
    // takeItem hands ownership to the caller, so the item has to be freed here.
    delete item;
    return list->count();
}

int CListBox::GetCount() const {
    auto* list = As<QListWidget>(widget_);
    return list ? list->count() : LB_ERR;
}

int CListBox::GetCurSel() const {
    auto* list = As<QListWidget>(widget_);
    if (!list) return LB_ERR;
    // Goes by selection, not by the current row, because Qt can have a current row that is not
    // selected.
    QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? LB_ERR : list->row(selected.front());
}

int CListBox::SetCurSel(int index) {
    auto* list = As<QListWidget>(widget_);
    if (!list) return LB_ERR;
    QSignalBlocker quiet(list);
    if (index < 0 || index >= list->count()) {
        // An index outside the list, such as -1, clears the selection; LB_ERR is then the normal
        // result, not a failure.
        list->clearSelection();
        list->setCurrentRow(-1);
        return LB_ERR;
    }
    list->setCurrentRow(index);
    return index;
}

int CListBox::GetText(int index, CString& text) const {
    auto* list = As<QListWidget>(widget_);
    if (!list || index < 0 || index >= list->count()) return LB_ERR;
    text = ToLocal(list->item(index)->text());
    return text.GetLength();
}

int CListBox::SetItemData(int index, DWORD_PTR data) {
    auto* list = As<QListWidget>(widget_);
    if (!list || index < 0 || index >= list->count()) return LB_ERR;
    // The data travels with the entry when sorting shifts it. If "b" is added with data 0 and then
    // "a" with data 1, "a" stands at place 0 and "b" at 1, yet each keeps its number; EntryNames
    // relies on this.
    list->item(index)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return 0;
}

DWORD_PTR CListBox::GetItemData(int index) const {
    auto* list = As<QListWidget>(widget_);
    // The error value becomes the largest unsigned number, which EntryNames::NameAt rejects as
    // beyond its names.
    if (!list || index < 0 || index >= list->count()) return static_cast<DWORD_PTR>(LB_ERR);
    return static_cast<DWORD_PTR>(list->item(index)->data(Qt::UserRole).toULongLong());
}

void CComboBox::ResetContent() {
    if (auto* combo = As<QComboBox>(widget_)) {
        QSignalBlocker quiet(combo);
        combo->clear();
        LogEntry(combo, "emptied");
    }
}

int CComboBox::AddString(LPCSTR text) {
    auto* combo = As<QComboBox>(widget_);
    if (!combo) return CB_ERR;
    QSignalBlocker quiet(combo);
    // Qt selects the first entry added to an empty box, so the earlier index, -1 if none, is saved
    // and put back while signals are still blocked.
    const int selected = combo->currentIndex();
    combo->addItem(FromLocal(text));
    // Adding never selects, not even the first entry.
    combo->setCurrentIndex(selected);
    LogEntry(combo, "added", text);
    return combo->count() - 1;
}

int CComboBox::GetCount() const {
    auto* combo = As<QComboBox>(widget_);
    return combo ? combo->count() : CB_ERR;
}

int CComboBox::GetCurSel() const {
    auto* combo = As<QComboBox>(widget_);
    return combo ? combo->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index) {
    auto* combo = As<QComboBox>(widget_);
    if (!combo) return CB_ERR;
    QSignalBlocker quiet(combo);
    combo->setCurrentIndex(index);
    // Read back from the box, so an index without an entry returns -1, with nothing chosen.
    return combo->currentIndex();
}

void CComboBox::GetLBText(int index, CString& text) const {
    auto* combo = As<QComboBox>(widget_);
    text = combo ? ToLocal(combo->itemText(index)) : CString();
}

int CComboBox::SetItemData(int index, DWORD_PTR data) {
    auto* combo = As<QComboBox>(widget_);
    if (!combo || index < 0 || index >= combo->count()) return CB_ERR;
    combo->setItemData(index, QVariant::fromValue<qulonglong>(data));
    return 0;
}

DWORD_PTR CComboBox::GetItemData(int index) const {
    auto* combo = As<QComboBox>(widget_);
    if (!combo || index < 0 || index >= combo->count()) return static_cast<DWORD_PTR>(CB_ERR);
    return static_cast<DWORD_PTR>(combo->itemData(index).toULongLong());
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    CWnd* item = pDX->m_pDlgWnd->GetDlgItem(id);
    // A missing control attaches null, after which the wrapper's methods return their error
    // values.
    control.Attach(item ? item->Widget() : nullptr);
}

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
    CWnd* item = pDX->m_pDlgWnd->GetDlgItem(id);
    if (!item) return;
    // Remembered for a DDV check that follows; DDV_MaxChars has no id parameter and looks up the
    // control from here, so it must come directly after its DDX_Text.
    pDX->m_idLastControl = id;
    if (pDX->m_bSaveAndValidate)
        item->GetWindowText(value);
    else
        item->SetWindowText(value);
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int max) {
    CWnd* item = pDX->m_pDlgWnd->GetDlgItem(pDX->m_idLastControl);
    // When the dialog is being filled, nothing is checked; the limit is put on the edit so that
    // typing stops at it.
    if (!pDX->m_bSaveAndValidate) {
        CEdit edit;
        edit.Attach(item ? item->Widget() : nullptr);
        edit.SetLimitText(static_cast<UINT>(max));
        return;
    }
    // Still needed on saving, because a validator does not restrict text set by the program. With
    // a maximum of 20, a length of 20 passes and 21 is reported.
    if (value.GetLength() <= max) return;
    CString text;
    text.Format("Enter no more than %d characters.", max);
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    if (item) item->SetFocus();
    pDX->Fail();
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
    CWnd* item = pDX->m_pDlgWnd->GetDlgItem(id);
    if (!item) return;
    CButton button;
    button.Attach(item->Widget());
    if (pDX->m_bSaveAndValidate)
        value = button.GetCheck();
    else
        button.SetCheck(value);
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index) {
    CWnd* item = pDX->m_pDlgWnd->GetDlgItem(id);
    if (!item) return;
    CComboBox combo;
    combo.Attach(item->Widget());
    if (pDX->m_bSaveAndValidate)
        index = combo.GetCurSel();
    else
        combo.SetCurSel(index);
}

void DDX_CBString(CDataExchange* pDX, int id, CString& value) {
    CWnd* item = pDX->m_pDlgWnd->GetDlgItem(id);
    auto* combo = item ? As<QComboBox>(item->Widget()) : nullptr;
    if (!combo) return;
    if (pDX->m_bSaveAndValidate) {
        value = ToLocal(combo->currentText());
    } else if (int found = combo->findText(FromLocal(value)); found >= 0) {
        combo->setCurrentIndex(found);
    } else if (combo->isEditable()) {
        combo->setEditText(FromLocal(value));
    }
}

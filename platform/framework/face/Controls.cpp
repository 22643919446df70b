/*
 * Carries out the window, button, edit, list box and combo box calls on the Qt widget behind each
 * object, and moves values between a dialog's controls and its variables. A call casts the
 * attached widget to the Qt class it needs; where there is none, or one of another class, it does
 * nothing or returns a failure value. Entries of lists and combo boxes live in a ListBoxModel
 * reached by an unchecked cast, so such a widget must have been given that model before it is
 * attached. The objects do not own their widgets, which lets the DDX functions wrap one in a
 * short-lived object. DDV_MaxChars works on the control that the DDX_Text before it noted.
 */
#include "framework/face/Controls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QSignalBlocker>
#include <QValidator>

#include "framework/face/CDialog.h"
#include "framework/face/CWinApp.h"
#include "framework/widgets/ListBoxModel.h"
#include "framework/widgets/UiLog.h"

namespace {

// Null gives an empty text, so callers pass on what they were given without a test.
QString FromLocal(LPCSTR text) {
    return QString::fromLocal8Bit(text ? text : "");
}

// The result is counted in bytes of the local encoding, so its GetLength can exceed the number of
// characters shown.
CString ToLocal(const QString& text) {
    return CString(text.toLocal8Bit().toStdString());
}

// qobject_cast takes null and answers null, so callers test only the result: that covers both no
// widget and a widget of another class.
template <class W>
W* As(QWidget* widget) {
    return qobject_cast<W*>(widget);
}

// Changes a combo box's entries, leaving the choice as it was: Qt would choose the first
// entry of a list that was empty, where the platform chooses none.
template <class Change>
void KeepingChoice(QComboBox* combo, Change change) {
    // What is kept is the row number, not the entry. With an empty list the index is -1; adding an
    // entry makes Qt choose row 0, and -1 is then put back. The blocker spans both steps, so
    // neither is reported as a choice by the person.
    QSignalBlocker quiet(combo);
    const int selected = combo->currentIndex();
    change();
    if (combo->currentIndex() != selected) combo->setCurrentIndex(selected);
}

// Found once: a long fill asks it twice an entry whether it is on.
const QLoggingCategory& g_lists = lcUiLists();

// The first three characters of the object name are left out of the line. The text goes with its
// size because a string_view need not end in NUL.
void LogLine(QWidget* box, const char* what, const std::string_view* text) {
    QString line = "list " + box->objectName().mid(3) + " " + what;
    if (text)
        line +=
            " " + UiLogQuote(QString::fromLocal8Bit(QByteArrayView(text->data(), text->size())));
    qCInfo(lcUiLists).noquote() << line;
}

// What a box was given, with its text unless it was given none.
void LogEntry(QWidget* box, const char* what, const std::string_view* text = nullptr) {
    // Tested before any line is built, so that a long fill with this log off pays for no
    // conversions.
    if (g_lists.isInfoEnabled()) LogLine(box, what, text);
}

}  // namespace

// Returns whether the window was disabled before, not whether the call worked. Qt also counts a
// control as disabled when its parent is, so TRUE can come from the parent's state.
BOOL CWnd::EnableWindow(BOOL enable) {
    if (!widget_) return FALSE;
    BOOL wasDisabled = !widget_->isEnabled();
    widget_->setEnabled(enable);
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
    // Not the same test as in ShowWindow: a control in a dialog not yet on screen is not hidden,
    // though isVisible would be false for it.
    return widget_ && !widget_->isHidden();
}

// An edit's signals are not blocked here: ByteLimit learns the new size from textChanged.
void CWnd::SetWindowText(LPCSTR text) {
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

// The batch is ended before updates are allowed again, so the first repaint finds the entries in
// place. For a combo box the end of a batch can fill an empty list, hence KeepingChoice.
void CWnd::SetRedraw(BOOL redraw) {
    if (!widget_) return;
    if (auto* list = As<QListView>(widget_))
        static_cast<ListBoxModel*>(list->model())->SetBatching(!redraw);
    else if (auto* combo = As<QComboBox>(widget_))
        KeepingChoice(combo,
                      [&] { static_cast<ListBoxModel*>(combo->model())->SetBatching(!redraw); });
    widget_->setUpdatesEnabled(redraw);
}

void CWnd::SetFocus() {
    if (!widget_) return;
    widget_->setFocus();
    // As the dialog does when it moves to an edit: what is typed next replaces the text.
    if (auto* edit = As<QLineEdit>(widget_)) edit->selectAll();
}

int CButton::GetCheck() const {
    auto* button = As<QAbstractButton>(widget_);
    return button && button->isChecked() ? 1 : 0;
}

// Any value but 0 checks the button, and GetCheck then gives 1. Blocked signals keep a change by
// the program from looking like a click.
void CButton::SetCheck(int check) {
    if (auto* button = As<QAbstractButton>(widget_)) {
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
// program's 8-bit encoding, which is how the system counts lengths. A text already
// longer, as the program may have put it there, can still be shortened.
class ByteLimit : public QValidator {
public:
    ByteLimit(int maxBytes, QLineEdit* edit)
        : QValidator(edit), maxBytes_(maxBytes), bytes_(edit->text().toLocal8Bit().size()) {
        // What the text was before an edit: the edit itself is already in the control.
        QObject::connect(edit, &QLineEdit::textChanged, this,
                         [this](const QString& text) { bytes_ = text.toLocal8Bit().size(); });
    }
    // Runs before textChanged, so bytes_ still holds the size before the edit. With a limit of 10
    // and a text of 15 bytes, an edit to 14 passes since 14 < 15, while one to 16 is refused.
    State validate(QString& input, int&) const override {
        const qsizetype bytes = input.toLocal8Bit().size();
        return bytes <= maxBytes_ || bytes < bytes_ ? Acceptable : Invalid;
    }

private:
    int maxBytes_;
    qsizetype bytes_;
};

}  // namespace

// A limit of 0 removes the validator. The old one is deleted here because setValidator does not do
// so; its connection to the edit ends with it.
void CEdit::SetLimitText(UINT maxBytes) {
    auto* edit = As<QLineEdit>(widget_);
    if (!edit) return;
    delete edit->validator();
    edit->setValidator(maxBytes ? new ByteLimit(static_cast<int>(maxBytes), edit) : nullptr);
}

namespace {

ListBoxModel* Entries(QComboBox* combo) {
    return combo ? static_cast<ListBoxModel*>(combo->model()) : nullptr;
}

}  // namespace

// Keeps the casts' results so that a long fill need not repeat them for each entry. The count of
// attachments is stored with them, which tells a view found before a later Attach from the present
// one.
void CListBox::FindAgain() const {
    view_ = As<QListView>(widget_);
    entries_ = view_ ? static_cast<ListBoxModel*>(view_->model()) : nullptr;
    viewOfAttachment_ = attachments_;
}

// List boxes: changes made by the program send no notifications, as on the platform.
void CListBox::ResetContent() {
    QListView* list = View();
    if (!list) return;
    QSignalBlocker quiet(list->selectionModel());
    Entries()->Clear();
    LogEntry(list, "emptied");
}

// A negative count is refused first, as the cast to size_t would make it enormous.
int CListBox::InitStorage(int items, UINT /*bytes*/) {
    QListView* list = View();
    if (!list || items < 0) return LB_ERR;
    Entries()->Reserve(static_cast<size_t>(items));
    return items;
}

int CListBox::AddString(LPCSTR text) {
    return Add(text ? text : "", text != nullptr);
}

// A null text is added as an empty entry; given only decides whether the log line quotes a text.
int CListBox::Add(std::string_view text, bool given) {
    ListBoxModel* entries = Entries();
    if (!entries) return LB_ERR;
    // An entry added in a batch tells the view nothing until the batch ends.
    int at = 0;
    if (entries->Batching()) {
        at = entries->Add(text);
    } else {
        QSignalBlocker quiet(view_->selectionModel());
        at = entries->Add(text);
    }
    LogEntry(view_, "added", given ? &text : nullptr);
    return at;
}

int CListBox::DeleteString(UINT index) {
    QListView* list = View();
    // An LB_ERR passed on from GetCurSel arrives as the largest UINT and becomes -1 again here,
    // for Valid to judge.
    const int row = static_cast<int>(index);
    if (!list || !Entries()->Valid(row)) return LB_ERR;
    QItemSelectionModel* selection = list->selectionModel();
    QSignalBlocker quiet(selection);
    // Asked before the removal, after which the same row number would mean the next entry.
    const bool wasSelected = selection->isRowSelected(row, {});
    Entries()->Remove(row);
    // The platform leaves nothing selected after removing the selected entry; Qt would
    // move the selection to a neighbour.
    if (wasSelected) {
        selection->clearSelection();
        // Qt keeps the current index apart from the selection, so clearing the selection alone
        // would leave a current row.
        selection->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    }
    return Entries()->Count();
}

int CListBox::GetCount() const {
    const ListBoxModel* entries = Entries();
    return entries ? entries->Count() : LB_ERR;
}

int CListBox::GetCurSel() const {
    QListView* list = View();
    if (!list) return LB_ERR;
    QModelIndexList selected = list->selectionModel()->selectedRows();
    return selected.isEmpty() ? LB_ERR : selected.front().row();
}

// An index that is not valid clears the selection and returns LB_ERR, so that result also follows
// a deliberate clearing.
int CListBox::SetCurSel(int index) {
    QListView* list = View();
    if (!list) return LB_ERR;
    QItemSelectionModel* selection = list->selectionModel();
    QSignalBlocker quiet(selection);
    if (!Entries()->Valid(index)) {
        selection->clearSelection();
        selection->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
        return LB_ERR;
    }
    selection->setCurrentIndex(list->model()->index(index, 0), QItemSelectionModel::ClearAndSelect);
    return index;
}

// Returns the length in bytes, and 0 for an empty entry, so failure must be tested against LB_ERR.
// On failure text is left as it was, whereas CComboBox::GetLBText empties it.
int CListBox::GetText(int index, CString& text) const {
    const ListBoxModel* entries = Entries();
    if (!entries || !entries->Valid(index)) return LB_ERR;
    text = CString(std::string(entries->Text(index)));
    return text.GetLength();
}

int CListBox::SetItemData(int index, DWORD_PTR data) {
    ListBoxModel* entries = Entries();
    if (!entries || !entries->Valid(index)) return LB_ERR;
    entries->SetData(index, data);
    return 0;
}

// The failure value is LB_ERR widened to all bits set; stored data of that same value cannot be
// told from it.
DWORD_PTR CListBox::GetItemData(int index) const {
    const ListBoxModel* entries = Entries();
    if (!entries || !entries->Valid(index)) return static_cast<DWORD_PTR>(LB_ERR);
    return entries->Data(index);
}

void CComboBox::ResetContent() {
    if (auto* combo = As<QComboBox>(widget_)) {
        QSignalBlocker quiet(combo);
        Entries(combo)->Clear();
        combo->setCurrentIndex(-1);
        LogEntry(combo, "emptied");
    }
}

int CComboBox::AddString(LPCSTR text) {
    return Add(text ? text : "", text != nullptr);
}

int CComboBox::Add(std::string_view text, bool given) {
    auto* combo = As<QComboBox>(widget_);
    if (!combo) return CB_ERR;
    int at = CB_ERR;
    KeepingChoice(combo, [&] { at = Entries(combo)->Add(text); });
    LogEntry(combo, "added", given ? &text : nullptr);
    return at;
}

int CComboBox::GetCount() const {
    auto* combo = As<QComboBox>(widget_);
    return combo ? Entries(combo)->Count() : CB_ERR;
}

int CComboBox::GetCurSel() const {
    auto* combo = As<QComboBox>(widget_);
    return combo ? combo->currentIndex() : CB_ERR;
}

// Returns the index the box ends up with: an index that is not valid leaves no choice and gives
// -1.
int CComboBox::SetCurSel(int index) {
    auto* combo = As<QComboBox>(widget_);
    if (!combo) return CB_ERR;
    QSignalBlocker quiet(combo);
    combo->setCurrentIndex(Entries(combo)->Valid(index) ? index : -1);
    return combo->currentIndex();
}

void CComboBox::GetLBText(int index, CString& text) const {
    auto* combo = As<QComboBox>(widget_);
    text = combo && Entries(combo)->Valid(index) ? CString(std::string(Entries(combo)->Text(index)))
                                                 : CString();
}

int CComboBox::SetItemData(int index, DWORD_PTR data) {
    auto* combo = As<QComboBox>(widget_);
    if (!combo || !Entries(combo)->Valid(index)) return CB_ERR;
    Entries(combo)->SetData(index, data);
    return 0;
}

DWORD_PTR CComboBox::GetItemData(int index) const {
    auto* combo = As<QComboBox>(widget_);
    if (!combo || !Entries(combo)->Valid(index)) return static_cast<DWORD_PTR>(CB_ERR);
    return Entries(combo)->Data(index);
}

// Attaches in both directions of the exchange. A missing control attaches null, after which calls
// on the object fail quietly; each Attach also raises the count that list boxes check their kept
// view by.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    CWnd* item = pDX->m_pDlgWnd->GetDlgItem(id);
    control.Attach(item ? item->Widget() : nullptr);
}

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
    CWnd* item = pDX->m_pDlgWnd->GetDlgItem(id);
    if (!item) return;
    // Noted for a DDV_MaxChars that follows, which is given no id of its own.
    pDX->m_idLastControl = id;
    if (pDX->m_bSaveAndValidate)
        item->GetWindowText(value);
    else
        item->SetWindowText(value);
}

// When filling the dialog this sets the typing limit; when saving it checks the value. Both count
// bytes: with max 3, two letters of two bytes each make 4 and are refused.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int max) {
    CWnd* item = pDX->m_pDlgWnd->GetDlgItem(pDX->m_idLastControl);
    if (!pDX->m_bSaveAndValidate) {
        CEdit edit;
        edit.Attach(item ? item->Widget() : nullptr);
        edit.SetLimitText(static_cast<UINT>(max));
        return;
    }
    if (value.GetLength() <= max) return;
    CString text;
    text.Format("Enter no more than %d characters.", max);
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    // Comes after the box has closed, since closing it reactivates the earlier window. Fail is
    // last, so the message and the focus are already dealt with.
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

// No choice travels both ways as -1: saving stores CB_ERR, and filling with it clears the box.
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

// Filling tries a listed entry first, then free text if the box is editable; otherwise the present
// choice stays. Unlike DDX_CBIndex, it leaves the box's signals on.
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

#pragma once

#include <QAccessibleWidget>

class QTextBrowser;

// A page of help as assistive technology meets it: a document to read through, line by
// line, with its text. The toolkit shows a read-only text view as a label, which a
// screen reader reads as one block, if at all.
class AccessibleDocument : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleDocument(QTextBrowser* view);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text kind) const override;

    void selection(int index, int* start, int* end) const override;
    int selectionCount() const override;
    void addSelection(int start, int end) override;
    void removeSelection(int index) override;
    void setSelection(int index, int start, int end) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int start, int end) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int start, int end) override;
    QString attributes(int offset, int* start, int* end) const override;
    // A line is a line as shown, as the caret moves by it, not a whole paragraph.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                         int* end) const override;

    // Makes every read-only text browser one of these; once per process.
    static void Install();

private:
    QTextBrowser* View() const;
    QString PlainText() const;
};

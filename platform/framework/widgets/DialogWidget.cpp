#include "framework/widgets/DialogWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <algorithm>

#include "framework/accessibility/AccessibleComboBox.h"
#include "framework/accessibility/AccessibleLineEdit.h"
#include "framework/face/Resources.h"
#include "framework/face/WinUser.h"
#include "framework/widgets/DialogOwner.h"
#include "framework/widgets/FontSizedIndicators.h"
#include "framework/widgets/ListBoxModel.h"
#include "framework/widgets/ListFocus.h"
#include "framework/widgets/UiLog.h"

namespace {

// A static this short (in dialog units) holds one line of text.
constexpr int kTwoLines = 16;

QString ItemName(const DialogItem& item, int ordinal) {
    return item.id == IDC_STATIC ? QString("static_%1").arg(ordinal)
                                 : QString("id_%1").arg(item.id);
}

// Static texts keep a literal "&&" as "&" and drop a lone mnemonic marker.
QString StaticText(const char* text, DWORD style) {
    QString out = QString::fromLocal8Bit(text ? text : "");
    if (style & SS_NOPREFIX) return out;
    QString plain;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i] == '&' && i + 1 < out.size()) ++i;
        plain += out[i];
    }
    return plain;
}

// An icon control shows the icon at the size the platform gives icons, in as many
// pixels as the screen has there.
QPixmap IconPixmap(UINT id, const QWidget* where) {
    return AfxIcon(id).pixmap(QSize(32, 32), where->devicePixelRatioF());
}

}  // namespace

QFont DialogFont(const DialogTemplate& dialogTemplate) {
    // The faces that stand for the platform's dialog font, whose usual size is 8 points.
    static const char* const kDialogFaces[] = {"MS Sans Serif",  "MS Shell Dlg",
                                               "MS Shell Dlg 2", "Microsoft Sans Serif",
                                               "Tahoma",         "Segoe UI"};
    constexpr qreal kUsualPoints = 8;
    const QString face = QString::fromLocal8Bit(dialogTemplate.fontName);
    const bool dialogFace = std::any_of(
        std::begin(kDialogFaces), std::end(kDialogFaces),
        [&](const char* known) { return face.compare(known, Qt::CaseInsensitive) == 0; });
    if (!dialogFace) {
        QFont named(face);
        named.setStyleHint(QFont::SansSerif);
        named.setPointSize(dialogTemplate.pointSize + 1);
        return named;
    }
    // Here that is the desktop's font, at the desktop's size, scaled as the template
    // scales the usual size.
    QFont desktop = QApplication::font();
    const qreal scale = dialogTemplate.pointSize / kUsualPoints;
    if (desktop.pointSizeF() > 0)
        desktop.setPointSizeF(desktop.pointSizeF() * scale);
    else
        desktop.setPixelSize(std::max(1, qRound(desktop.pixelSize() * scale)));
    return desktop;
}

QSize DialogBaseUnits(const QFont& font) {
    QFontMetrics metrics(font);
    const QString alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    return QSize((metrics.horizontalAdvance(alphabet) / 26 + 1) / 2, metrics.height());
}

QRect DialogUnitsToPixels(const QFont& font, int x, int y, int cx, int cy) {
    const QSize base = DialogBaseUnits(font);
    // Each edge is converted on its own and rounded, so that controls that meet in
    // dialog units meet in pixels too.
    auto scale = [](int units, int baseUnit, int divisor) {
        return (2 * units * baseUnit + divisor) / (2 * divisor);
    };
    const int left = scale(x, base.width(), 4), right = scale(x + cx, base.width(), 4);
    const int top = scale(y, base.height(), 8), bottom = scale(y + cy, base.height(), 8);
    return QRect(left, top, right - left, bottom - top);
}

DialogWidget::DialogWidget(DialogOwner* owner, const DialogTemplate& dialogTemplate,
                           QWidget* parent)
    : QDialog(parent), owner_(owner) {
    AccessibleComboBox::Install();
    AccessibleLineEdit::Install();
    Build(dialogTemplate);
}

QWidget* DialogWidget::Item(int id) const {
    return items_.value(id, nullptr);
}

void DialogWidget::Build(const DialogTemplate& dialogTemplate) {
    templateId_ = dialogTemplate.id;
    setObjectName(QString("dialog_%1").arg(dialogTemplate.id));
    setWindowTitle(QString::fromLocal8Bit(dialogTemplate.caption));
    const QFont font = DialogFont(dialogTemplate);
    setFont(font);
    QRect size = DialogUnitsToPixels(font, 0, 0, dialogTemplate.cx, dialogTemplate.cy);
    setFixedSize(size.size());
    Qt::WindowFlags flags =
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (dialogTemplate.style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    setWindowFlags(flags);
    int ordinal = 0;
    std::vector<Placed> placed;
    for (const DialogItem& item : dialogTemplate.items) {
        QWidget* widget = MakeItem(item);
        widget->setObjectName(ItemName(item, ordinal++));
        QRect place = DialogUnitsToPixels(font, item.x, item.y, item.cx, item.cy);
        // A combo box's height in the template includes its drop-down list.
        if (qobject_cast<QComboBox*>(widget))
            place.setHeight(std::min(place.height(), widget->sizeHint().height()));
        // A one-line label keeps its whole text: this font may run wider than the one
        // the template was measured in, and the gap before the next control takes it.
        if (auto* label = qobject_cast<QLabel*>(widget);
            label && label->pixmap().isNull() && item.cy < kTwoLines) {
            label->setWordWrap(false);
            place.setWidth(std::max(place.width(), label->sizeHint().width()));
        }
        // An icon control takes the size of its picture, frame and all, as the platform
        // sizes it: the template's box may be narrower than the picture in this font.
        if (auto* label = qobject_cast<QLabel*>(widget); label && !label->pixmap().isNull())
            place.setSize(label->sizeHint());
        // So does a check box, with its box.
        if (auto* check = qobject_cast<QCheckBox*>(widget))
            place.setWidth(std::max(place.width(), check->sizeHint().width()));
        widget->setGeometry(place);
        if (!item.visible) widget->hide();
        if (item.style & WS_DISABLED) widget->setEnabled(false);
        // Tab visits only the template's tab stops; a click still focuses the others.
        if (widget->focusPolicy() != Qt::NoFocus && !(item.style & WS_TABSTOP))
            widget->setFocusPolicy(Qt::ClickFocus);
        if (item.style & WS_TABSTOP) tabStops_.append(widget);
        if (qobject_cast<QGroupBox*>(widget)) widget->lower();
        if (item.id != IDC_STATIC) items_.insert(item.id, widget);
        Connect(widget, item);
        placed.push_back({widget, &item});
    }
    NameFields(placed);
    // Alt+Space as on the platform; a window manager may keep that one for itself, so
    // also the keys that open a context menu.
    // F1: the help at this dialog's section, as the platform's context help gives it.
    auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    QObject::connect(helpKey, &QShortcut::activated, this, [this] { owner_->ShowHelp(); });
    for (QKeySequence keys : {QKeySequence(Qt::ALT | Qt::Key_Space),
                              QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
        auto* menuKey = new QShortcut(keys, this);
        QObject::connect(menuKey, &QShortcut::activated, this,
                         [this] { owner_->OpenSystemMenu(); });
    }
}

namespace {

bool IsField(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QListView*>(widget) ||
           qobject_cast<const QComboBox*>(widget);
}

// A text that can name the control beside it: a static label, or a check box that
// switches the control on.
QString LabelText(const QWidget* widget) {
    if (auto* label = qobject_cast<const QLabel*>(widget); label && label->pixmap().isNull())
        return label->text();
    if (auto* check = qobject_cast<const QCheckBox*>(widget)) return check->text();
    return {};
}

QString WithoutMnemonic(QString text) {
    return text.remove(QRegularExpression("&(?!&)"));
}

}  // namespace

void DialogWidget::NameFields(const std::vector<Placed>& placed) {
    for (const Placed& field : placed) {
        if (!IsField(field.widget)) continue;
        const DialogItem& f = *field.item;
        // The label on the field's line just left of it, else the one just above it.
        const Placed* best = nullptr;
        int bestDistance = 0;
        for (const Placed& other : placed) {
            if (LabelText(other.widget).isEmpty()) continue;
            const DialogItem& l = *other.item;
            int distance = -1;
            if (l.y < f.y + f.cy && f.y < l.y + l.cy && l.x + l.cx <= f.x + 2)
                distance = f.x - (l.x + l.cx);
            else if (l.y + l.cy <= f.y && f.y - (l.y + l.cy) <= 6 && l.x < f.x + f.cx &&
                     f.x < l.x + l.cx)
                distance = 1000 + f.y - (l.y + l.cy);
            if (distance >= 0 && (!best || distance < bestDistance)) {
                best = &other;
                bestDistance = distance;
            }
        }
        if (best) {
            // A label's buddy names the field for assistive technology, with a relation.
            if (auto* label = qobject_cast<QLabel*>(best->widget))
                label->setBuddy(field.widget);
            else
                field.widget->setProperty(AccessibleComboBox::kLabelProperty,
                                          QVariant::fromValue<QObject*>(best->widget));
            field.widget->setAccessibleName(WithoutMnemonic(LabelText(best->widget)));
            continue;
        }
        // Without a label of its own, a control is known by the group box around it.
        for (const Placed& other : placed) {
            auto* box = qobject_cast<QGroupBox*>(other.widget);
            const DialogItem& g = *other.item;
            if (box && g.x <= f.x && g.y <= f.y && f.x + f.cx <= g.x + g.cx &&
                f.y + f.cy <= g.y + g.cy) {
                field.widget->setAccessibleName(WithoutMnemonic(box->title()));
                break;
            }
        }
    }
}

QWidget* DialogWidget::MakeItem(const DialogItem& item) {
    const QString kind = item.kind;
    const QString text = QString::fromLocal8Bit(item.text ? item.text : "");
    if (kind == "button") {
        if ((item.style & 0xF) == BS_AUTOCHECKBOX) {
            auto* check = new QCheckBox(text, this);
            check->setStyle(FontSizedIndicators());
            if (item.style & BS_LEFTTEXT) check->setLayoutDirection(Qt::RightToLeft);
            return check;
        }
        auto* button = new QPushButton(text, this);
        // A push button is the default while it has the focus; the template's default
        // takes the role back when the focus moves to anything but a button.
        button->setAutoDefault(true);
        button->setDefault(item.style & BS_DEFPUSHBUTTON);
        return button;
    }
    if (kind == "groupbox") return new QGroupBox(StaticText(item.text, 0), this);
    if (kind == "listbox") {
        auto* list = new QListView(this);
        list->setModel(new ListBoxModel(item.style & LBS_SORT, list));
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // One line each: the view need not measure every entry of a long list.
        list->setUniformItemSizes(true);
        // A long entry is cut at the border, as the platform's list box does, the same
        // whichever entry came first.
        list->setTextElideMode(Qt::ElideNone);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        ListFocus::Attach(list);
        return list;
    }
    if (kind == "edit") {
        auto* edit = new QLineEdit(this);
        if (item.style & ES_PASSWORD) {
            edit->setEchoMode(QLineEdit::Password);
            // The style's large dot would not let a box of the template's width show a
            // password of its full length; the narrow bullet does.
            edit->setStyleSheet("QLineEdit { lineedit-password-character: 8226; }");
        }
        if (item.style & ES_READONLY) edit->setReadOnly(true);
        return edit;
    }
    if (kind == "combobox") {
        auto* combo = new QComboBox(this);
        auto* entries = new ListBoxModel(false, combo);
        combo->setModel(entries);
        for (const char* entry : item.entries) entries->Add(entry);
        combo->setCurrentIndex(-1);
        return combo;
    }
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    if (kind == "icon") {
        label->setPixmap(IconPixmap(static_cast<UINT>(text.toUInt()), this));
        label->setAlignment(Qt::AlignCenter);
    } else {
        label->setText(StaticText(item.text, item.style));
        label->setWordWrap(true);
        if (item.style & SS_CENTER) label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    if (item.style & (SS_SUNKEN | WS_BORDER)) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

void DialogWidget::Connect(QWidget* widget, const DialogItem& item) {
    const int id = item.id;
    DialogOwner* owner = owner_;
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        QObject::connect(button, &QAbstractButton::clicked, this,
                         [owner, id] { owner->Notify(id, BN_CLICKED); });
    } else if (auto* list = qobject_cast<QListView*>(widget)) {
        if (!(item.style & LBS_NOTIFY)) return;
        // The selection, not the current row: a click moves the current row before it selects.
        QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                         [owner, id] { owner->Notify(id, LBN_SELCHANGE); });
        QObject::connect(list, &QListView::doubleClicked, this,
                         [owner, id] { owner->Notify(id, LBN_DBLCLK); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // Every change, the program's too; the dialog drops those of its own data exchange.
        QObject::connect(edit, &QLineEdit::textChanged, this,
                         [owner, id] { owner->Notify(id, EN_CHANGE); });
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QObject::connect(combo, qOverload<int>(&QComboBox::activated), this,
                         [owner, id] { owner->Notify(id, CBN_SELCHANGE); });
    }
}

void DialogWidget::FocusFirstTabStop() {
    for (QWidget* widget : tabStops_) {
        if (widget->isHidden() || !widget->isEnabled()) continue;
        widget->setFocus(Qt::TabFocusReason);
        return;
    }
}

void DialogWidget::reject() {
    owner_->Cancel();
}

void DialogWidget::closeEvent(QCloseEvent* event) {
    event->ignore();
    owner_->Close();
}

void DialogWidget::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (hookPosted_) return;
    hookPosted_ = true;
    if (lcUi().isInfoEnabled())
        qCInfo(lcUi).noquote() << QString("dialog opened %1 window=").arg(templateId_) +
                                      UiLogWindow(this) + " title=" + UiLogQuote(windowTitle());
    UiLogWindowOpened();
    // Queued behind whatever the dialog posted to itself while opening.
    QMetaObject::invokeMethod(
        this, [this] { owner_->Opened(); }, Qt::QueuedConnection);
}

void DialogWidget::contextMenuEvent(QContextMenuEvent* event) {
    if (childAt(event->pos()) && !qobject_cast<QGroupBox*>(childAt(event->pos()))) return;
    // From the keyboard the window's own corner; from the mouse where it was clicked.
    if (event->reason() == QContextMenuEvent::Mouse)
        owner_->OpenSystemMenuAt(event->globalPos().x(), event->globalPos().y());
    else
        owner_->OpenSystemMenu();
}

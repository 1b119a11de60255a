// The behaviour of each control kind for the messages the application sends it, over the Qt
// widget that stands in for the control.
#include "AfxWidgets.h"

#include "AfxResources.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>

namespace {

// Application strings are in the local 8-bit encoding; a null pointer becomes an empty string, so
// callers pass message pointers on unchecked.
QString ToQt(LPCSTR s) {
    return QString::fromLocal8Bit(s ? s : "");
}

// Copies text into a caller's buffer of size bytes (with the terminator); returns bytes copied.
LRESULT CopyOut(const QString& text, LPSTR buffer, int size) {
    // Size counts the terminator: "Hello" into 5 bytes gives "Hell" and returns 4. The cut is made
    // on encoded bytes, not on characters.
    if (!buffer || size <= 0)
        return 0;
    QByteArray bytes = text.toLocal8Bit();
    int n = std::min<int>(static_cast<int>(bytes.size()), size - 1);
    std::memcpy(buffer, bytes.constData(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

// Both sides are compared in the local 8-bit encoding; a null b counts as an empty string.
bool SameNoCase(const QString& a, LPCSTR b) {
    return CString(a.toLocal8Bit().constData()).CompareNoCase(b ? b : "") == 0;
}

// Cuts a to the prefix's length before comparing, so "ABC" starts with "ab". A null or empty
// prefix matches every text.
bool StartsNoCase(const QString& a, LPCSTR b) {
    CString prefix(b ? b : "");
    return CString(a.toLocal8Bit().constData()).Left(prefix.GetLength()).CompareNoCase(prefix) == 0;
}

// A label's text comes from its afxText property, because what it shows may have lost its mnemonic
// marks or be a picture. Widgets of other kinds than these give an empty text.
QString TextOf(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->property("afxText").toString();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(w))
        return group->title();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText();
    return QString();
}

LRESULT ProgressProc(QProgressBar* bar, AfxControlData* d, UINT message, WPARAM wParam,
                     LPARAM lParam, bool* handled) {
    // Brings the position into the range, then shows it. The inner max keeps the clamp's upper
    // limit from falling below its lower one, as std::clamp requires: with limits 10 and 5 the
    // position becomes 10.
    auto apply = [&] {
        d->nPos = std::clamp(d->nPos, d->nLower, std::max(d->nLower, d->nUpper));
        // An empty range would make Qt show a busy bar; show an empty bar instead.
        if (d->nUpper > d->nLower)
            bar->setRange(d->nLower, d->nUpper);
        else
            bar->setRange(0, 1);
        // An empty range was given to Qt as 0..1, so the bar shows 0 there and nPos alone keeps
        // the real position.
        bar->setValue(d->nUpper > d->nLower ? d->nPos : 0);
    };
    // The previous range fits one result only as two 16-bit halves, lower limit in the low word;
    // larger limits lose their high bits here, while PBM_GETRANGE returns each one whole.
    auto packed = [&] { return static_cast<LRESULT>(MAKELPARAM(d->nLower, d->nUpper)); };
    switch (message) {
    case PBM_SETRANGE32: {
        // Taken before the fields change, since packed reads them at the time of the call.
        LRESULT previous = packed();
        d->nLower = static_cast<LONG>(wParam);
        d->nUpper = static_cast<LONG>(lParam);
        apply();
        return previous;
    }
    case PBM_SETPOS: {
        LONG previous = d->nPos;
        // A position outside the range is pulled to its nearer end by apply: 150 in 0..100 is kept
        // as 100, and that is what PBM_GETPOS and the next PBM_SETPOS return.
        d->nPos = static_cast<LONG>(wParam);
        apply();
        return previous;
    }
    case PBM_GETPOS:
        return d->nPos;
    case PBM_GETRANGE:
        return wParam ? d->nLower : d->nUpper;
    }
    *handled = false;
    return 0;
}

LRESULT ComboProc(QComboBox* combo, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
    // Read before the message acts, so CB_ADDSTRING asks the combo again for the new item's index.
    int count = combo->count();
    switch (message) {
    case CB_ADDSTRING:
        combo->addItem(ToQt(reinterpret_cast<LPCSTR>(lParam)));
        return combo->count() - 1;
    case CB_GETCOUNT:
        return count;
    case CB_GETCURSEL:
        return combo->currentIndex() < 0 ? CB_ERR : combo->currentIndex();
    case CB_SETCURSEL: {
        // Selecting from code raises no CBN_SELCHANGE: only user choices (activated) notify.
        int index = static_cast<int>(static_cast<INT_PTR>(wParam));
        // Any index outside the list, -1 included, clears the selection and returns CB_ERR, so a
        // caller that clears on purpose gets CB_ERR too.
        bool valid = index >= 0 && index < count;
        combo->setCurrentIndex(valid ? index : -1);
        return valid ? index : CB_ERR;
    }
    case CB_GETLBTEXTLEN: {
        int index = static_cast<int>(wParam);
        // The length is in bytes of the local encoding, without the terminator, to match what
        // CB_GETLBTEXT copies.
        return index >= 0 && index < count ? combo->itemText(index).toLocal8Bit().size() : CB_ERR;
    }
    case CB_GETLBTEXT: {
        int index = static_cast<int>(wParam);
        if (index < 0 || index >= count)
            return CB_ERR;
        // The message carries no buffer size: the caller must provide at least CB_GETLBTEXTLEN + 1
        // bytes, since the terminator is copied too.
        QByteArray bytes = combo->itemText(index).toLocal8Bit();
        std::memcpy(reinterpret_cast<char*>(lParam), bytes.constData(),
                    static_cast<size_t>(bytes.size()) + 1);
        return bytes.size();
    }
    case CB_FINDSTRINGEXACT: {
        // Whole string, letter case ignored; from the item after wParam, wrapping to the start.
        int start = static_cast<int>(static_cast<INT_PTR>(wParam));
        // An index outside the list starts the search at the first item, as -1 does.
        if (start < -1 || start >= count)
            start = -1;
        // With 3 items and start 1 the order is 2, 0, 1: the start item itself is tried last, so a
        // sole match there is still found. An empty list skips the loop and its modulo by zero.
        for (int k = 1; k <= count; ++k) {
            int i = (start + k) % count;
            if (SameNoCase(combo->itemText(i), reinterpret_cast<LPCSTR>(lParam)))
                return i;
        }
        return CB_ERR;
    }
    }
    *handled = false;
    return 0;
}

// The context menu's keys: a key press that an item names runs that item, while the list has the
// focus.
class ListMenuKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* list = qobject_cast<QWidget*>(watched);
        if (!list || event->type() != QEvent::KeyPress)
            return false;
        // The key and its modifiers are compared as one combination, so Ctrl+C does not match a
        // plain C.
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (QAction* action : list->actions()) {
            const QVariant key = action->property("afxKey");
            // Separators and items without a tab carry no afxKey. A disabled item's key is not
            // consumed and goes on to the list.
            if (key.isValid() && key.value<QKeySequence>() == pressed && action->isEnabled()) {
                action->trigger();
                return true;
            }
        }
        return false;
    }
};

// Builds the list's context menu from the first popup of menu nIDMenu: each item sends its
// command to the list's dialog when chosen, or when the key after a tab in its text is pressed.
BOOL SetListContextMenu(QTreeWidget* list, UINT nIDMenu) {
    const AFX_MENUTEMPLATE* menu = AfxGetResources().FindMenu(nIDMenu);
    if (!menu || menu->items.empty())
        return FALSE;
    // A menu whose first entry is a popup gives that popup's items; otherwise its own top-level
    // items are used.
    const std::vector<AFX_MENUITEM>& items =
        menu->items.front().bPopup ? menu->items.front().popup : menu->items;
    // The loop runs over the list of actions that actions() returns by value, so removing and
    // deleting them on the way does not disturb it.
    for (QAction* old : list->actions()) {
        list->removeAction(old);
        delete old;
    }
    for (const AFX_MENUITEM& item : items) {
        auto* action = new QAction(list);
        // Nested popups are not built: one inside the menu appears as a separator.
        if (item.bSeparator || item.bPopup) {
            action->setSeparator(true);
        } else {
            const QString text = ToQt(item.strText);
            action->setText(text);
            action->setProperty("afxCommandId", item.nID);
            action->setEnabled(!item.bGrayed);
            if (text.contains('\t'))
                action->setProperty("afxKey", QKeySequence(text.section('\t', 1)));
            // The id is captured by value because the menu item is only a reference into the
            // template, while the action can fire much later.
            const UINT id = item.nID;
            QObject::connect(action, &QAction::triggered, list, [list, id] {
                // The target is looked up when the item is chosen, not when the menu is built, so
                // a later change of pNotify takes effect. The high word 0 is the notification code
                // of a menu command.
                AfxControlData* d = AfxDataOf(list);
                if (d && d->pNotify)
                    AfxCallWndProc(d->pNotify, WM_COMMAND, MAKEWPARAM(id, 0), 0);
            });
        }
        list->addAction(action);
    }
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    // One filter per list is enough: it reads the list's current actions at each key press, so
    // replacing the menu needs no new one. The property remembers that it is there.
    if (!list->property("afxMenuKeys").toBool()) {
        list->installEventFilter(new ListMenuKeys(list));
        list->setProperty("afxMenuKeys", true);
    }
    return TRUE;
}

LRESULT ListProc(QTreeWidget* list, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
    // Both counts are taken before the message acts; the insertions below rely on them as the old
    // sizes.
    int count = list->topLevelItemCount();
    int columns = list->columnCount();
    switch (message) {
    case LVM_GETITEMCOUNT:
        return count;
    case LVM_INSERTITEMA: {
        auto* item = reinterpret_cast<const LVITEMA*>(lParam);
        if (!item || item->iSubItem != 0)
            return -1;
        // A position past the end appends: with 3 rows, iItem 99 becomes 3. Callers must use the
        // returned index, not the one they asked for, to set the other columns.
        int index = std::clamp(item->iItem, 0, count);
        auto* row = new QTreeWidgetItem;
        if (item->mask & LVIF_TEXT)
            row->setText(0, ToQt(item->pszText));
        list->insertTopLevelItem(index, row);
        return index;
    }
    case LVM_SETITEMTEXTA: {
        auto* item = reinterpret_cast<const LVITEMA*>(lParam);
        int row = static_cast<int>(static_cast<INT_PTR>(wParam));
        // Text can only go into an existing row and column, so the columns must be inserted before
        // the subitems are filled.
        if (!item || row < 0 || row >= count || item->iSubItem < 0 || item->iSubItem >= columns)
            return FALSE;
        list->topLevelItem(row)->setText(item->iSubItem, ToQt(item->pszText));
        return TRUE;
    }
    case LVM_GETITEMTEXTA: {
        auto* item = reinterpret_cast<LVITEMA*>(lParam);
        int row = static_cast<int>(static_cast<INT_PTR>(wParam));
        if (!item)
            return 0;
        // A bad row or column leaves this empty, and CopyOut still writes the terminator, so the
        // caller's buffer holds a valid string.
        QString text;
        if (row >= 0 && row < count && item->iSubItem >= 0 && item->iSubItem < columns)
            text = list->topLevelItem(row)->text(item->iSubItem);
        return CopyOut(text, item->pszText, item->cchTextMax);
    }
    case LVM_SETITEMTOOLTIPA: {
        auto* item = reinterpret_cast<const LVITEMA*>(lParam);
        int row = static_cast<int>(static_cast<INT_PTR>(wParam));
        if (!item || row < 0 || row >= count)
            return FALSE;
        // The tooltip is set on every column so that it shows wherever the pointer is in the row;
        // reading it back from column 0 is therefore enough.
        for (int column = 0; column < columns; ++column)
            list->topLevelItem(row)->setToolTip(column, ToQt(item->pszText));
        return TRUE;
    }
    case LVM_GETITEMTOOLTIPA: {
        auto* item = reinterpret_cast<LVITEMA*>(lParam);
        int row = static_cast<int>(static_cast<INT_PTR>(wParam));
        if (!item)
            return 0;
        QString text;
        if (row >= 0 && row < count && columns > 0)
            text = list->topLevelItem(row)->toolTip(0);
        return CopyOut(text, item->pszText, item->cchTextMax);
    }
    case LVM_DELETEALLITEMS:
        list->clear();
        return TRUE;
    case LVM_DELETEITEM: {
        int row = static_cast<int>(static_cast<INT_PTR>(wParam));
        if (row < 0 || row >= count)
            return FALSE;
        // Taking the item out of the tree hands its ownership to this code, which must delete it.
        delete list->takeTopLevelItem(row);
        return TRUE;
    }
    case LVM_GETNEXTITEM: {
        // The search begins after wParam, so a caller starts with -1 and passes each result back
        // until it gets -1. Without LVNI_SELECTED the next row is returned whatever its state.
        int start = static_cast<int>(static_cast<INT_PTR>(wParam));
        for (int i = start < 0 ? 0 : start + 1; i < count; ++i)
            if (!(lParam & LVNI_SELECTED) || list->topLevelItem(i)->isSelected())
                return i;
        return -1;
    }
    case LVM_GETSELECTEDCOUNT: {
        int selected = 0;
        for (int i = 0; i < count; ++i)
            selected += list->topLevelItem(i)->isSelected() ? 1 : 0;
        return selected;
    }
    case LVM_SETITEMSTATE: {
        auto* item = reinterpret_cast<const LVITEMA*>(lParam);
        int row = static_cast<int>(static_cast<INT_PTR>(wParam));
        if (!item || row < -1 || row >= count)
            return FALSE;
        // Only the selection bit is acted on: stateMask says whether to change it and state gives
        // the new value. Other bits are ignored, and the result is still TRUE.
        if (item->stateMask & LVIS_SELECTED) {
            const bool selected = (item->state & LVIS_SELECTED) != 0;
            // Row -1 stands for all rows; any other row makes a loop of one step.
            for (int i = row < 0 ? 0 : row; i < (row < 0 ? count : row + 1); ++i)
                list->topLevelItem(i)->setSelected(selected);
        }
        return TRUE;
    }
    case LVM_SETCONTEXTMENU:
        return SetListContextMenu(list, static_cast<UINT>(wParam));
    case LVM_INSERTCOLUMNA: {
        auto* column = reinterpret_cast<const LVCOLUMNA*>(lParam);
        if (!column)
            return -1;
        // Columns are added at the end; the application inserts them in order.
        int index = columns;
        // setHeaderLabels writes the labels from column 0 on, so the existing ones are gathered
        // first and the new one is put after them.
        QStringList labels;
        for (int i = 0; i < columns; ++i)
            labels << list->headerItem()->text(i);
        labels << ((column->mask & LVCF_TEXT) ? ToQt(column->pszText) : QString());
        list->setColumnCount(columns + 1);
        list->setHeaderLabels(labels);
        // The width and alignment apply to the new column, so they must come after the column
        // count has grown.
        if (column->mask & LVCF_WIDTH)
            list->setColumnWidth(index, column->cx);
        Qt::Alignment align =
            Qt::AlignVCenter | (column->fmt == LVCFMT_LEFT ? Qt::AlignLeft : Qt::AlignRight);
        list->headerItem()->setTextAlignment(index, align);
        return index;
    }
    case LVM_GETCOLUMNWIDTH:
        return static_cast<int>(wParam) < columns ? list->columnWidth(static_cast<int>(wParam)) : 0;
    case LVM_FINDITEMA: {
        auto* find = reinterpret_cast<const LVFINDINFOA*>(lParam);
        if (!find || count == 0 || !(find->flags & (LVFI_STRING | LVFI_PARTIAL)))
            return -1;
        int start = static_cast<int>(static_cast<INT_PTR>(wParam));
        // The search starts after wParam, or at the first row when wParam is out of range. It does
        // not wrap as the combo's does: starting from the last row finds nothing.
        int first = start < 0 || start >= count ? 0 : start + 1;
        for (int i = first; i < count; ++i) {
            QString text = list->topLevelItem(i)->text(0);
            // LVFI_PARTIAL wins when both flags are set. Only the text of column 0 is compared.
            bool match = (find->flags & LVFI_PARTIAL) ? StartsNoCase(text, find->psz)
                                                      : SameNoCase(text, find->psz);
            if (match)
                return i;
        }
        return -1;
    }
    }
    *handled = false;
    return 0;
}

// Edits limit typing, pasting included, but never text set by code (EM_LIMITTEXT).
class EditLimitFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        AfxControlData* d = edit ? AfxDataOf(edit) : nullptr;
        // A limit of zero or less means none has been set. Only key presses are checked, which
        // leaves setText from WM_SETTEXT unlimited.
        if (!d || d->nLimitText <= 0 || event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // What the key would add: the clipboard's first line for a paste, the typed character
        // otherwise. Keys that add no printable text, such as arrows and Backspace, pass through
        // even when the edit is full.
        QString incoming;
        if (key->matches(QKeySequence::Paste))
            incoming = QApplication::clipboard()->text().section('\n', 0, 0);
        else if (!key->text().isEmpty() && key->text()[0].isPrint())
            incoming = key->text();
        else
            return false;
        // Selected text counts as free room because the insertion replaces it: limit 10, 8
        // characters with 3 selected leaves 5. The result is negative when code has set a text
        // longer than the limit.
        int room =
            d->nLimitText - static_cast<int>(edit->text().size() - edit->selectedText().size());
        if (incoming.size() <= room)
            return false;
        // Inserts the part that fits: pasting "abcdefg" with room 5 adds "abcde". With no room the
        // text and its selection stay as they are.
        if (room > 0)
            edit->insert(incoming.left(room));
        return true; // the rest would pass the limit
    }
};

} // namespace

// Drops each ampersand that has a character after it and keeps that character, so "&Save && Exit"
// becomes "Save & Exit". An ampersand at the very end stays.
QString AfxStripMnemonic(const QString& text) {
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// EM_LIMITTEXT only stores the number; this filter is what enforces it. The edit is the filter's
// parent and deletes it.
void AfxInstallEditLimit(QLineEdit* edit) {
    edit->installEventFilter(new EditLimitFilter(edit));
}

// Answers the text messages for all kinds first, then the messages of the widget's own kind. The
// caller must look at *handled, not at the result, to learn whether a message was known: 0 and
// FALSE are also valid answers.
LRESULT AfxControlProc(QWidget* w, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
    *handled = true;
    AfxControlData* d = AfxDataOf(w);
    switch (message) {
    case WM_GETTEXTLENGTH:
        // Counted in encoded bytes without the terminator, so a WM_GETTEXT buffer needs one byte
        // more to hold the whole text.
        return TextOf(w).toLocal8Bit().size();
    case WM_GETTEXT:
        return CopyOut(TextOf(w), reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_SETTEXT: {
        QString text = ToQt(reinterpret_cast<LPCSTR>(lParam));
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // The edit notifies EN_CHANGE through its textChanged signal; an unchanged text
            // notifies too, as the control does for every WM_SETTEXT, through the same signal.
            if (edit->text() == text)
                emit edit->textChanged(text);
            else
                edit->setText(text);
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            // The full text is kept with its ampersands, whatever the label displays, and
            // WM_GETTEXT returns it. A label showing a picture stores the text only, since setting
            // a QLabel's text would remove the picture. Ampersands stay in the shown text when the
            // label has a buddy, for which Qt underlines the mnemonic itself, or is not plain
            // text.
            label->setProperty("afxText", text);
            if (label->pixmap().isNull())
                label->setText(label->buddy() || label->textFormat() != Qt::PlainText
                                   ? text
                                   : AfxStripMnemonic(text));
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            button->setText(text);
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            group->setTitle(text);
        } else {
            // The message still counts as handled for the other kinds, combos and lists among
            // them; FALSE tells that no text was set.
            return FALSE;
        }
        return TRUE;
    }
    }
    // Must come before the general button test: a QCheckBox is also a QAbstractButton and would
    // there report itself as unchecked. Messages not answered here, such as BM_CLICK, go on to
    // that test.
    if (auto* check = qobject_cast<QCheckBox*>(w)) {
        switch (message) {
        case BM_GETCHECK:
            return check->checkState() == Qt::Checked            ? BST_CHECKED
                   : check->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE
                                                                 : BST_UNCHECKED;
        case BM_SETCHECK:
            // Checking from code raises no BN_CLICKED: only clicks (clicked) notify.
            check->setCheckState(wParam == BST_CHECKED         ? Qt::Checked
                                 : wParam == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                               : Qt::Unchecked);
            return 0;
        }
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        switch (message) {
        case BM_GETCHECK:
            // Buttons that are not check boxes have no check state: they read as unchecked, and
            // setting it is accepted without effect.
            return BST_UNCHECKED;
        case BM_SETCHECK:
            return 0;
        case BM_CLICK:
            button->click(); // nothing happens when the button is disabled
            return 0;
        }
    }
    // The limit lives in the control data, so an edit without such data leaves the message
    // unhandled.
    if (qobject_cast<QLineEdit*>(w) && d) {
        switch (message) {
        case EM_LIMITTEXT:
            // Zero lifts the limit by storing a very large one, which typing will not reach.
            d->nLimitText = wParam ? static_cast<int>(wParam) : 0x7FFFFFFE;
            return 0;
        }
    }
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return ComboProc(combo, message, wParam, lParam, handled);
    if (auto* list = qobject_cast<QTreeWidget*>(w))
        return ListProc(list, message, wParam, lParam, handled);
    // The range and position are kept in the control data, so a bar without it falls through to
    // the unhandled result.
    if (auto* bar = qobject_cast<QProgressBar*>(w); bar && d)
        return ProgressProc(bar, d, message, wParam, lParam, handled);
    *handled = false;
    return 0;
}

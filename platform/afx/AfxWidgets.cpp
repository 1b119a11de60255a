/*
 * Keeps the set of live widgets that window handles are checked against, and ties each widget to
 * its control data and CWnd object through dynamic Qt properties.
 */
#include "AfxWidgets.h"

#include <QVariant>

#include <unordered_set>

namespace {
// Widgets the layer made and Qt has not destroyed yet; only touched on the GUI thread.
std::unordered_set<QWidget*>& LiveWidgets() {
    static auto* live = new std::unordered_set<QWidget*>;
    return *live;
}
const char* const kDataProperty = "afxControlData";
const char* const kWndProperty = "afxWnd";
} // namespace

QWidget* AfxWidget(HWND hWnd) {
    QWidget* w = reinterpret_cast<QWidget*>(hWnd);
    // The pointer serves only as a lookup key here, so a handle whose widget is gone yields null
    // without being dereferenced.
    return w && LiveWidgets().count(w) ? w : nullptr;
}

void AfxRegisterWidget(QWidget* w, AfxControlData* data, CWnd* pWnd) {
    LiveWidgets().insert(w);
    // The destroyed signal comes from the QObject destructor, when the QWidget part is already
    // gone, so the handler may use w only as a key.
    QObject::connect(w, &QObject::destroyed, [w] { LiveWidgets().erase(w); });
    w->setProperty(kDataProperty, QVariant::fromValue(static_cast<void*>(data)));
    AfxSetWndOf(w, pWnd);
}

AfxControlData* AfxDataOf(QWidget* w) {
    return w ? static_cast<AfxControlData*>(w->property(kDataProperty).value<void*>()) : nullptr;
}

void AfxSetWndOf(QWidget* w, CWnd* pWnd) {
    w->setProperty(kWndProperty, QVariant::fromValue(static_cast<void*>(pWnd)));
}

QWidget* AfxClientOf(QWidget* w) {
    AfxControlData* data = AfxDataOf(w);
    return data && data->kind == AfxKind::Dialog ? data->pClient : nullptr;
}

CWnd* AfxWndOf(QWidget* w) {
    return w ? static_cast<CWnd*>(w->property(kWndProperty).value<void*>()) : nullptr;
}

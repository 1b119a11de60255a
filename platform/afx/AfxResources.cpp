#include "AfxResources.h"

#include <QFile>

#include <map>

namespace {
bool ReadBuiltIn(const std::string& name, std::string* text) {
    QFile f(QString::fromStdString(":/res/" + name));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *text = f.readAll().toStdString();
    return true;
}

CResourceScript& Resources() {
    static CResourceScript* script = [] {
        auto* s = new CResourceScript; // lives for the process; templates are read at any time
        std::string text, error;
        // The build has checked the script; a failure here means the resources were not built in.
        if (!ReadBuiltIn("Folinex.rc", &text) || !s->Parse(text, &error, ReadBuiltIn))
            qWarning("Folinex.rc: %s", error.empty() ? "not built in" : error.c_str());
        return s;
    }();
    return *script;
}

QString ResourcePath(UINT nID) {
    CString file = AfxGetResources().FindImageFile(nID);
    return file.IsEmpty() ? QString() : ":/res/" + QString::fromLocal8Bit(file.GetString());
}
} // namespace

const CResourceScript& AfxGetResources() {
    return Resources();
}

bool AfxAddResourceScript(const std::string& text, std::string* error) {
    return Resources().Parse(text, error, ReadBuiltIn);
}

HICON AfxLoadIcon(UINT nID) {
    // One icon object per resource for the life of the process, as icon handles are.
    static auto* icons = new std::map<UINT, QIcon*>;
    auto it = icons->find(nID);
    if (it != icons->end())
        return reinterpret_cast<HICON>(it->second);
    QString path = ResourcePath(nID);
    if (path.isEmpty() || QPixmap(path).isNull())
        return nullptr;
    auto* icon = new QIcon(path);
    (*icons)[nID] = icon;
    return reinterpret_cast<HICON>(icon);
}

QIcon AfxIconOf(HICON hIcon) {
    return hIcon ? *reinterpret_cast<QIcon*>(hIcon) : QIcon();
}

QPixmap AfxLoadBitmap(UINT nID) {
    QString path = ResourcePath(nID);
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

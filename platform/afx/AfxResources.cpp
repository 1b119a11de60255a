/*
 * Finds the file name for a resource id in the current resource script and loads it from the
 * ":/res/" tree built into the executable, caching icons but not bitmaps.
 */
#include "AfxResources.h"

#include "CAfxServices.h"

#include <map>

namespace {
QString ResourcePath(UINT nID) {
    CString file = AfxGetResources().FindImageFile(nID);
    return file.IsEmpty() ? QString() : ":/res/" + QString::fromLocal8Bit(file.GetString());
}
} // namespace

const CResourceScript& AfxGetResources() {
    CAfxServices* services = AfxGetServices();
    return services ? services->Resources() : CAfxServices::BuiltInResources();
}

HICON AfxLoadIcon(UINT nID) {
    // One icon object per resource for the life of the process, as icon handles are.
    static auto* icons = new std::map<UINT, QIcon*>;
    // The cache is keyed by id alone, so an icon once loaded stays the same even if another
    // resource script comes into use.
    auto it = icons->find(nID);
    if (it != icons->end())
        return reinterpret_cast<HICON>(it->second);
    QString path = ResourcePath(nID);
    // The trial pixmap detects a file that cannot be loaded, and such failures are not cached.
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

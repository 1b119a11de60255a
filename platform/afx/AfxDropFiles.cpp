#include "AfxDropFiles.h"

#include "AfxWidgets.h"

#include <QAbstractScrollArea>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <vector>

struct HDROP__ {
    std::vector<QByteArray> paths; // local 8-bit paths, in the order of the drop
};

namespace {

const char* const kFilterName = "afxDropFilesFilter";

// The local files of a drag, in its order; empty when it carries anything else only.
std::vector<QByteArray> LocalFiles(const QMimeData* mime) {
    std::vector<QByteArray> paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.push_back(url.toLocalFile().toLocal8Bit());
    return paths;
}

// Takes drags of local files over the widget (and over a scroll area's viewport, where the
// drag events of a list arrive) and hands a drop to the window's procedure.
class DropFilter : public QObject {
public:
    DropFilter(QWidget* target) : QObject(target), m_pTarget(target) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (LocalFiles(drag->mimeData()).empty()) {
                drag->ignore();
            } else {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            HDROP__ files{LocalFiles(drop->mimeData())};
            if (files.paths.empty()) {
                drop->ignore();
                return true;
            }
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            Deliver(&files);
            return true;
        }
        default:
            return false;
        }
    }

private:
    void Deliver(HDROP__* files) {
        AfxControlData* data = AfxDataOf(m_pTarget);
        CWnd* target = data && data->kind != AfxKind::Dialog ? data->pNotify : AfxWndOf(m_pTarget);
        if (target)
            AfxCallWndProc(target, WM_DROPFILES, reinterpret_cast<WPARAM>(files), 0);
    }
    QWidget* m_pTarget;
};

} // namespace

void DragAcceptFiles(HWND hWnd, BOOL fAccept) {
    QWidget* w = AfxWidget(hWnd);
    if (!w)
        return;
    std::vector<QWidget*> surfaces{w};
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
        surfaces.push_back(area->viewport());
    auto* old = w->findChild<DropFilter*>(kFilterName, Qt::FindDirectChildrenOnly);
    for (QWidget* surface : surfaces) {
        if (old)
            surface->removeEventFilter(old);
        surface->setAcceptDrops(fAccept != FALSE);
    }
    delete old;
    if (!fAccept)
        return;
    auto* filter = new DropFilter(w);
    filter->setObjectName(kFilterName);
    for (QWidget* surface : surfaces)
        surface->installEventFilter(filter);
}

UINT DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch) {
    if (!hDrop)
        return 0;
    if (iFile == 0xFFFFFFFF)
        return static_cast<UINT>(hDrop->paths.size());
    if (iFile >= hDrop->paths.size()) {
        if (lpszFile && cch > 0)
            lpszFile[0] = '\0';
        return 0;
    }
    const QByteArray& path = hDrop->paths[iFile];
    if (!lpszFile)
        return static_cast<UINT>(path.size());
    if (cch == 0)
        return 0;
    UINT n = std::min<UINT>(static_cast<UINT>(path.size()), cch - 1);
    std::memcpy(lpszFile, path.constData(), n);
    lpszFile[n] = '\0';
    return n;
}

void DragFinish(HDROP) {}

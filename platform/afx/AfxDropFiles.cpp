#include "AfxDropFiles.h"

#include "AfxWidgets.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <vector>

namespace {

const char* const kFilterName = "afxDropFilesFilter";

// The local files of a drag, in its order; empty when it carries nothing else.
std::vector<CString> LocalFiles(const QMimeData* mime) {
    std::vector<CString> paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.emplace_back(url.toLocalFile().toLocal8Bit().constData());
    return paths;
}

// Watches the window and each widget in it (a list's drags arrive at its viewport, an edit takes
// drops of its own), takes drags of local files and hands a drop to the window's object.
class DropFilter : public QObject {
public:
    explicit DropFilter(QWidget* window) : QObject(window), m_pWindow(window) {
        setObjectName(kFilterName);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (LocalFiles(drag->mimeData()).empty())
                return false;
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            std::vector<CString> paths = LocalFiles(drop->mimeData());
            if (paths.empty())
                return false;
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            if (CWnd* target = AfxWndOf(m_pWindow))
                target->OnDropFiles(paths);
            return true;
        }
        default:
            return false;
        }
    }

private:
    QWidget* m_pWindow;
};

} // namespace

void DragAcceptFiles(CWnd* pWnd, BOOL bAccept) {
    QWidget* window = pWnd ? AfxWidget(pWnd->m_hWnd) : nullptr;
    if (!window)
        return;
    delete window->findChild<DropFilter*>(kFilterName, Qt::FindDirectChildrenOnly);
    // A drag over a control that takes no drops goes to the nearest parent that does: the window.
    window->setAcceptDrops(bAccept != FALSE);
    if (!bAccept)
        return;
    auto* filter = new DropFilter(window);
    window->installEventFilter(filter);
    for (QWidget* w : window->findChildren<QWidget*>())
        w->installEventFilter(filter);
}

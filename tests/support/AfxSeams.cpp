/*
 * Puts a CAfxServices object in place whose methods ask a test's function first and fall back to
 * the base class when none is set. The setter functions only store those functions, in two objects
 * that are never destroyed. Modal dialogs are caught in another way, by an event filter on the
 * whole application. AfxClickMenuItem and AfxPressKey hold no state and act on the Qt widgets
 * directly, on the GUI thread.
 */
#include "AfxSeams.h"

#include "AfxGuiThread.h"
#include "AfxWidgets.h"
#include "CAfxServices.h"
#include "CDialog.h"
#include "CMenu.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

namespace {

// The system's services with the tests' answers, and the system's own where a test gives none.
class CTestServices : public CAfxServices {
public:
    AfxFolderPickerHook folderPicker;
    AfxFileDialogHook fileDialog;
    AfxThreadStartHook threadStart;
    AfxMessageSpy spy;
    std::unique_ptr<CResourceScript> resources; // the built-in ones and the tests' own

    CString BrowseForFolder(HWND hOwner, LPCSTR title, LPCSTR startFolder) override {
        return folderPicker ? folderPicker(hOwner, title, startFolder)
                            : CAfxServices::BrowseForFolder(hOwner, title, startFolder);
    }
    INT_PTR ChooseFiles(HWND hOwner, LPCSTR filter, bool multiSelect,
                        std::vector<CString>& chosen) override {
        return fileDialog ? fileDialog(hOwner, filter, multiSelect, chosen)
                          : CAfxServices::ChooseFiles(hOwner, filter, multiSelect, chosen);
    }
    bool StartThread(std::function<void()> run) override {
        // The hook only grants or refuses the start. On refusal run is dropped without being
        // called, and the caller sees the same false as for a real failure.
        if (threadStart && !threadStart())
            return false;
        return CAfxServices::StartThread(std::move(run));
    }
    LRESULT DeliverMessage(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam,
                           WindowProcFn windowProc) override {
        if (spy)
            spy(pWnd, message, wParam, lParam);
        return CAfxServices::DeliverMessage(pWnd, message, wParam, lParam, windowProc);
    }
    const CResourceScript& Resources() override {
        return resources ? *resources : CAfxServices::Resources();
    }
};

// Never destroyed: a worker that outlives a test may still start a thread or send a message
// while the process runs its exit-time destructors.
CTestServices& Services() {
    // The first call builds the object. The initialiser of g_bServicesInPlace makes that call at
    // program start, and a function-local static is ready whichever initialiser asks first.
    static CTestServices* services = new CTestServices;
    return *services;
}
// In place from the start, so that no test reaches a real desktop dialog.
const bool g_bServicesInPlace = (Services(), true);

// Hands each dialog that DoModal shows to the hook, from inside its modal loop.
class CModalWatcher : public QObject {
public:
    AfxModalDialogHook hook;

    // Sees every event of the application, so the cheap test comes first. It returns false on all
    // paths, since true would keep the event from its widget.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Show || !hook)
            return false;
        auto* widget = qobject_cast<QDialog*>(object);
        if (!widget || !widget->isWindow() || !widget->isModal())
            return false;
        if (!dynamic_cast<CDialog*>(AfxWndOf(widget)))
            return false;
        QPointer<QDialog> shown(widget);
        // The Show event comes before the modal loop runs, so a hook called here could end a
        // dialog whose loop has not begun. A zero timer fires once that loop handles events. By
        // then the dialog may be gone or the hook removed, hence the second look at both.
        QTimer::singleShot(0, widget, [this, shown] {
            auto* dialog = shown ? dynamic_cast<CDialog*>(AfxWndOf(shown)) : nullptr;
            if (dialog && hook)
                hook(dialog);
        });
        return false;
    }
};

CModalWatcher& Watcher() {
    static CModalWatcher* watcher = new CModalWatcher; // lives as long as the application
    return *watcher;
}

} // namespace

void AfxSetMessageSpy(AfxMessageSpy spy) {
    Services().spy = std::move(spy);
}

void AfxSetFolderPickerHook(AfxFolderPickerHook hook) {
    Services().folderPicker = std::move(hook);
}

void AfxSetFileDialogHook(AfxFileDialogHook hook) {
    Services().fileDialog = std::move(hook);
}

void AfxSetThreadStartHook(AfxThreadStartHook hook) {
    Services().threadStart = std::move(hook);
}

bool AfxAddResourceScript(const std::string& text, std::string* error) {
    CTestServices& services = Services();
    // The first call copies the built-in resources and later calls add to that same copy. Nothing
    // here takes a script out again, so it lasts for the rest of the process.
    if (!services.resources)
        services.resources = std::make_unique<CResourceScript>(CAfxServices::BuiltInResources());
    return services.resources->Parse(text, error);
}

void AfxSetModalDialogHook(AfxModalDialogHook hook) {
    static bool bInstalled = false;
    // The filter needs an application object, so one is ensured first. It is installed once and
    // stays; an empty hook merely makes it pass events by.
    if (hook && !bInstalled) {
        AfxEnsureGuiApplication();
        QApplication::instance()->installEventFilter(&Watcher());
        bInstalled = true;
    }
    Watcher().hook = std::move(hook);
}

BOOL AfxClickMenuItem(CWnd* pWnd, UINT nID) {
    BOOL clicked = FALSE;
    AfxCallOnGuiThread([&] {
        CMenu* menu = pWnd ? pWnd->GetMenu() : nullptr;
        auto* bar = menu ? reinterpret_cast<QMenuBar*>(menu->m_hMenu) : nullptr;
        if (!bar)
            return;
        // The search goes down into submenus. Actions without an afxCommandId are skipped by
        // isValid, since their toUInt would give 0 and match an nID of 0.
        for (QAction* action : bar->findChildren<QAction*>()) {
            QVariant id = action->property("afxCommandId");
            if (id.isValid() && id.toUInt() == nID && action->isEnabled()) {
                action->trigger();
                clicked = TRUE;
                // Leaves at once because the command may have changed the menu, and the remaining
                // pointers in the list with it.
                return;
            }
        }
    });
    return clicked;
}

void AfxPressKey(CWnd* pWnd, int qtKey) {
    AfxCallOnGuiThread([&] {
        QWidget* top = pWnd ? AfxWidget(pWnd->m_hWnd) : nullptr;
        if (!top)
            return;
        QWidget* target = top->focusWidget() ? top->focusWidget() : top;
        // The events carry a key code but no text, so they suit keys such as Enter, Escape or Tab
        // and type no characters.
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    });
}

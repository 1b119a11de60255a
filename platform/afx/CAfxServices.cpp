#include "CAfxServices.h"

#include "AfxGuiThread.h"
#include "AfxWidgets.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <atomic>
#include <system_error>
#include <thread>

namespace {
// Read by workers starting threads, so atomic; written only while no worker runs.
std::atomic<CAfxServices*> g_pServices{nullptr};

QString ToQt(LPCSTR s) {
    return QString::fromLocal8Bit(s ? s : "");
}
CString FromQt(const QString& s) {
    return CString(s.toLocal8Bit().constData());
}

// "Name|pattern|Name|pattern||" as Qt's filter list "Name (pattern);;...".
QString QtFilter(LPCSTR filter) {
    QStringList parts = ToQt(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        out << (parts[i].contains('(' + patterns + ')') ? parts[i]
                                                        : parts[i] + " (" + patterns + ')');
    }
    return out.join(";;");
}

bool ReadBuiltIn(const std::string& name, std::string* text) {
    QFile f(QString::fromStdString(":/res/" + name));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *text = f.readAll().toStdString();
    return true;
}
} // namespace

CAfxServices::CAfxServices() {
    g_pServices = this;
}

CAfxServices::~CAfxServices() {
    CAfxServices* self = this;
    g_pServices.compare_exchange_strong(self, nullptr);
}

CAfxServices* AfxGetServices() {
    return g_pServices;
}

CString CAfxServices::BrowseForFolder(HWND hOwner, LPCSTR title, LPCSTR startFolder) {
    return SystemBrowseForFolder(hOwner, title, startFolder);
}

INT_PTR CAfxServices::ChooseFiles(HWND hOwner, LPCSTR filter, bool multiSelect,
                                  std::vector<CString>& chosen) {
    return SystemChooseFiles(hOwner, filter, multiSelect, chosen);
}

bool CAfxServices::StartThread(std::function<void()> run) {
    return SystemStartThread(std::move(run));
}

LRESULT CAfxServices::DeliverMessage(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam,
                                     WindowProcFn windowProc) {
    return windowProc(pWnd, message, wParam, lParam);
}

const CResourceScript& CAfxServices::Resources() {
    return BuiltInResources();
}

CString CAfxServices::SystemBrowseForFolder(HWND hOwner, LPCSTR title, LPCSTR startFolder) {
    AfxEnsureGuiApplication();
    QString start = ToQt(startFolder);
    if (!start.isEmpty() && !QFileInfo(start).isDir())
        start.clear();
    QString folder = QFileDialog::getExistingDirectory(AfxWidget(hOwner), ToQt(title), start,
                                                       QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return CString();
    folder = QDir::toNativeSeparators(QDir::cleanPath(folder));
    // The root folder is the one path that keeps its separator.
    if (folder.size() > 1 && folder.endsWith(QDir::separator()))
        folder.chop(1);
    return FromQt(folder);
}

INT_PTR CAfxServices::SystemChooseFiles(HWND hOwner, LPCSTR filter, bool multiSelect,
                                        std::vector<CString>& chosen) {
    AfxEnsureGuiApplication();
    QWidget* parent = AfxWidget(hOwner);
    const QString qtFilter = QtFilter(filter);
    // No title and no start folder: the desktop's defaults.
    QStringList files;
    if (multiSelect)
        files = QFileDialog::getOpenFileNames(parent, QString(), QString(), qtFilter);
    else if (QString file = QFileDialog::getOpenFileName(parent, QString(), QString(), qtFilter);
             !file.isEmpty())
        files << file;
    for (const QString& file : files)
        chosen.push_back(FromQt(QDir::toNativeSeparators(file)));
    return files.isEmpty() ? IDCANCEL : IDOK;
}

bool CAfxServices::SystemStartThread(std::function<void()> run) {
    try {
        std::thread(std::move(run)).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

const CResourceScript& CAfxServices::BuiltInResources() {
    static const CResourceScript* script = [] {
        auto* s = new CResourceScript; // lives for the process; templates are read at any time
        std::string text, error;
        // The build has checked the script; a failure here means the resources were not built in.
        if (!ReadBuiltIn("Folinex.rc", &text) || !s->Parse(text, &error, ReadBuiltIn))
            qWarning("Folinex.rc: %s", error.empty() ? "not built in" : error.c_str());
        return s;
    }();
    return *script;
}

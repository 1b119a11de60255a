#include "CExportDlgBase.h"

std::atomic<BOOL> g_bKeepConverting{0};

void CExportDlgBase::OnExport() {
    // The export batch is not built yet: Export does nothing so far.
}

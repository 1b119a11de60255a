// The file-list commands of the main dialog: Add Files, Add Folder and Remove All.
#include "CDodUzUzeDlg.h"

void CDodUzUzeDlg::OnAddFiles() {}

void CDodUzUzeDlg::OnAddFolder() {}

void CDodUzUzeDlg::OnRemoveAll() {}

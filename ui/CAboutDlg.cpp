/*
 * Fills the About box with the licence notice, the sandbox line and a link to the README. The link
 * target goes from the executable's folder through FindReadme to FileUrlOf, and an empty string
 * stands for "no README" all the way to the dialog. DoDataExchange binds the two controls before
 * OnInitDialog writes to them.
 */
#include "CAboutDlg.h"

#include "InstallLayout.h"
#include "WorkerSandbox.h"

// Every library the programs link, and those the PDF engine brings in to decode images and fonts.
const char* const g_szAboutNotice =
    "Folinex is free software under the GNU General Public License, version 3 or later "
    "(GPL-3.0-or-later), and comes with no warranty. It uses Poppler (GPL-2.0-or-later), Qt 6 "
    "(LGPL-3.0), jbig2dec (AGPL-3.0-or-later), ISA-L (BSD-3-Clause), zlib (Zlib), lcms2 (MIT), "
    "libtiff (libtiff licence), OpenSSL (Apache-2.0), nlohmann-json (MIT), libarchive "
    "(BSD-2-Clause) and libseccomp (LGPL-2.1), as does "
    "folinex-export, Qt aside. Through Poppler: OpenJPEG (BSD-2-Clause), libpng (libpng-2.0), "
    "libjpeg-turbo (IJG and BSD-3-Clause), FreeType (FTL or GPL-2.0-or-later), Fontconfig (MIT) "
    "and NSS (MPL-2.0).";

CString AboutSandboxLine() {
    return CString(("Sandbox of the export processes: " + WorkerSandboxDescription() + ".").c_str());
}

CString FileUrlOf(LPCSTR path) {
    static const char kHex[] = "0123456789ABCDEF";
    CString url("file://");
    for (const char* p = path ? path : ""; *p; ++p) {
        // Unsigned, because a byte from 0x80 up could be negative as plain char and c >> 4 would
        // then index outside kHex.
        unsigned char c = static_cast<unsigned char>(*p);
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            // High half first, then low: a space (0x20) becomes "%20", and the UTF-8 bytes C3 A9
            // become "%C3%A9".
            url += kHex[c >> 4];
            url += kHex[c & 0x0F];
        }
    }
    return url;
}

CString AboutLinkTarget() {
    CString readme = FindReadme(ExecutableFolder());
    return readme.IsEmpty() ? CString() : FileUrlOf(readme);
}

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
ON_COMMAND(IDC_LINK, &CAboutDlg::OnControlCommand)
ON_COMMAND(IDC_STATIC_NOTICE, &CAboutDlg::OnControlCommand)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LINK, m_link);
    DDX_Control(pDX, IDC_STATIC_NOTICE, m_staticNotice);
}

BOOL CAboutDlg::OnInitDialog() {
    // Must come first: the base class runs DoDataExchange, which attaches m_link and
    // m_staticNotice to their controls.
    CDialog::OnInitDialog();
    m_staticNotice.SetWindowText(CString(g_szAboutNotice) + "\n" + AboutSandboxLine());
    // Without a README the link is disabled rather than pointing at a missing file.
    CString target = AboutLinkTarget();
    m_link.SetURL(target.IsEmpty() ? nullptr : static_cast<LPCSTR>(target));
    m_link.EnableWindow(!target.IsEmpty());
    return TRUE;
}

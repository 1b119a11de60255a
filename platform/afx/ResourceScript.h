#pragma once
// The executable's resources as written in its resource script (res/Folinex.rc, built in with
// Qt's resource system): dialog templates, menus, and the file names of icons and bitmaps.
#include "AfxDefs.h"
#include "CString.h"

#include <map>
#include <string>
#include <vector>

// One control of a dialog template; position and size in dialog units.
struct AFX_DLGITEM {
    int nID = 0;
    CString
        strClass;    // "Static", "Button", "Edit", "ComboBox", "SysListView32", "msctls_progress32"
    CString strText; // caption, or the decimal resource id of an SS_BITMAP picture
    DWORD dwStyle = 0; // includes WS_CHILD | WS_VISIBLE unless the script says NOT WS_VISIBLE
    DWORD dwExStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
};

struct AFX_DLGTEMPLATE {
    UINT nID = 0;
    int cx = 0, cy = 0; // client size in dialog units
    DWORD dwStyle = 0;
    DWORD dwExStyle = 0;
    CString strCaption;
    UINT nMenuID = 0; // 0: no menu
    int nFontPoints = 8;
    CString strFontFace;
    std::vector<AFX_DLGITEM> items; // template (and tab) order
};

// A menu item or popup; a popup holds its items, a separator has neither text nor id.
struct AFX_MENUITEM {
    CString strText;
    UINT nID = 0;
    bool bSeparator = false;
    bool bGrayed = false;
    std::vector<AFX_MENUITEM> popup; // non-empty for a popup
    bool bPopup = false;
};

struct AFX_MENUTEMPLATE {
    UINT nID = 0;
    std::vector<AFX_MENUITEM> items;
};

class CResourceScript {
public:
    // Parses script text; includeLoader returns the text of an #include'd file ("" when missing).
    // Returns false and sets error (with the line) on a syntax error; what parsed before is kept.
    bool Parse(const std::string& text, std::string* error = nullptr);

    const AFX_DLGTEMPLATE* FindDialog(UINT nID) const;
    const AFX_MENUTEMPLATE* FindMenu(UINT nID) const;
    // File name given for an ICON or BITMAP resource, or "" when the script names none.
    CString FindImageFile(UINT nID) const;

    // Symbols from #define lines, style names and numbers; false when the name is unknown.
    bool Evaluate(const std::string& name, long* value) const;

private:
    std::map<std::string, long> m_symbols;
    std::map<UINT, AFX_DLGTEMPLATE> m_dialogs;
    std::map<UINT, AFX_MENUTEMPLATE> m_menus;
    std::map<UINT, CString> m_images;
};

// The resources built into the executable (":/res/Folinex.rc" and its includes), parsed on first
// use on the GUI thread. Tests may add scripts of their own with AfxAddResourceScript.
const CResourceScript& AfxGetResources();
// Parses text into the built-in resources; later definitions replace earlier ones of the same id.
bool AfxAddResourceScript(const std::string& text, std::string* error = nullptr);

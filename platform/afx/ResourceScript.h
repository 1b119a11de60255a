#pragma once
// The reader of the resource script (res/Folinex.rc): dialog templates, menus, and the file names
// of icons and bitmaps. No Qt: the build checks the script with it (res/CheckResources.cpp), and
// the GUI layer reads the built-in copy with it (AfxResources.h).
#include "AfxDefs.h"
#include "CString.h"

#include <functional>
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

// Puts the text of the #include'd file name into *text; false when there is no such file.
using ResourceIncludeLoader = std::function<bool(const std::string& name, std::string* text)>;

class CResourceScript {
public:
    // Parses script text, reading #include'd files through loader. Returns false and sets error
    // (with the line) on a syntax error, an unknown name, a bad number, an unknown control kind or
    // a file that cannot be included; what parsed before is kept.
    bool Parse(const std::string& text, std::string* error = nullptr,
               const ResourceIncludeLoader& loader = nullptr);
    // Whether every menu a dialog names and every bitmap a picture control shows is defined;
    // false with error naming the first one that is not.
    bool CheckReferences(std::string* error = nullptr) const;

    const AFX_DLGTEMPLATE* FindDialog(UINT nID) const;
    const AFX_MENUTEMPLATE* FindMenu(UINT nID) const;
    // File name given for an ICON or BITMAP resource, or "" when the script names none.
    CString FindImageFile(UINT nID) const;
    // The file names of every ICON and BITMAP resource.
    std::vector<CString> ImageFiles() const;

    // Symbols from #define lines, style names and numbers; false when the name is unknown.
    bool Evaluate(const std::string& name, long* value) const;

private:
    std::map<std::string, long> m_symbols;
    std::map<UINT, AFX_DLGTEMPLATE> m_dialogs;
    std::map<UINT, AFX_MENUTEMPLATE> m_menus;
    std::map<UINT, CString> m_images;
};

#pragma once
// The resource script's notation (Folinex.rc) and its reader: dialog templates with their window
// styles, menus, and the file names of icons and bitmaps. No Qt: the build checks the script with
// it (CheckResources.cpp), and the GUI layer reads the built-in copy with it (AfxResources.h).
#include "CString.h"
#include "MessageBox.h" // IDOK, IDCANCEL
#include "WinTypes.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// Window styles of the templates, with their Win32 values.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_EX_APPWINDOW 0x00040000L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_CENTER 0x0800L
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_BITMAP 0x0000000EL
#define SS_TYPEMASK 0x0000001FL
#define SS_NOPREFIX 0x00000080L
#define SS_NOTIFY 0x00000100L
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_GROUPBOX 0x00000007L
#define BS_TYPEMASK 0x0000000FL
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_AUTOHSCROLL 0x0080L
#define ES_READONLY 0x0800L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_SORT 0x0100L
#define LVS_REPORT 0x0001
#define LVS_SINGLESEL 0x0004
#define LVS_ALIGNLEFT 0x0800
#define PBS_SMOOTH 0x01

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

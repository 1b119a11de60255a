#include "ResourceScript.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace {

// Style and constant names that a template may use, with their Win32 values.
const std::map<std::string, long>& KnownNames() {
    static const std::map<std::string, long> names = {
        {"WS_OVERLAPPED", WS_OVERLAPPED},
        {"WS_POPUP", (long)WS_POPUP},
        {"WS_CHILD", WS_CHILD},
        {"WS_VISIBLE", WS_VISIBLE},
        {"WS_DISABLED", WS_DISABLED},
        {"WS_CAPTION", WS_CAPTION},
        {"WS_BORDER", WS_BORDER},
        {"WS_VSCROLL", WS_VSCROLL},
        {"WS_HSCROLL", WS_HSCROLL},
        {"WS_SYSMENU", WS_SYSMENU},
        {"WS_THICKFRAME", WS_THICKFRAME},
        {"WS_GROUP", WS_GROUP},
        {"WS_TABSTOP", WS_TABSTOP},
        {"WS_MINIMIZEBOX", WS_MINIMIZEBOX},
        {"WS_MAXIMIZEBOX", WS_MAXIMIZEBOX},
        {"WS_EX_APPWINDOW", WS_EX_APPWINDOW},
        {"DS_SETFONT", DS_SETFONT},
        {"DS_MODALFRAME", DS_MODALFRAME},
        {"DS_CENTER", DS_CENTER},
        {"SS_LEFT", SS_LEFT},
        {"SS_CENTER", SS_CENTER},
        {"SS_RIGHT", SS_RIGHT},
        {"SS_BITMAP", SS_BITMAP},
        {"SS_NOPREFIX", SS_NOPREFIX},
        {"SS_NOTIFY", SS_NOTIFY},
        {"BS_PUSHBUTTON", BS_PUSHBUTTON},
        {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
        {"BS_CHECKBOX", BS_CHECKBOX},
        {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
        {"BS_GROUPBOX", BS_GROUPBOX},
        {"ES_LEFT", ES_LEFT},
        {"ES_CENTER", ES_CENTER},
        {"ES_RIGHT", ES_RIGHT},
        {"ES_AUTOHSCROLL", ES_AUTOHSCROLL},
        {"ES_READONLY", ES_READONLY},
        {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
        {"CBS_SORT", CBS_SORT},
        {"LVS_REPORT", LVS_REPORT},
        {"LVS_SINGLESEL", LVS_SINGLESEL},
        {"LVS_ALIGNLEFT", LVS_ALIGNLEFT},
        {"PBS_SMOOTH", PBS_SMOOTH},
        {"IDOK", IDOK},
        {"IDCANCEL", IDCANCEL},
        {"RT_MANIFEST", 24},
    };
    return names;
}

struct Token {
    enum Kind { End, Name, Number, String, Punct } kind = End;
    std::string text;
    long number = 0;
    int line = 0;
};

class ParseError : public std::runtime_error {
public:
    ParseError(int line, const std::string& what)
        : std::runtime_error("line " + std::to_string(line) + ": " + what) {}
};

// Splits script text into tokens; preprocessor lines go to the callbacks instead.
class Lexer {
public:
    Lexer(const std::string& text, CResourceScript& owner, std::map<std::string, long>& symbols,
          const ResourceIncludeLoader& loader)
        : m_text(text), m_owner(owner), m_symbols(symbols), m_loader(loader) {}

    Token Next() {
        SkipSpace();
        Token t;
        t.line = m_line;
        if (m_pos >= m_text.size())
            return t;
        char c = m_text[m_pos];
        if (c == '"') {
            t.kind = Token::String;
            t.text = ReadString();
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '-' && m_pos + 1 < m_text.size() &&
                    std::isdigit(static_cast<unsigned char>(m_text[m_pos + 1])))) {
            size_t start = m_pos++;
            while (m_pos < m_text.size() && std::isalnum(static_cast<unsigned char>(m_text[m_pos])))
                ++m_pos;
            t.kind = Token::Number;
            t.text = m_text.substr(start, m_pos - start);
            char* end = nullptr;
            t.number = std::strtol(t.text.c_str(), &end, 0);
            if (*end != '\0')
                throw ParseError(m_line, "bad number '" + t.text + "'");
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t start = m_pos;
            while (
                m_pos < m_text.size() &&
                (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_'))
                ++m_pos;
            t.kind = Token::Name;
            t.text = m_text.substr(start, m_pos - start);
        } else {
            t.kind = Token::Punct;
            t.text = std::string(1, c);
            ++m_pos;
        }
        return t;
    }

private:
    void SkipSpace() {
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos];
            if (c == '\n') {
                ++m_line;
                ++m_pos;
                m_lineStart = true;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++m_pos;
            } else if (m_text.compare(m_pos, 2, "//") == 0) {
                while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                    ++m_pos;
            } else if (m_text.compare(m_pos, 2, "/*") == 0) {
                size_t end = m_text.find("*/", m_pos + 2);
                end = end == std::string::npos ? m_text.size() : end + 2;
                for (size_t i = m_pos; i < end; ++i)
                    m_line += m_text[i] == '\n';
                m_pos = end;
            } else if (c == '#' && m_lineStart) {
                size_t end = m_text.find('\n', m_pos);
                end = end == std::string::npos ? m_text.size() : end;
                Directive(m_text.substr(m_pos + 1, end - m_pos - 1));
                m_pos = end;
            } else {
                m_lineStart = false;
                return;
            }
        }
    }

    // #define NAME VALUE adds a symbol; #include "file" reads the file through the loader.
    void Directive(const std::string& line) {
        Lexer sub(line, m_owner, m_symbols, m_loader);
        Token word = sub.Next();
        if (word.text == "define") {
            Token name = sub.Next(), value = sub.Next();
            long v = 0;
            if (name.kind == Token::Name &&
                ((value.kind == Token::Number && (v = value.number, true)) ||
                 (value.kind == Token::Name && m_owner.Evaluate(value.text, &v))))
                m_symbols[name.text] = v;
        } else if (word.text == "include") {
            Token file = sub.Next();
            std::string text;
            if (!m_loader || !m_loader(file.text, &text))
                throw ParseError(m_line, "cannot include '" + file.text + "'");
            Lexer inc(text, m_owner, m_symbols, m_loader);
            while (inc.Next().kind != Token::End) {
                // An included header holds only directives; other tokens are ignored.
            }
        }
    }

    std::string ReadString() {
        std::string out;
        ++m_pos; // opening quote
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos++];
            if (c == '"') {
                if (m_pos < m_text.size() && m_text[m_pos] == '"') { // "" is a quote
                    out += '"';
                    ++m_pos;
                    continue;
                }
                return out;
            }
            if (c == '\\' && m_pos < m_text.size()) {
                char e = m_text[m_pos++];
                out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                continue;
            }
            if (c == '\n')
                throw ParseError(m_line, "line break inside a string");
            out += c;
        }
        throw ParseError(m_line, "unterminated string");
    }

    const std::string& m_text;
    CResourceScript& m_owner;
    std::map<std::string, long>& m_symbols;
    const ResourceIncludeLoader& m_loader;
    size_t m_pos = 0;
    int m_line = 1;
    bool m_lineStart = true;
};

class Parser {
public:
    Parser(const std::string& text, CResourceScript& owner, std::map<std::string, long>& symbols,
           const ResourceIncludeLoader& loader)
        : m_lexer(text, owner, symbols, loader), m_owner(owner) {
        Advance();
    }

    const Token& Peek() const { return m_tok; }
    Token Take() {
        Token t = m_tok;
        Advance();
        return t;
    }
    bool TakeIf(const char* text) {
        if (m_tok.kind != Token::String && m_tok.text == text) {
            Advance();
            return true;
        }
        return false;
    }
    void Expect(const char* text) {
        if (!TakeIf(text))
            throw ParseError(m_tok.line,
                             std::string("expected ") + text + ", found '" + m_tok.text + "'");
    }
    void SkipComma() { TakeIf(","); }

    long Value() {
        Token t = Take();
        long v = 0;
        if (t.kind == Token::Number)
            return t.number;
        if (t.kind == Token::Name && m_owner.Evaluate(t.text, &v))
            return v;
        throw ParseError(t.line, "unknown name '" + t.text + "'");
    }
    int Int() { return static_cast<int>(Value()); }

    // NAME | NAME | NOT NAME ...: bits added to, or with NOT taken from, base.
    DWORD Style(DWORD base) {
        do {
            bool negate = TakeIf("NOT");
            DWORD bits = static_cast<DWORD>(Value());
            base = negate ? (base & ~bits) : (base | bits);
        } while (TakeIf("|"));
        return base;
    }
    CString String() {
        Token t = Take();
        if (t.kind != Token::String)
            throw ParseError(t.line, "expected a string, found '" + t.text + "'");
        return CString(t.text);
    }

private:
    void Advance() { m_tok = m_lexer.Next(); }
    Lexer m_lexer;
    CResourceScript& m_owner;
    Token m_tok;
};

// The window classes the dialogs can build, letter case ignored.
bool IsControlKind(const CString& name) {
    for (const char* kind :
         {"Static", "Button", "Edit", "ComboBox", "SysListView32", "msctls_progress32"})
        if (name.CompareNoCase(kind) == 0)
            return true;
    return false;
}

AFX_DLGTEMPLATE ParseDialog(Parser& p, UINT id) {
    AFX_DLGTEMPLATE dlg;
    dlg.nID = id;
    p.Int();
    p.SkipComma();
    p.Int();
    p.SkipComma();
    dlg.cx = p.Int();
    p.SkipComma();
    dlg.cy = p.Int();
    while (!p.TakeIf("BEGIN") && !p.TakeIf("{")) {
        Token opt = p.Take();
        if (opt.text == "STYLE")
            dlg.dwStyle = p.Style(0);
        else if (opt.text == "EXSTYLE")
            dlg.dwExStyle = p.Style(0);
        else if (opt.text == "CAPTION")
            dlg.strCaption = p.String();
        else if (opt.text == "MENU")
            dlg.nMenuID = static_cast<UINT>(p.Value());
        else if (opt.text == "FONT") {
            dlg.nFontPoints = p.Int();
            p.SkipComma();
            dlg.strFontFace = p.String();
            while (p.TakeIf(","))
                p.Value(); // weight, italic, charset
        } else
            throw ParseError(opt.line, "unknown dialog option '" + opt.text + "'");
    }
    while (!p.TakeIf("END") && !p.TakeIf("}")) {
        Token kw = p.Take();
        if (kw.text != "CONTROL")
            throw ParseError(kw.line, "expected CONTROL, found '" + kw.text + "'");
        AFX_DLGITEM item;
        if (p.Peek().kind == Token::String)
            item.strText = p.String();
        else
            item.strText = CString(std::to_string(p.Value()));
        p.Expect(",");
        item.nID = p.Int();
        p.Expect(",");
        int classLine = p.Peek().line;
        item.strClass = p.String();
        if (!IsControlKind(item.strClass))
            throw ParseError(classLine, "unknown control kind '" + item.strClass.str() + "'");
        p.Expect(",");
        item.dwStyle = p.Style(WS_CHILD | WS_VISIBLE);
        p.Expect(",");
        item.x = p.Int();
        p.Expect(",");
        item.y = p.Int();
        p.Expect(",");
        item.cx = p.Int();
        p.Expect(",");
        item.cy = p.Int();
        if (p.TakeIf(","))
            item.dwExStyle = p.Style(0);
        dlg.items.push_back(item);
    }
    return dlg;
}

std::vector<AFX_MENUITEM> ParseMenuItems(Parser& p) {
    std::vector<AFX_MENUITEM> items;
    if (!p.TakeIf("BEGIN"))
        p.Expect("{");
    while (!p.TakeIf("END") && !p.TakeIf("}")) {
        Token kw = p.Take();
        AFX_MENUITEM item;
        if (kw.text == "POPUP") {
            item.strText = p.String();
            item.bPopup = true;
            while (p.Peek().kind == Token::Name && p.Peek().text != "BEGIN")
                p.Take(); // popup options
            item.popup = ParseMenuItems(p);
        } else if (kw.text == "MENUITEM") {
            if (p.TakeIf("SEPARATOR")) {
                item.bSeparator = true;
            } else {
                item.strText = p.String();
                p.Expect(",");
                item.nID = static_cast<UINT>(p.Value());
                while (p.TakeIf(","))
                    item.bGrayed |= p.Take().text == "GRAYED";
            }
        } else {
            throw ParseError(kw.line, "expected POPUP or MENUITEM, found '" + kw.text + "'");
        }
        items.push_back(item);
    }
    return items;
}

} // namespace

bool CResourceScript::Evaluate(const std::string& name, long* value) const {
    auto s = m_symbols.find(name);
    if (s != m_symbols.end()) {
        *value = s->second;
        return true;
    }
    auto k = KnownNames().find(name);
    if (k != KnownNames().end()) {
        *value = k->second;
        return true;
    }
    return false;
}

bool CResourceScript::Parse(const std::string& text, std::string* error,
                            const ResourceIncludeLoader& loader) {
    try {
        Parser p(text, *this, m_symbols, loader);
        while (p.Peek().kind != Token::End) {
            UINT id = static_cast<UINT>(p.Value());
            Token type = p.Take();
            if (type.text == "DIALOGEX" || type.text == "DIALOG") {
                m_dialogs[id] = ParseDialog(p, id);
            } else if (type.text == "MENU" || type.text == "MENUEX") {
                AFX_MENUTEMPLATE menu;
                menu.nID = id;
                menu.items = ParseMenuItems(p);
                m_menus[id] = menu;
            } else if (type.text == "ICON" || type.text == "BITMAP") {
                m_images[id] = p.String();
            } else {
                p.Take(); // a resource kept for other builds (the manifest): its file name
            }
        }
    } catch (const ParseError& e) {
        if (error)
            *error = e.what();
        return false;
    }
    return true;
}

const AFX_DLGTEMPLATE* CResourceScript::FindDialog(UINT nID) const {
    auto it = m_dialogs.find(nID);
    return it == m_dialogs.end() ? nullptr : &it->second;
}

const AFX_MENUTEMPLATE* CResourceScript::FindMenu(UINT nID) const {
    auto it = m_menus.find(nID);
    return it == m_menus.end() ? nullptr : &it->second;
}

CString CResourceScript::FindImageFile(UINT nID) const {
    auto it = m_images.find(nID);
    return it == m_images.end() ? CString() : it->second;
}

bool CResourceScript::CheckReferences(std::string* error) const {
    auto fail = [error](const std::string& what) {
        if (error)
            *error = what;
        return false;
    };
    for (const auto& [id, dialog] : m_dialogs) {
        std::string name = "dialog " + std::to_string(id);
        if (dialog.nMenuID && !FindMenu(dialog.nMenuID))
            return fail(name + ": no menu " + std::to_string(dialog.nMenuID));
        for (const AFX_DLGITEM& item : dialog.items) {
            bool picture = item.strClass.CompareNoCase("Static") == 0 &&
                           (item.dwStyle & SS_TYPEMASK) == SS_BITMAP;
            if (picture && FindImageFile(static_cast<UINT>(std::atoi(item.strText))).IsEmpty())
                return fail(name + ": no bitmap " + item.strText.str());
        }
    }
    return true;
}

std::vector<CString> CResourceScript::ImageFiles() const {
    std::vector<CString> files;
    for (const auto& image : m_images)
        files.push_back(image.second);
    return files;
}

#pragma once
// A font as the GDI describes it (CreateFont), selected into a CDC for text. GUI thread.
#include "AfxDefs.h"
#include "CString.h"

#include <memory>

class QFont;

#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0
#define FF_DONTCARE 0x00
#define FF_SWISS 0x20

class CFont {
public:
    CFont();
    ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // nHeight > 0: the cell height in pixels (ascent plus descent); < 0: the character height;
    // 0: the default size. The face falls back to the desktop's sans-serif font when missing.
    // Width, angles, precisions and pitch are accepted and not used. Replaces an earlier font.
    // The font is looked up on first use, so a font may be made before the GUI application.
    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                    BYTE bItalic, BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet,
                    BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality, BYTE nPitchAndFamily,
                    LPCSTR lpszFacename);
    BOOL DeleteObject();
    // The font, or null before CreateFont. Needs the GUI application.
    const QFont* GetQtFont() const;

private:
    struct Description {
        int nHeight, nWeight;
        bool bItalic, bUnderline, bStrikeOut;
        BYTE nQuality;
        CString strFace;
    };
    std::unique_ptr<Description> m_pDescription;
    mutable std::unique_ptr<QFont> m_pFont;
};

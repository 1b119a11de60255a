/*
 * Stores the requested font as plain values and turns them into a QFont on the first GetQtFont,
 * which later calls return unchanged. CreateFont and DeleteObject drop that cached font, so a
 * pointer obtained earlier dangles after either. The CFont object keeps ownership of the QFont
 * throughout.
 */
#include "CFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>

#include <algorithm>

CFont::CFont() = default;
CFont::~CFont() = default;

BOOL CFont::CreateFont(int nHeight, int, int, int, int nWeight, BYTE bItalic, BYTE bUnderline,
                       BYTE cStrikeOut, BYTE, BYTE, BYTE, BYTE nQuality, BYTE,
                       LPCSTR lpszFacename) {
    m_pDescription.reset(new Description{nHeight, nWeight, bItalic != 0, bUnderline != 0,
                                         cStrikeOut != 0, nQuality, CString(lpszFacename)});
    m_pFont.reset();
    return TRUE;
}

const QFont* CFont::GetQtFont() const {
    if (m_pFont || !m_pDescription)
        return m_pFont.get();
    const Description& d = *m_pDescription;
    QString face = QString::fromLocal8Bit(d.strFace.GetString());
    auto font = std::make_unique<QFont>(
        !face.isEmpty() && QFontDatabase::hasFamily(face) ? face : QStringLiteral("Sans Serif"));
    font->setStyleHint(QFont::SansSerif);
    if (d.nHeight < 0) {
        font->setPixelSize(-d.nHeight);
    } else if (d.nHeight > 0) {
        // The cell height includes the internal leading: shrink the em until the cell fits.
        int size = d.nHeight;
        font->setPixelSize(size);
        // For a height of 14, a 14-pixel em whose cell measures 17 is retried at 13, then 12,
        // until the cell is at most 14; size 1 ends the loop even if the cell is still too tall.
        while (size > 1 && QFontMetrics(*font).height() > d.nHeight)
            font->setPixelSize(--size);
    }
    // Weight 0 keeps Qt's default; larger values are capped at 1000, the top of Qt's range.
    if (d.nWeight > 0)
        font->setWeight(static_cast<QFont::Weight>(std::clamp(d.nWeight, 1, 1000)));
    font->setItalic(d.bItalic);
    font->setUnderline(d.bUnderline);
    font->setStrikeOut(d.bStrikeOut);
    if (d.nQuality == ANTIALIASED_QUALITY)
        font->setStyleStrategy(QFont::PreferAntialias);
    else if (d.nQuality == NONANTIALIASED_QUALITY)
        font->setStyleStrategy(QFont::NoAntialias);
    m_pFont = std::move(font);
    return m_pFont.get();
}

BOOL CFont::DeleteObject() {
    BOOL had = m_pDescription != nullptr;
    m_pDescription.reset();
    m_pFont.reset();
    return had;
}

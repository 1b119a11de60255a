#include "DrawCap.h"

#include <StreamStandIn.h>

#include <algorithm>

void DrawCap::BeginPage() {
    PutBack();
    m_draws.clear();
    m_capped.clear();
}

void DrawCap::PutBack() {
    for (const auto& entry : m_standIns)
        pdfobjects::PutBack(m_pXRef, entry.second.first, entry.second.second);
    m_standIns.clear();
}

bool DrawCap::Count(int number, XRef* xref, FormDraws* forms, bool& bFirstOver) {
    bFirstOver = false;
    if (++m_draws[number] <= m_maxDraws)
        return true;
    // The set grows only here, so the forms are scanned once per newly capped image, not on every
    // later draw.
    if (!m_capped.insert(number).second)
        return false;
    bFirstOver = true;
    if (!forms || !xref)
        return false;
    m_pXRef = xref;
    for (const auto& [form, reach] : forms->Known()) {
        // std::includes needs both ranges sorted. With 4 and 9 capped, a form drawing 4 qualifies;
        // one drawing 4 and 7 does not.
        if (reach.bOther || reach.images.empty() || m_standIns.count(form) ||
            !std::includes(m_capped.begin(), m_capped.end(), reach.images.begin(),
                           reach.images.end()))
            continue;
        const Ref ref{form, reach.generation};
        Object original =
            reach.bPattern
                ? pdfobjects::PutStreamStandIn(xref, ref,
                                               {"Type", "PatternType", "PaintType", "TilingType",
                                                "BBox", "XStep", "YStep", "Matrix"})
                : pdfobjects::PutStreamStandIn(xref, ref, {"Type", "Subtype", "BBox", "Matrix"});
        if (original.isStream())
            m_standIns.emplace(form, std::make_pair(ref, std::move(original)));
    }
    return false;
}

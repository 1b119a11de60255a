#pragma once
// The draws of one image object on one page are bounded: past the bound, later draws are not
// written, and the forms (and tiling patterns) that draw nothing but capped images are put out of
// the engine's reach for the rest of the page (forms drawing forms could otherwise repeat an image
// without end). One thread; lives for one document.
#include "FormDraws.h"

#include <Object.h>

#include <map>
#include <set>

class XRef;

class DrawCap {
public:
    // maxDraws: draws of one image object on one page that are written.
    explicit DrawCap(int maxDraws) : m_maxDraws(maxDraws) {}
    // The forms still out of reach are left so: the document (and its table) may be gone.
    ~DrawCap() = default;
    DrawCap(const DrawCap&) = delete;
    DrawCap& operator=(const DrawCap&) = delete;

    // A new page: the forms put out of reach on the last one are put back.
    void BeginPage();
    // Counts a draw of image object number: false when it is past the bound (not to be written),
    // with bFirstOver set for the first such draw on the page. Then the forms of forms (borrowed,
    // outlives the page) that draw only capped images are put out of xref's reach.
    bool Count(int number, XRef* xref, FormDraws* forms, bool& bFirstOver);

private:
    void PutBack();

    int m_maxDraws;
    std::map<int, int> m_draws;                       // draws on this page, by image object
    std::set<int> m_capped;                           // image objects past the bound on this page
    XRef* m_pXRef = nullptr;                          // where the forms were put out of reach
    std::map<int, std::pair<Ref, Object>> m_standIns; // forms put out of reach, and originals
};

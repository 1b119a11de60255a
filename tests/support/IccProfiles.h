#pragma once
// ICC profiles for fixtures, made by lcms2.
#include <lcms2.h>

#include <string>

// The bytes of profile, as a PDF's ICCBased stream or a PNG's iCCP chunk carries them; closes
// profile (owned from the call on).
std::string SavedProfile(cmsHPROFILE profile);

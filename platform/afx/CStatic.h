#pragma once
// A static text or picture.
#include "CWnd.h"

class CStatic : public CWnd {};

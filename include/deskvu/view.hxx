// The framework's view: here its class-wide default background colour, set from the
// application's settings.
#pragma once

#include "hostkit/device_context.hxx"
#include "hostkit/object.hxx"

class CVornView : public CObject {
  public:
    // The background of every view made from now on; until set, the system window colour.
    static void SetDefaultBgColor(COLORREF colour);
    static COLORREF GetDefaultBgColor();
    static bool HasDefaultBgColor();
};

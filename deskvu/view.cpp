// The views' class-wide default background colour.
#include "deskvu/view.hxx"

#include "hostkit/ui_services.hxx"

namespace {
bool background_set = false;
COLORREF background = 0;
} // namespace

void CVornView::SetDefaultBgColor(COLORREF colour) {
    background = colour & 0xFFFFFFul;
    background_set = true;
}

COLORREF CVornView::GetDefaultBgColor() { return background_set ? background : GetSysColor(COLOR_WINDOW); }
bool CVornView::HasDefaultBgColor() { return background_set; }

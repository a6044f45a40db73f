// Start-up and shut-down of the framework and its settings.
#include "deskvu/application.hxx"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "deskvu/view.hxx"
#include "drawix/display.hxx"
#include "drawix/startup.hxx"
#include "hostkit/application.hxx"
#include "hostkit/device_context.hxx"
#include "hostkit/ui_services.hxx"
#include "scenor/part_manager.hxx"
#include "solcore/application_services.hxx"
#include "solcore/history.hxx"
#include "solcore/wcs.hxx"

// Starts the modelling kernel, then graphic interaction and the part manager, applies the colours
// set in the host's profile, and on shut-down ends all three. A profile colour travels as text
// through ColorFromString to a packed host value, and through to_rgb to the kernel where it wants
// components. The coordinate-system callback belongs to the application object but is registered
// by raw pointer, so it must leave the kernel's list before it is freed. The string and toolbar
// tables at the end are constant data that need no start-up.
HOST_IMPLEMENT_RUNTIME(CVornApp, CObject, 0xFFFF, nullptr)

// Redraws the working coordinate systems when the active one changes.
class vorn_wcs_callback : public WCS_callback {
  public:
    void execute(int flag, WCS* from, WCS* to) override {
        if (flag == 0 && from != to) {
            if (from) redisplay_entity(from);
            if (to) redisplay_entity(to);
        }
        // Hiding and showing the grid again makes it follow the new system. A non-zero flag
        // refreshes it even when both systems are the same, although the branch above then redraws
        // neither.
        if (input_grid_displayed() && !(flag == 0 && from == to)) {
            show_input_grid(false);
            show_input_grid(true);
        }
    }
};

namespace {

struct named_colour {
    const char* name;
    unsigned long value;
};
// Red sits in the low byte, as GetRValue expects, so blue is 0xFF0000; values written in
// red-green-blue order would swap the two.
const named_colour colour_names[] = {{"white", 0xFFFFFF},   {"black", 0x000000}, {"red", 0x0000FF},
                                     {"green", 0x00FF00},   {"blue", 0xFF0000},  {"yellow", 0x00FFFF},
                                     {"magenta", 0xFF00FF}, {"cyan", 0xFFFF00}};

rgb_color to_rgb(unsigned long colour) {
    return rgb_color(GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0);
}

// Lightness on the 0 to 1 scale: the mean of the largest and smallest component.
double lightness(const rgb_color& c) {
    double high = std::max({c.red(), c.green(), c.blue()});
    double low = std::min({c.red(), c.green(), c.blue()});
    return (high + low) / 2.0;
}

// A profile colour of the section "VORN", when set and accepted.
bool profile_colour(CWinApp* app, const char* key, unsigned long& colour) {
    if (app == nullptr) return false;
    CString text = app->GetProfileString("VORN", key, "");
    return !text.IsEmpty() && CVornApp::ColorFromString(text, colour);
}

} // namespace

CVornApp::CVornApp(CWinApp* host) : m_pHost(host) {}

CVornApp::~CVornApp() {
    if (m_wcsCallback) get_WCS_callback_list().remove(m_wcsCallback.get());
}

// Base 0 lets the number be decimal, hexadecimal or octal: "255", "0xFF" and "0377" all give red.
// Text that does not start with a number is looked up by name, ignoring case. On failure the
// colour is 0, which is also black, so callers must test the return value.
int CVornApp::ColorFromString(const CString& text, unsigned long& colour) {
    colour = 0;
    const char* s = text;
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(s, &end, 0);
    if (end != s) {
        // A number: a host colour value or nothing (an overflow is out of range too).
        if (errno == ERANGE || value < 0 || value > 0xFFFFFF) return 0;
        colour = static_cast<unsigned long>(value);
        return 1;
    }
    for (const named_colour& named : colour_names) {
        if (text.CompareNoCase(named.name) == 0) {
            colour = named.value;
            return 1;
        }
    }
    return 0;
}

int CVornApp::VornInitInstance() {
    CString journal = m_pHost ? m_pHost->GetProfileString("VORN", "JournalFile", "") : CString();
    outcome started = journal.IsEmpty() ? api_start_modeller(0, nullptr, 0) : api_start_modeller(1, journal, 0);
    if (!started.ok()) return 0;
    // Both results are stored before the test, so the part manager is initialised even when
    // graphic interaction fails.
    bool interaction = api_initialize_graphic_interaction().ok();
    bool part_manager = api_initialize_part_manager().ok();
    if (!interaction || !part_manager) return 0;

    // Without a usable profile colour the view's default is left alone, and the system window
    // colour serves only for the contrast test below.
    unsigned long background = 0;
    if (profile_colour(m_pHost, "BackgroundColor", background))
        CVornView::SetDefaultBgColor(background);
    else
        background = GetSysColor(COLOR_WINDOW);

    unsigned long colour = 0;
    if (profile_colour(m_pHost, "HighlightColor", colour)) {
        api_gi_set_highlight_rgb(to_rgb(colour));
    } else {
        rgb_color highlight;
        api_gi_get_highlight_rgb(highlight);
        // The highlight changes only when it and the background are both light or both dark. On a
        // white background (1.0) a white highlight becomes black, while pure yellow, (1 + 0) / 2 =
        // 0.5, is kept.
        double bg = lightness(to_rgb(background)), hl = lightness(highlight);
        if (bg > 0.6 && hl > 0.6)
            api_gi_set_highlight_rgb(rgb_color(0, 0, 0));
        else if (bg < 0.5 && hl < 0.5)
            api_gi_set_highlight_rgb(rgb_color(1, 1, 1));
    }
    if (profile_colour(m_pHost, "DefaultColor", colour)) api_gi_set_default_rgb(to_rgb(colour));

    // Read back after the adjustment above, so that the active system defaults to the final
    // highlight colour.
    rgb_color wcs_colour;
    api_gi_get_highlight_rgb(wcs_colour);
    if (profile_colour(m_pHost, "ActiveWcsColor", colour)) wcs_colour = to_rgb(colour);
    set_active_wcs_color(wcs_colour);

    DELTA_STATE* initial = nullptr;
    api_note_state(initial);
    api_gi_set_pick_aperture(10, 10);
    set_point_size(20);

    // The test keeps a repeated start from registering a second callback.
    if (!m_wcsCallback) {
        m_wcsCallback = std::make_unique<vorn_wcs_callback>();
        get_WCS_callback_list().add(m_wcsCallback.get());
    }
    return 1;
}

int CVornApp::VornExitInstance() {
    if (m_wcsCallback) {
        get_WCS_callback_list().remove(m_wcsCallback.get());
        m_wcsCallback.reset();
    }
    // The modeller, started first, is stopped last, and each stop is tried even if an earlier one
    // failed.
    bool interaction = api_terminate_graphic_interaction().ok();
    bool part_manager = api_terminate_part_manager().ok();
    bool modeller = api_stop_modeller().ok();
    return interaction && part_manager && modeller ? 1 : 0;
}

int CVornApp::CheckInterrupt() { return 0; }

namespace {
struct string_resource {
    unsigned id;
    const char* text;
};
const string_resource strings[] = {
    {9501, "VORN initialization failed."},
    {49501, "Show an isometric view\nIsometric View"},
    {49502, "Show a top view\nTop View"},
    {49503, "Show a front view\nFront View"},
    {49504, "Show a right view\nRight View"},
    {49505, "Show a back view\nBack View"},
    {49506, "Show a bottom view\nBottom View"},
    {49507, "Show a left view\nLeft View"},
    {49508, "Activate camera rotation or orbiting\nActivate Orbiting"},
    {49509, "Activate view panning\nActivate Panning"},
    {49510, "Zoom the view to show all of the model\nZoom All"},
    {49511, "Zoom the view to a selected windo\nZoom Window"},
    {49512, "Zoom the view in\nZoom In"},
    {49513, "Zoom the view out\nZoom Out"},
};
} // namespace

// Returns null for an unknown id, so callers must test the result before using it as text.
const char* VornResourceString(unsigned id) {
    for (const string_resource& s : strings)
        if (s.id == id) return s.text;
    return nullptr;
}

const vorn_toolbar_resource& VornToolbar() {
    static const vorn_toolbar_resource toolbar{
        IDR_VORN_VIEW_TOOLBAR, 16, 15, 96, 15, 16, {49501, 49502, 49503, 49504, 0, 49508, 49509}};
    return toolbar;
}

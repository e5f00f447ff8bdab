// The installer window on Windows: plain Win32 controls (common controls 6 through the
// manifest), laid out in code at the monitor's DPI, driven by the InstallerForm model. Work runs
// on background threads (background.hpp), which post what they produce to the window.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
// clang-format on

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "i18n/i18n.hpp"
#include "net/meta.hpp"
#include "ui/gui/background.hpp"
#include "ui/gui/form.hpp"
#include "ui/gui/locale.hpp"
#include "ui/gui/window.hpp"
#include "ui/locations.hpp"
#include "util/utf8.hpp"
#include "util/wide.hpp"

namespace pellaro::gui {
namespace {

// A WorkEvent* in lParam, owned by the message from then on.
constexpr UINT k_work_event = WM_APP + 1;

// Layout in device-independent pixels (96 per inch), scaled to the window's DPI.
constexpr int k_width = 600;
// Blank border on all four sides; everything between the left and right borders spans 12 to 588, a
// width of 576.
constexpr int k_margin = 12;
constexpr int k_right = k_width - k_margin;
constexpr int k_full = k_right - k_margin;  // the width inside the margins
constexpr int k_label_width = 176;
constexpr int k_label_gap = 8;  // from a label to its field
// Left edge shared by the fields: 12 + 176 + 8 = 196. A label that starts further right, inside
// the group box, is made narrower so that its right edge stays at 188.
constexpr int k_field_x = k_margin + k_label_width + k_label_gap;
constexpr int k_row = 28;   // from one row of fields to the next
constexpr int k_line = 23;  // the height of a one-line control
constexpr int k_label_height = 18;
constexpr int k_label_drop = 4;    // a label sits lower, level with its field's text
constexpr int k_section_gap = 10;  // between groups of rows
// The kinds: a heading, then one radio button a row, each kind's own option beside it.
constexpr int k_kind_heading = 24;
constexpr int k_kind_indent = 8;
// Rows of radio buttons and check boxes step by 26, which leaves 3 DIPs between controls 23 high.
constexpr int k_option_row = k_row - 2;  // radio buttons and check boxes one under the other
// The widths and offsets of this block depend on each other. A kind's button starts at 20 and ends
// at 226, its first option runs from 236 to 426, and the second option starts at 432. Widening one
// without moving the next makes them overlap.
constexpr int k_kind_width = k_label_width + 30;
constexpr int k_kind_option_x = k_field_x + 40;
constexpr int k_second_option_x = k_field_x + 236;
constexpr int k_first_option_width = 190;
// Fields beside their labels.
constexpr int k_field_row = k_row + 2;
constexpr int k_loader_width = 110;
constexpr int k_second_loader_x = k_field_x + 120;
constexpr int k_combo_width = 140;
// For a combo box the height given when it is placed includes the opened list; the closed field
// takes its height from the font. With the height of one line the list would have no room to drop
// down.
constexpr int k_combo_list_height = 240;  // a drop-down list's height, open
constexpr int k_beside_combo_x = k_field_x + k_combo_width + 10;
constexpr int k_browse_width = 96;
constexpr int k_browse_gap = 8;
constexpr int k_installed_height = 34;  // two lines of what the folder holds
// The advanced group box: its caption, the inset of what it holds.
constexpr int k_group_caption = 22;
constexpr int k_group_inset = 10;
constexpr int k_group_foot = 4;       // below its last row
// Added to the option row's step, so that the first profile field stands a little apart from the
// check box it depends on.
constexpr int k_profile_gap = 2;      // between the profile check box and the profile's fields
constexpr int k_profile_indent = 18;  // the profile's fields under their check box
constexpr int k_after_group = 12;
// The status area and the buttons at the foot.
constexpr int k_progress_height = 18;
constexpr int k_status_height = 52;
constexpr int k_error_height = 64;
constexpr int k_foot_gap = 8;    // below the progress bar and the error box
constexpr int k_status_gap = 4;  // below the status text
constexpr int k_button_width = 120;
constexpr int k_open_folder_width = 160;
constexpr int k_button_gap = 8;  // between the buttons at the foot
constexpr int k_button_height = 28;

// Goes from a catalogue key to a text the wide Win32 calls take. The result is a temporary, so its
// c_str() may be used within one call but not kept.
std::wstring text_of(std::string_view key) {
    return util::widen(i18n::translate(key));
}

// The catalogue's locale for the user's display language.
void choose_language() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    // Takes the language Windows shows its own interface in, not the regional format, which may be
    // set to another country.
    const LCID lcid = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
    // The call returns 0 when the identifier has no locale name. The buffer is then of no use, and
    // English is chosen directly.
    if (LCIDToLocaleName(lcid, name, LOCALE_NAME_MAX_LENGTH, 0) > 0) {
        i18n::set_locale(catalogue_locale(util::narrow(name)));
    } else {
        i18n::set_locale("en");
    }
}

// Control texts hold the catalogue's access-key ampersands; a static label that shows a path
// or a message would take them as access keys too: those are made with SS_NOPREFIX.
struct ControlDef {
    // Becomes the child window's id in create_controls(), by which item() finds the control and by
    // which its WM_COMMAND notices are told apart.
    int id;
    const wchar_t* window_class;
    DWORD style;
    // Where this is nullptr the control starts empty: the two loader buttons get their names at
    // the end of create_controls(), the others are filled by the refresh methods.
    const char* key;  // catalogue key of the text; nullptr for none
};

// Controls are created visible. Those that do not apply are hidden by the first refresh, which
// run() makes before it shows the window itself.
constexpr DWORD k_child = WS_CHILD | WS_VISIBLE;

// In keyboard order: a label always comes just before its control, so that screen readers
// name the control by it.
const ControlDef k_controls[] = {
    {control::kind_label, WC_STATICW, k_child, "gui.info.kind_label"},
    {control::kind_client, WC_BUTTONW, k_child | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP,
     "gui.info.kind_client"},
    {control::kind_mmc, WC_BUTTONW, k_child | BS_AUTORADIOBUTTON, "gui.info.kind_mmc"},
    {control::kind_server, WC_BUTTONW, k_child | BS_AUTORADIOBUTTON, "gui.info.kind_server"},
    {control::instance_zip, WC_BUTTONW, k_child | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP,
     "gui.info.instance_zip"},
    {control::instance_folder, WC_BUTTONW, k_child | BS_AUTORADIOBUTTON,
     "gui.info.instance_folder"},
    {control::download_server_jar, WC_BUTTONW, k_child | BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP,
     "gui.info.download_server_jar"},
    {control::loader_label, WC_STATICW, k_child | WS_GROUP, "gui.info.loader"},
    {control::loader_fabric, WC_BUTTONW, k_child | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP,
     nullptr},
    {control::loader_quilt, WC_BUTTONW, k_child | BS_AUTORADIOBUTTON, nullptr},
    {control::game_version_label, WC_STATICW, k_child | WS_GROUP, "gui.info.game_version"},
    {control::game_version, WC_COMBOBOXW, k_child | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
     nullptr},
    {control::show_snapshots, WC_BUTTONW, k_child | BS_AUTOCHECKBOX | WS_TABSTOP,
     "gui.info.show_snapshots"},
    {control::loader_version_label, WC_STATICW, k_child, "gui.info.loader_version"},
    {control::loader_version, WC_COMBOBOXW, k_child | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
     nullptr},
    {control::show_all_loader_versions, WC_BUTTONW, k_child | BS_AUTOCHECKBOX | WS_TABSTOP,
     "gui.info.show_all_loader_versions"},
    {control::folder_label, WC_STATICW, k_child, "gui.info.folder"},
    {control::folder, WC_EDITW, k_child | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, nullptr},
    {control::browse, WC_BUTTONW, k_child | BS_PUSHBUTTON | WS_TABSTOP, "gui.info.browse"},
    {control::installed_label, WC_STATICW, k_child, "gui.info.installed_label"},
    {control::installed, WC_STATICW, k_child | SS_NOPREFIX, nullptr},
    {control::advanced, WC_BUTTONW, k_child | BS_GROUPBOX, "gui.info.advanced"},
    {control::generation_label, WC_STATICW, k_child, "gui.info.generation"},
    {control::generation, WC_COMBOBOXW, k_child | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
     nullptr},
    {control::include_plix, WC_BUTTONW, k_child | BS_AUTOCHECKBOX | WS_TABSTOP,
     "gui.info.include_plix"},
    {control::create_profile, WC_BUTTONW, k_child | BS_AUTOCHECKBOX | WS_TABSTOP,
     "gui.info.create_profile"},
    {control::profile_name_label, WC_STATICW, k_child, "gui.info.profile_name"},
    {control::profile_name, WC_EDITW, k_child | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, nullptr},
    {control::game_dir_label, WC_STATICW, k_child, "gui.info.game_dir"},
    {control::game_dir, WC_EDITW, k_child | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, nullptr},
    {control::game_dir_browse, WC_BUTTONW, k_child | BS_PUSHBUTTON | WS_TABSTOP,
     "gui.info.browse_game_dir"},
    {control::bundle_label, WC_STATICW, k_child, "gui.info.bundle"},
    {control::bundle, WC_EDITW, k_child | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, nullptr},
    {control::bundle_browse, WC_BUTTONW, k_child | BS_PUSHBUTTON | WS_TABSTOP,
     "gui.info.bundle_browse"},
    {control::progress, PROGRESS_CLASSW, k_child, nullptr},
    {control::status, WC_STATICW, k_child | SS_NOPREFIX, nullptr},
    {control::error, WC_EDITW,
     k_child | WS_BORDER | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP,
     nullptr},
    {control::retry, WC_BUTTONW, k_child | BS_PUSHBUTTON | WS_TABSTOP, "gui.info.retry"},
    {control::open_folder, WC_BUTTONW, k_child | BS_PUSHBUTTON | WS_TABSTOP,
     "gui.info.open_folder"},
    {control::update, WC_BUTTONW, k_child | BS_PUSHBUTTON | WS_TABSTOP, "gui.info.update"},
    {control::remove, WC_BUTTONW, k_child | BS_PUSHBUTTON | WS_TABSTOP, "gui.info.remove"},
    {control::install, WC_BUTTONW, k_child | BS_DEFPUSHBUTTON | WS_TABSTOP, "gui.info.install"},
};

// Where each control goes, in DIPs.
struct Place {
    int id;
    // Relative to the top left corner of the client area. lay_out() scales all four numbers by the
    // DPI just before it uses them.
    int x, y, width, height;
};

// An edit control shows line breaks only as CR LF.
std::wstring with_crlf(std::string_view text) {
    // Puts a CR before each LF that lacks one, so text that already has CR LF passes through
    // unchanged: "a\nb" becomes "a\r\nb" and "a\r\nb" stays. The test for an empty result covers
    // an LF at the very start, where there is no previous character to look at.
    std::string out;
    for (char c : text) {
        if (c == '\n' && (out.empty() || out.back() != '\r')) {
            out += '\r';
        }
        out += c;
    }
    return util::widen(out);
}

// --- Reading controls

std::wstring text_in(HWND control) {
    // The length leaves out the terminating null, while GetWindowTextW needs room for it and
    // writes it. Hence the buffer is one longer and is cut back to the length afterwards.
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

bool checked(HWND button) {
    return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The index of the chosen entry; negative when none is.
LRESULT selection(HWND combo) {
    // CB_GETCURSEL answers CB_ERR, which is -1, when nothing is chosen, so callers test for a
    // negative value before they use it as an index.
    return SendMessageW(combo, CB_GETCURSEL, 0, 0);
}

std::string chosen_text(HWND combo) {
    // Reads the text from the list entry itself. That works because the entries of the version
    // lists are the ids the form expects, untranslated; the generation list shows labels instead
    // and goes through choose_generation().
    const auto index = selection(combo);
    if (index < 0) {
        return {};
    }
    // As with window texts, the length excludes the null that CB_GETLBTEXT writes, so one more
    // character is reserved and removed again.
    const auto length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return util::narrow(text);
}

// --- From a control's notice to the form

Work choose_generation(InstallerForm& form, HWND combo) {
    // Maps by position, since the labels shown are translated and cannot be turned back into a
    // generation. The form gives labels and choices in the same order, so entry 0 is the stable
    // one. An index outside the current choices changes nothing.
    const auto index = selection(combo);
    const auto choices = form.generation_choices();
    if (index < 0 || static_cast<std::size_t>(index) >= choices.size()) {
        return Work::none;
    }
    return form.set_generation(choices[static_cast<std::size_t>(index)]);
}

// A control whose notice `code` changes the form through `apply`, which reads the control.
struct Binding {
    int id;
    // Edit fields and combo boxes send several notices, such as focus changes, so their bindings
    // name the one that means a new value.
    std::optional<int> code;  // none: every notice (a button sends only BN_CLICKED)
    // A plain function pointer: the lambdas in the table capture nothing and get the form and the
    // control's handle passed in. The Work they answer is for Window::perform().
    Work (*apply)(InstallerForm& form, HWND control);
};

using Kind = ui::InstallKind;
using Loader = net::LoaderType;

// Controls whose action needs the Window as well, such as the browse buttons, Remove and Open
// folder, are not listed here but handled by id in Window::command(). An id may stand here once,
// since the search stops at the first entry that has it.
const Binding k_bindings[] = {
    {control::install, {}, [](InstallerForm& f, HWND) { return f.install(); }},
    {control::retry, {}, [](InstallerForm& f, HWND) { return f.retry(); }},
    {control::update, {}, [](InstallerForm& f, HWND) { return f.update(); }},
    {control::kind_client, {}, [](InstallerForm& f, HWND) { return f.set_kind(Kind::client); }},
    {control::kind_mmc, {}, [](InstallerForm& f, HWND) { return f.set_kind(Kind::mmc); }},
    {control::kind_server, {}, [](InstallerForm& f, HWND) { return f.set_kind(Kind::server); }},
    {control::instance_zip,
     {},
     [](InstallerForm& f, HWND) { return f.set_instance_form(InstanceForm::zip); }},
    {control::instance_folder,
     {},
     [](InstallerForm& f, HWND) { return f.set_instance_form(InstanceForm::folder); }},
    {control::download_server_jar,
     {},
     [](InstallerForm& f, HWND c) { return f.set_download_server_jar(checked(c)); }},
    {control::loader_fabric,
     {},
     [](InstallerForm& f, HWND) { return f.set_loader(Loader::fabric); }},
    {control::loader_quilt, {}, [](InstallerForm& f, HWND) { return f.set_loader(Loader::quilt); }},
    {control::game_version, CBN_SELCHANGE,
     [](InstallerForm& f, HWND c) { return f.set_game_version(chosen_text(c)); }},
    {control::show_snapshots,
     {},
     [](InstallerForm& f, HWND c) { return f.set_show_snapshots(checked(c)); }},
    {control::loader_version, CBN_SELCHANGE,
     [](InstallerForm& f, HWND c) { return f.set_loader_version(chosen_text(c)); }},
    {control::show_all_loader_versions,
     {},
     [](InstallerForm& f, HWND c) { return f.set_show_all_loader_versions(checked(c)); }},
    {control::generation, CBN_SELCHANGE, choose_generation},
    {control::include_plix,
     {},
     [](InstallerForm& f, HWND c) { return f.set_include_plix(checked(c)); }},
    {control::create_profile,
     {},
     [](InstallerForm& f, HWND c) { return f.set_create_profile(checked(c)); }},
    {control::folder, EN_CHANGE,
     [](InstallerForm& f, HWND c) { return f.set_dir(util::narrow(text_in(c))); }},
    {control::profile_name, EN_CHANGE,
     [](InstallerForm& f, HWND c) { return f.set_profile_name(util::narrow(text_in(c))); }},
    {control::game_dir, EN_CHANGE,
     [](InstallerForm& f, HWND c) { return f.set_game_dir(util::narrow(text_in(c))); }},
    // A typed file name is taken once the field is left: each keystroke would load the lists.
    {control::bundle, EN_KILLFOCUS,
     [](InstallerForm& f, HWND c) { return f.set_bundle(util::narrow(text_in(c))); }},
};

// Answers a pointer into the static table, or nullptr when the id is not listed or the notice is
// not the one its entry waits for.
const Binding* binding_of(int id, int code) {
    for (const Binding& binding : k_bindings) {
        if (binding.id == id) {
            // The condition of ?: is the whole || expression. For the game version list,
            // CBN_SELCHANGE gives the binding while CBN_DROPDOWN gives nullptr; for a button the
            // missing code lets its notice through.
            return !binding.code || *binding.code == code ? &binding : nullptr;
        }
    }
    return nullptr;
}

// --- COM objects

// Owns one reference to a COM object; released when it goes.
template <typename Interface>
class ComRef {
  public:
    // Starts out empty. It stays so when the creating call fails, which is why the destructor
    // tests for null before it releases.
    ComRef() = default;
    ~ComRef() {
        if (m_object != nullptr) {
            m_object->Release();
        }
    }
    // Not copyable: a copy would hold the same pointer without a reference of its own, and the
    // object would be released twice.
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;

    // Where a call that creates the object stores it.
    Interface** put() { return &m_object; }
    // Lends the pointer and keeps the reference; a callee that wants to hold the object takes its
    // own with AddRef.
    Interface* get() const { return m_object; }
    Interface* operator->() const { return m_object; }

  private:
    Interface* m_object = nullptr;
};

// A text the shell allocated for us, freed when it goes.
struct CoTaskFree {
    void operator()(wchar_t* text) const { CoTaskMemFree(text); }
};
using ShellText = std::unique_ptr<wchar_t, CoTaskFree>;

// Joins the form to the controls in a loop on the window's thread. A notice reaches command(), its
// binding changes the form, and perform() starts the work the form asks for. The worker posts a
// WorkEvent back, received() feeds it to the form, and changed() writes the new state into the
// controls. The controls hold no state of their own that counts, apart from a bundle name still
// being typed; after a change they are rewritten from the form.
class Window {
  public:
    // The form exists before the window, so the window can be filled as soon as its controls have
    // been made.
    Window() : m_form(ui::window_folders()) {}

    // Builds the window, then blocks in the message loop until the window is destroyed. Answers
    // the exit code posted at the end, or 1 when the window could not be created.
    int run();

  private:
    // Static because Windows calls it without an object. It finds the Window through the pointer
    // stored with the window handle and passes the message to handle().
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);

    void create_controls();
    // Works out the layout without touching a control, so run() can ask for the height alone
    // before it sizes the window. `height` is set to the client area's full height in DIPs.
    std::vector<Place> places(int& height) const;
    void lay_out();
    // Sets the DPI and the font but moves nothing. A call to lay_out() has to follow, since
    // scale() answers differently from then on.
    void apply_dpi(UINT dpi);
    // MulDiv rounds to the nearest pixel instead of cutting off: at 144 DPI a line of 23 becomes
    // 34.5 and so 35, and at 96 DPI every number stays as it is.
    int scale(int dips) const { return MulDiv(dips, static_cast<int>(m_dpi), 96); }

    void command(int id, int code);
    // After a change of the form: starts the look at its folder when it wants one, and shows it.
    void changed();
    // Asks whether to remove what the folder holds; removes it on Yes.
    void confirm_removal();
    // Starts the work and returns at once; the outcome comes later as a k_work_event message.
    // Work::none does nothing, so the answer of a transition can be passed in unchecked.
    void perform(Work work);
    void received(std::unique_ptr<WorkEvent> event);
    // The system's folder picker, starting in `start`; empty when nothing was chosen.
    std::string pick_folder(std::string_view title_key, const std::string& start) const;
    // These two change only the form. The caller, command(), brings the controls up to date
    // afterwards.
    void browse_install_folder();
    void browse_game_dir();
    // The system's file picker for a bundle file; loads the lists from the one chosen.
    void browse_bundle();
    void open_folder();
    // Whether `control` is one of the window's controls that can take the keyboard now.
    bool usable(HWND control) const;
    // Gives the keyboard to what the player most likely wants next in this phase.
    void focus_next();

    // Shows what the form says; each part below writes one aspect of the controls.
    void refresh();
    void refresh_ticks();
    void refresh_lists();
    void refresh_texts();
    void refresh_enabled_and_visible();
    void refresh_status();
    // `selected` is an index into `items`; -1 leaves the list without a chosen entry.
    void fill_combo(int id, const std::vector<std::wstring>& items, int selected);
    void show(int id, bool visible);
    void enable(int id, bool enabled);
    void check(int id, bool on);
    void set_text(int id, const std::string& text);
    HWND item(int id) const { return GetDlgItem(m_window, id); }

    InstallerForm m_form;
    // Stays null until CreateWindowExW has returned. procedure() relies on that to leave the
    // messages sent during creation to the default handling.
    HWND m_window = nullptr;
    // Shared by all controls and owned here, because a control does not free the font it is given.
    HFONT m_font = nullptr;
    UINT m_dpi = 96;
    // The control that had the keyboard when the window was last deactivated; null before that has
    // happened. It may since have been disabled or hidden, so usable() is asked before it is used.
    HWND m_last_focus = nullptr;
    // Set while refresh() writes into the controls: their change notices are its own.
    bool m_refreshing = false;
    // What the lists show now, so that a refresh refills a list only when it changed.
    std::vector<std::wstring> m_shown_game_versions;
    std::vector<std::wstring> m_shown_loader_versions;
    std::vector<std::wstring> m_shown_generations;
};

// Walks down the window with `y` as the top of the current row: controls of one row are added with
// the same `y`, then `y` moves on by that row's step. The order of the result has no effect on the
// keyboard order, since lay_out() leaves the z-order alone. With the present sizes the loader row
// starts at 126, the group box at 290, the progress bar at 500 and the buttons at 654, for a
// height of 694.
std::vector<Place> Window::places(int& height) const {
    std::vector<Place> out;
    int y = k_margin;
    // Kinds, each with its own option beside it.
    out.push_back({control::kind_label, k_margin, y + k_label_drop, k_full, k_label_height});
    y += k_kind_heading;
    const int kind_x = k_margin + k_kind_indent;
    // The client kind has no option beside it, so its button may take the whole row and leave room
    // for a long translation.
    out.push_back({control::kind_client, kind_x, y, k_full - k_kind_indent, k_line});
    y += k_option_row;
    out.push_back({control::kind_mmc, kind_x, y, k_kind_width, k_line});
    out.push_back({control::instance_zip, k_kind_option_x, y, k_first_option_width, k_line});
    out.push_back(
        {control::instance_folder, k_second_option_x, y, k_right - k_second_option_x, k_line});
    y += k_option_row;
    out.push_back({control::kind_server, kind_x, y, k_kind_width, k_line});
    out.push_back(
        {control::download_server_jar, k_kind_option_x, y, k_right - k_kind_option_x, k_line});
    y += k_row + k_section_gap;
    // Labelled fields.
    const auto label = [&](int id, int x = k_margin, int width = k_label_width) {
        // `y` is captured by reference, so the label lands in the row that is current at the time
        // of the call. The label therefore has to be placed before `y` moves on.
        out.push_back({id, x, y + k_label_drop, width, k_label_height});
    };
    label(control::loader_label);
    out.push_back({control::loader_fabric, k_field_x, y, k_loader_width, k_line});
    out.push_back({control::loader_quilt, k_second_loader_x, y, k_loader_width, k_line});
    y += k_field_row;
    label(control::game_version_label);
    // The height is that of the opened list, so it reaches over the rows below without taking
    // space from them.
    out.push_back({control::game_version, k_field_x, y, k_combo_width, k_combo_list_height});
    out.push_back(
        {control::show_snapshots, k_beside_combo_x, y, k_right - k_beside_combo_x, k_line});
    y += k_field_row;
    label(control::loader_version_label);
    out.push_back({control::loader_version, k_field_x, y, k_combo_width, k_combo_list_height});
    out.push_back({control::show_all_loader_versions, k_beside_combo_x, y,
                   k_right - k_beside_combo_x, k_line});
    y += k_field_row;
    label(control::folder_label);
    // The field takes what the button leaves: 588 - 196 - 96 - 8 = 288, so it ends at 484 and the
    // button starts at 492.
    out.push_back({control::folder, k_field_x, y,
                   k_right - k_field_x - k_browse_width - k_browse_gap, k_line});
    // The push button stands out one DIP beyond the edit box above and below.
    out.push_back({control::browse, k_right - k_browse_width, y - 1, k_browse_width, k_line + 2});
    y += k_field_row;
    // What the folder already holds.
    label(control::installed_label);
    out.push_back(
        {control::installed, k_field_x, y + k_label_drop, k_right - k_field_x, k_installed_height});
    // Steps by the height of two lines rather than by a field row; a longer text is cut off at the
    // control's edge and does not push the rest down.
    y += k_installed_height + k_section_gap;
    // The advanced group.
    const int group_top = y;
    const int inset_x = k_margin + k_group_inset;
    y += k_group_caption;
    // The inset is taken off the width as well, so the label runs from 22 to 188 and ends where
    // the labels outside the group end.
    label(control::generation_label, inset_x, k_label_width - k_group_inset);
    out.push_back({control::generation, k_field_x, y, k_combo_width, k_combo_list_height});
    y += k_field_row;
    out.push_back({control::include_plix, inset_x, y, k_full - 2 * k_group_inset, k_line});
    y += k_option_row;
    out.push_back({control::create_profile, inset_x, y, k_full - 2 * k_group_inset, k_line});
    y += k_option_row + k_profile_gap;
    // The profile's own fields, under the check box that makes the profile.
    const int profile_x = inset_x + k_profile_indent;
    const int inner_right = k_right - k_group_inset;
    // Starts at 40 because of the further indent, and again ends at 188: the width is 196 - 8 - 40
    // = 148.
    label(control::profile_name_label, profile_x, k_field_x - k_label_gap - profile_x);
    out.push_back({control::profile_name, k_field_x, y, inner_right - k_field_x, k_line});
    y += k_field_row;
    label(control::game_dir_label, profile_x, k_field_x - k_label_gap - profile_x);
    out.push_back({control::game_dir, k_field_x, y,
                   inner_right - k_field_x - k_browse_width - k_browse_gap, k_line});
    out.push_back({control::game_dir_browse, inner_right - k_browse_width, y - 1, k_browse_width,
                   k_line + 2});
    y += k_field_row;
    // Where the versions and files come from: the services, or a bundle file.
    label(control::bundle_label, inset_x, k_label_width - k_group_inset);
    out.push_back({control::bundle, k_field_x, y,
                   inner_right - k_field_x - k_browse_width - k_browse_gap, k_line});
    out.push_back(
        {control::bundle_browse, inner_right - k_browse_width, y - 1, k_browse_width, k_line + 2});
    y += k_row + k_group_foot;
    // Added after its contents, because its height is known only now: the rows inside, with
    // caption and foot, make 198.
    out.push_back({control::advanced, k_margin, group_top, k_full, y - group_top});
    y += k_after_group;
    // Status and buttons.
    out.push_back({control::progress, k_margin, y, k_full, k_progress_height});
    y += k_progress_height + k_foot_gap;
    out.push_back({control::status, k_margin, y, k_full, k_status_height});
    y += k_status_height + k_status_gap;
    out.push_back({control::error, k_margin, y, k_full, k_error_height});
    y += k_error_height + k_foot_gap;
    // Retry and Open folder share this corner. They can, because refresh_status() shows the one in
    // load_failed and the other in done, so they are not seen together.
    out.push_back({control::retry, k_margin, y, k_button_width, k_button_height});
    out.push_back({control::open_folder, k_margin, y, k_open_folder_width, k_button_height});
    out.push_back({control::install, k_right - k_button_width, y, k_button_width, k_button_height});
    // The three buttons on the right are placed from the right edge inwards: Install at 468,
    // Remove at 340 and Update at 212. Open folder ends at 172, which leaves 40 DIPs between the
    // two groups.
    const int remove_x = k_right - 2 * k_button_width - k_button_gap;
    out.push_back({control::remove, remove_x, y, k_button_width, k_button_height});
    out.push_back({control::update, remove_x - k_button_width - k_button_gap, y, k_button_width,
                   k_button_height});
    height = y + k_button_height + k_margin;
    return out;
}

// Needs m_window, the parent of all controls. The texts are read from the catalogue once, here, so
// the locale has to be set beforehand.
void Window::create_controls() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // The order of creation gives the z-order, and Tab follows that. WS_GROUP marks where a group
    // begins: the arrow keys move within it, and choosing an automatic radio button clears the
    // others of its group. The zip and folder buttons therefore start a group of their own, or
    // choosing one would clear the kind.
    for (const ControlDef& entry : k_controls) {
        // Held in a variable so that the pointer from c_str() stays valid for the creating call
        // below.
        std::wstring text = entry.key != nullptr ? text_of(entry.key) : std::wstring();
        // Found again by id (item()); lay_out() places them.
        CreateWindowExW(0, entry.window_class, text.c_str(), entry.style, 0, 0, 0, 0, m_window,
                        reinterpret_cast<HMENU>(INT_PTR{entry.id}), instance, nullptr);
    }
    // Loader names come from the loader type and not from the catalogue. The ampersand in front
    // makes the first letter the access key.
    SetWindowTextW(
        item(control::loader_fabric),
        util::widen("&" + std::string(net::loader_display_name(net::LoaderType::fabric))).c_str());
    SetWindowTextW(
        item(control::loader_quilt),
        util::widen("&" + std::string(net::loader_display_name(net::LoaderType::quilt))).c_str());
    // Matches progress_percent(), so the form's number can be sent as the position without
    // conversion.
    SendMessageW(item(control::progress), PBM_SETRANGE32, 0, 100);
    // TRUE keeps the grey hint visible while the field has the keyboard, until something is typed.
    // Without it the hint would vanish as soon as the player enters the field.
    SendMessageW(item(control::game_dir), EM_SETCUEBANNER, TRUE,
                 reinterpret_cast<LPARAM>(text_of("gui.info.game_dir_default").c_str()));
    SendMessageW(item(control::bundle), EM_SETCUEBANNER, TRUE,
                 reinterpret_cast<LPARAM>(text_of("gui.info.bundle_default").c_str()));
}

void Window::apply_dpi(UINT dpi) {
    // GetDpiForWindow answers 0 for a window it does not know; 96 then leaves sizes unscaled
    // instead of shrinking everything to nothing.
    m_dpi = dpi == 0 ? 96 : dpi;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    // Asks for the metrics at the window's own DPI, so the message font comes back already in the
    // right size and needs no scaling here.
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, m_dpi);
    HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
    for (HWND child = GetWindow(m_window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        // FALSE puts off the redrawing: lay_out() follows and repaints the whole window once.
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    // The old font goes only after every control has been given the new one, because a control
    // keeps using the handle it was last sent. On the first call there is none to delete.
    if (m_font != nullptr) {
        DeleteObject(m_font);
    }
    m_font = font;
}

void Window::lay_out() {
    int height = 0;
    const auto placed = places(height);
    // Collects the moves and applies them together, so the controls do not visibly wander into
    // place one by one. The count is a first size for the batch.
    HDWP batch = BeginDeferWindowPos(static_cast<int>(placed.size()));
    for (const Place& p : placed) {
        // Each call may return a different handle for the batch, so the result has to replace the
        // old one before the next call.
        batch = DeferWindowPos(batch, item(p.id), nullptr, scale(p.x), scale(p.y), scale(p.width),
                               scale(p.height), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    EndDeferWindowPos(batch);
    // Repaints everything including the background, since moved controls leave their old areas
    // behind.
    InvalidateRect(m_window, nullptr, TRUE);
}

// The order matters: control classes, window class, window, controls, font and DPI, size, layout,
// and then the first state of the form. The window is shown last, so that it appears complete.
int Window::run() {
    // Registers the classes that create_controls() names, the progress bar's among them. Creating
    // a control of a class not yet registered would fail.
    INITCOMMONCONTROLSEX common{sizeof common, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&common);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &Window::procedure;
    window_class.hInstance = instance;
    window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    window_class.hIconSm = window_class.hIcon;
    window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    // Win32 takes a system colour plus one in place of a brush; the one keeps colour 0 apart from
    // "no brush".
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = k_window_class;
    RegisterClassExW(&window_class);

    // No sizing border and no maximize box: the layout has one fixed size in DIPs and does not
    // follow a resized window.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // The size is provisional, because the DPI is known only once the window stands on a monitor;
    // it is set properly below. `this` travels along as the creation parameter, for procedure() to
    // store.
    m_window =
        CreateWindowExW(0, k_window_class, text_of("gui.info.window_title").c_str(), style,
                        CW_USEDEFAULT, CW_USEDEFAULT, 640, 480, nullptr, nullptr, instance, this);
    if (m_window == nullptr) {
        return 1;
    }
    create_controls();
    apply_dpi(GetDpiForWindow(m_window));
    int height = 0;
    // Called for the height only; the places themselves are worked out again by lay_out().
    places(height);
    RECT frame{0, 0, scale(k_width), scale(height)};
    // Enlarges the client size by the caption and borders at this DPI, so that the inside measures
    // what places() asked for. FALSE says that there is no menu bar.
    AdjustWindowRectExForDpi(&frame, style, FALSE, 0, m_dpi);
    SetWindowPos(m_window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    lay_out();
    // Must come after the window exists, since perform() gives the worker the handle to post to.
    // The outcome waits in the queue until the loop below runs.
    perform(m_form.open());
    // Also starts the first look at the folder, which therefore runs beside the loading of the
    // offer.
    changed();
    ShowWindow(m_window, SW_SHOWNORMAL);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab, Enter, Esc and access keys, as in a dialog box.
        if (IsDialogMessageW(m_window, &message) == 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // For WM_QUIT this is the value given to PostQuitMessage, here 0.
    return static_cast<int>(message.wParam);
}

LRESULT CALLBACK Window::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // WM_NCCREATE carries the pointer given to CreateWindowExW. Stored with the window, it is
    // found again for every later message.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Covers messages that come before WM_NCCREATE, when no pointer is stored, and those sent
    // while CreateWindowExW still runs, when m_window is null. handle() uses m_window and could
    // not serve them.
    if (self == nullptr || self->m_window == nullptr) {
        return DefWindowProcW(window, message, wparam, lparam);
    }
    return self->handle(message, wparam, lparam);
}

// Returns 0 for a message dealt with here; a case that breaks out goes on to the default handling
// as well.
LRESULT Window::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_COMMAND:
            // The low word is the control's id, the high word its notice code.
            command(LOWORD(wparam), HIWORD(wparam));
            return 0;
        case k_work_event:
            // Takes back the ownership that perform() gave up when it posted the message, so the
            // event is freed even if handling it throws.
            received(std::unique_ptr<WorkEvent>(reinterpret_cast<WorkEvent*>(lparam)));
            return 0;
        case WM_DPICHANGED: {
            // The new DPI, the same in both words of wparam. It has to be set before lay_out(),
            // which scales by it.
            apply_dpi(HIWORD(wparam));
            const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
            // Windows proposes a rectangle that suits the new DPI; taking it keeps the window in
            // place on the monitor it has been moved to.
            SetWindowPos(m_window, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            lay_out();
            return 0;
        }
        case WM_ACTIVATE:
            // As a dialog box does: the keyboard goes back to the control that had it.
            if (LOWORD(wparam) == WA_INACTIVE) {
                m_last_focus = GetFocus();
            }
            // The default handling still has to run: on activation it gives the keyboard to the
            // window itself, and that arrives as the WM_SETFOCUS below.
            break;
        case WM_SETFOCUS:
            // The window itself has no use for the keyboard, so it is passed on: to the control
            // that had it, or to a fitting one if that is null, disabled or hidden by now.
            if (usable(m_last_focus)) {
                SetFocus(m_last_focus);
            } else {
                focus_next();
            }
            return 0;
        case WM_DESTROY:
            // Makes GetMessageW return 0 and so ends the loop in run(). Both the Close command and
            // the caption's close button come through here, as both destroy the window.
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(m_window, message, wparam, lparam);
}

void Window::command(int id, int code) {
    // Writing a text into an edit field sends EN_CHANGE at once, from within refresh(). Passed on,
    // it would count as an edit by the player and take a form in done or failed back to ready.
    if (m_refreshing) {
        return;
    }
    switch (id) {
        case control::close:
            DestroyWindow(m_window);
            return;
        case control::open_folder:
            open_folder();
            return;
        case control::browse:
            // The form has the new folder by now; changed() starts the look at it and shows it.
            browse_install_folder();
            changed();
            return;
        case control::game_dir_browse:
            // The profile's game folder is not the one that is looked at, so showing the new text
            // is enough.
            browse_game_dir();
            refresh();
            return;
        case control::bundle_browse:
            browse_bundle();
            changed();
            return;
        case control::remove:
            confirm_removal();
            return;
        default:
            break;
    }
    // Notices without a binding, such as a field gaining the keyboard, end here without a refresh.
    if (const Binding* binding = binding_of(id, code)) {
        // The work of the change itself starts first, then changed() adds the look at the folder
        // if one is due.
        perform(binding->apply(m_form, item(id)));
        changed();
    }
}

void Window::changed() {
    // Asked before the refresh, so that the controls already say that the folder is being looked
    // at. Typing in the folder field asks for a new look with every keystroke; each has its own
    // ticket, and the form drops the results of the earlier ones. When the folder is unchanged the
    // form answers Work::none, so calling this often costs little.
    perform(m_form.look());
    refresh();
}

void Window::confirm_removal() {
    // An empty question means that there is nothing to remove at present, and no box is shown.
    const std::string question = m_form.removal_question();
    if (question.empty()) {
        return;
    }
    // The second button, No, is the default, so pressing Enter by reflex removes nothing.
    const int answer =
        MessageBoxW(m_window, with_crlf(question).c_str(), text_of("gui.info.remove_title").c_str(),
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    // While the box is open its own message loop still delivers this window's messages, so the
    // form may have moved on. The removal is therefore asked of the form again instead of being
    // started directly.
    if (answer == IDYES) {
        perform(m_form.remove());
    }
    changed();
}

void Window::perform(Work work) {
    // The handle is copied into the lambda in place of `this`, so the worker's thread never
    // touches the Window or the form.
    HWND window = m_window;
    // Runs on the worker's thread: hands the event to the window's queue. A window that is
    // already gone cannot take it; then it is dropped here.
    Notify notify = [window](WorkEvent event) {
        // A message has room for a pointer but not for the event, so the event moves to the heap.
        auto owned = std::make_unique<WorkEvent>(std::move(event));
        // Once posted, the event belongs to the message, and the window's thread may already have
        // freed it when release() runs. That does no harm, as release() only forgets the pointer
        // and does not look at the event. If posting fails, the unique_ptr frees it.
        if (PostMessageW(window, k_work_event, 0, reinterpret_cast<LPARAM>(owned.get())) != 0) {
            owned.release();
        }
    };
    // The arguments are read from the form right after the transition that asked for the work, on
    // the window's thread, so they belong to that transition.
    switch (work) {
        case Work::none:
            return;
        case Work::load_offer:
            start_loading(m_form.generation(), m_form.bundle(), std::move(notify));
            return;
        case Work::look:
            // The ticket goes out with the look and comes back with its result, by which the form
            // recognises an outdated one.
            start_looking(m_form.dir(), m_form.look_ticket(), std::move(notify));
            return;
        case Work::install:
            start_install(m_form.request(), std::move(notify));
            return;
        case Work::update:
            start_update(m_form.dir(), std::move(notify));
            return;
        case Work::remove:
            start_removal(m_form.dir(), std::move(notify));
            return;
    }
}

void Window::received(std::unique_ptr<WorkEvent> event) {
    // The event holds one alternative of the variant, so at most one branch runs. The offer and
    // the look are moved out of it, which is fine because the event is freed when this method
    // ends.
    if (auto* offer = std::get_if<Result<Offer>>(event.get())) {
        m_form.offer_loaded(std::move(*offer));
    } else if (auto* update = std::get_if<ProgressUpdate>(event.get())) {
        m_form.progress(*update);
    } else if (auto* result = std::get_if<Result<actions::InstallationResult>>(event.get())) {
        m_form.install_finished(*result);
    } else if (auto* look = std::get_if<FolderLook>(event.get())) {
        m_form.folder_looked(std::move(*look));
    } else if (auto* updated = std::get_if<Result<ui::FolderUpdate>>(event.get())) {
        m_form.update_finished(*updated);
    } else if (auto* removed = std::get_if<Result<ui::FolderRemoval>>(event.get())) {
        m_form.removal_finished(*removed);
    }
    // After a job has ended, the form wants its folder looked at again, so this call also starts
    // that look and the text of what is installed catches up.
    changed();
    // The control that had the keyboard may have been disabled meanwhile (all of them while
    // the lists load or an install runs): give it to what the player most likely wants next.
    if (!usable(GetFocus())) {
        focus_next();
    }
}

bool Window::usable(HWND control) const {
    // The null test comes first because m_last_focus and GetFocus() may both be null. The window
    // itself is ruled out, or the keyboard would be passed round in a circle.
    return control != nullptr && control != m_window && IsChild(m_window, control) != 0 &&
           IsWindowEnabled(control) != 0 && IsWindowVisible(control) != 0;
}

// Relies on the controls already showing the current phase: Open folder and Retry are hidden
// outside theirs, so received() refreshes before it calls this.
void Window::focus_next() {
    const Phase phase = m_form.phase();
    const int next = phase == Phase::done          ? control::open_folder
                     : phase == Phase::load_failed ? control::retry
                     : phase == Phase::failed      ? control::install
                                                   : control::kind_client;
    SetFocus(item(next));
}

// Every way to end without a folder, a cancelled dialog as well as a failed call, gives the empty
// string, and the callers then leave the form as it was.
std::string Window::pick_folder(std::string_view title_key, const std::string& start) const {
    ComRef<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(dialog.put())))) {
        return {};
    }
    // The options are read first and added to, so that the dialog's defaults stay.
    // FOS_FORCEFILESYSTEM keeps out places without a path, for which the path asked for at the end
    // would not exist.
    DWORD options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
    dialog->SetTitle(util::widen(i18n::translate(title_key)).c_str());
    ComRef<IShellItem> folder;
    // Fails when `start` is empty or names no existing folder, for instance one still to be
    // created. The dialog then opens wherever it chooses.
    if (SUCCEEDED(SHCreateItemFromParsingName(util::widen(start).c_str(), nullptr,
                                              IID_PPV_ARGS(folder.put())))) {
        dialog->SetFolder(folder.get());
    }
    ComRef<IShellItem> chosen;
    // Cancelling counts as a failure of Show(), so GetResult() is not called in that case.
    if (FAILED(dialog->Show(m_window)) || FAILED(dialog->GetResult(chosen.put()))) {
        return {};
    }
    PWSTR path = nullptr;
    if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
        return {};
    }
    // Takes over the text before it is converted, so it is freed even if the conversion throws.
    const ShellText owned(path);
    return util::narrow(owned.get());
}

void Window::browse_install_folder() {
    const std::string chosen = pick_folder("gui.info.choose_folder", m_form.dir());
    if (!chosen.empty()) {
        m_form.set_dir(chosen);
    }
}

void Window::browse_game_dir() {
    const std::string& current = m_form.choices().game_dir;
    // Starts at the game folder already set, else at the install folder, which is likely to be
    // close to it.
    const std::string chosen =
        pick_folder("gui.info.choose_game_dir", current.empty() ? m_form.dir() : current);
    if (!chosen.empty()) {
        m_form.set_game_dir(chosen);
    }
}

void Window::browse_bundle() {
    ComRef<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(dialog.put())))) {
        return;
    }
    // Has to outlive the filter array, which holds just a pointer to the text.
    const std::wstring kind = text_of("gui.info.bundle_files");
    const COMDLG_FILTERSPEC filters[] = {{kind.c_str(), L"*.bundle;*.zip"}, {L"*.*", L"*.*"}};
    // The count has to match the array above: the bundle types first and thus preselected, then
    // all files.
    dialog->SetFileTypes(2, filters);
    dialog->SetTitle(text_of("gui.info.choose_bundle").c_str());
    ComRef<IShellItem> chosen;
    PWSTR path = nullptr;
    // The calls are chained so that each runs only if the one before it succeeded; on a failure or
    // a cancel the bundle stays as it was.
    if (FAILED(dialog->Show(m_window)) || FAILED(dialog->GetResult(chosen.put())) ||
        FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
        return;
    }
    const ShellText owned(path);
    // Unlike a folder, a new bundle needs the lists loaded again, and that work is started here;
    // command() then shows the loading phase. For the same file the form asks for nothing.
    perform(m_form.set_bundle(util::narrow(owned.get())));
}

void Window::open_folder() {
    const std::wstring folder = util::widen(m_form.installed_folder());
    // "open" on a folder shows it in the system's file manager.
    ShellExecuteW(m_window, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void Window::fill_combo(int id, const std::vector<std::wstring>& items, int selected) {
    HWND combo = item(id);
    // Picks the record of what this list shows. Any id other than the two named falls to the
    // generations, so a further combo box needs its own record and its own case here.
    std::vector<std::wstring>* shown = id == control::game_version     ? &m_shown_game_versions
                                       : id == control::loader_version ? &m_shown_loader_versions
                                                                       : &m_shown_generations;
    if (*shown != items) {
        SendMessageW(combo, CB_RESETCONTENT, 0, 0);
        // The lists are not created with CBS_SORT, so entries keep the order of `items` and an
        // index means the same in the control and in the form.
        for (const std::wstring& text : items) {
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        *shown = items;
    }
    // Set on every refresh, also when the entries are unchanged, since the choice may differ. -1
    // clears it. Setting it by message sends no CBN_SELCHANGE.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void Window::show(int id, bool visible) {
    // SW_SHOWNA shows the control without activating it, so a refresh does not pull the keyboard
    // away.
    ShowWindow(item(id), visible ? SW_SHOWNA : SW_HIDE);
}

void Window::enable(int id, bool enabled) {
    EnableWindow(item(id), enabled ? TRUE : FALSE);
}

void Window::check(int id, bool on) {
    // Sets this one button and, unlike a click, does not clear the others of its group, which is
    // why refresh_ticks() writes every radio button.
    SendMessageW(item(id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Position of the first equal entry, or -1 when there is none, which fill_combo() passes on as
// "nothing chosen". An empty list gives -1 too.
template <typename List, typename Item>
int index_in(const List& list, const Item& wanted) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == wanted) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Keeps number and order, so an index found in the original list also fits the widened one.
std::vector<std::wstring> widened(const std::vector<std::string>& texts) {
    std::vector<std::wstring> out;
    for (const std::string& text : texts) {
        out.push_back(util::widen(text));
    }
    return out;
}

void Window::refresh() {
    // A plain flag is enough, because the notices caused by the writing arrive on this same thread
    // before the writing call returns.
    m_refreshing = true;
    refresh_ticks();
    refresh_lists();
    refresh_texts();
    refresh_enabled_and_visible();
    refresh_status();
    m_refreshing = false;
}

void Window::refresh_ticks() {
    // A clicked button has already ticked itself. Writing the form's state over it puts the tick
    // back where it was if the form ignored the change.
    const Choices& c = m_form.choices();
    check(control::kind_client, c.kind == ui::InstallKind::client);
    check(control::kind_mmc, c.kind == ui::InstallKind::mmc);
    check(control::kind_server, c.kind == ui::InstallKind::server);
    check(control::instance_zip, c.instance_form == InstanceForm::zip);
    check(control::instance_folder, c.instance_form == InstanceForm::folder);
    check(control::download_server_jar, c.download_server_jar);
    check(control::loader_fabric, c.loader == net::LoaderType::fabric);
    check(control::loader_quilt, c.loader == net::LoaderType::quilt);
    check(control::show_snapshots, c.show_snapshots);
    check(control::show_all_loader_versions, c.show_all_loader_versions);
    check(control::include_plix, c.include_plix);
    check(control::create_profile, c.create_profile);
}

void Window::refresh_lists() {
    const Choices& c = m_form.choices();
    const auto games = m_form.game_version_choices();
    // The index is looked up in the form's own list, by id, and applies to the widened copy
    // because both have the same order.
    fill_combo(control::game_version, widened(games), index_in(games, c.game_version));
    const auto loaders = m_form.loader_version_choices();
    fill_combo(control::loader_version, widened(loaders), index_in(loaders, c.loader_version));
    // The labels are what is shown, while the position comes from the generations themselves, as a
    // translated label cannot be compared with the choice.
    fill_combo(control::generation, widened(m_form.generation_labels()),
               index_in(m_form.generation_choices(), c.generation));
}

void Window::refresh_texts() {
    const Choices& c = m_form.choices();
    set_text(control::folder, m_form.dir());
    set_text(control::profile_name, c.profile_name);
    set_text(control::game_dir, c.game_dir);
    // The field may be being typed in: it is written only once the form holds another file.
    if (GetFocus() != item(control::bundle)) {
        set_text(control::bundle, c.bundle);
    }
    // An empty field shows what the install takes instead.
    const std::wstring name = util::widen(m_form.default_profile_name());
    SendMessageW(item(control::profile_name), EM_SETCUEBANNER, TRUE,
                 reinterpret_cast<LPARAM>(name.c_str()));
}

void Window::set_text(int id, const std::string& text) {
    // Only a different text is written: writing the same one would move the caret the player
    // is typing at.
    const std::wstring wide = util::widen(text);
    // Compares with the control and not with an earlier value, so text typed by the player, which
    // the form has just taken over, counts as equal and is left alone.
    if (wide != text_in(item(id))) {
        SetWindowTextW(item(id), wide.c_str());
    }
}

void Window::refresh_enabled_and_visible() {
    const Choices& c = m_form.choices();
    const bool editable = m_form.editable();
    for (int id :
         {control::kind_client, control::kind_mmc, control::kind_server, control::instance_zip,
          control::instance_folder, control::download_server_jar, control::loader_fabric,
          control::loader_quilt, control::game_version, control::show_snapshots,
          control::loader_version, control::show_all_loader_versions, control::folder,
          control::browse, control::include_plix}) {
        enable(id, editable);
    }
    // Stays open after a failed load so that another generation can be tried. Before any offer has
    // loaded there are no generations to list, and an empty list would be of no use.
    enable(control::generation, (editable || m_form.phase() == Phase::load_failed) &&
                                    !m_form.generation_choices().empty());
    for (int id : {control::bundle_label, control::bundle, control::bundle_browse}) {
        // A bundle can be chosen after a failed load as well: it is the way on when the services
        // cannot be reached.
        enable(id, editable || m_form.phase() == Phase::load_failed);
    }
    enable(control::create_profile, editable && c.kind == ui::InstallKind::client);
    for (int id : {control::profile_name_label, control::profile_name, control::game_dir_label,
                   control::game_dir, control::game_dir_browse}) {
        enable(id, m_form.profile_editable());
    }
    // Hiding does not move anything, as places() reserves the room of every control whatever the
    // kind.
    show(control::instance_zip, c.kind == ui::InstallKind::mmc);
    show(control::instance_folder, c.kind == ui::InstallKind::mmc);
    show(control::download_server_jar, c.kind == ui::InstallKind::server);
    // The form alone decides about these buttons; its own transitions check the same conditions,
    // so the greyed state is for show and not the only guard.
    enable(control::install, m_form.can_install());
    enable(control::update, m_form.can_update());
    enable(control::remove, m_form.can_remove());
}

void Window::refresh_status() {
    const Phase phase = m_form.phase();
    SendMessageW(item(control::progress), PBM_SETPOS,
                 static_cast<WPARAM>(m_form.progress_percent()), 0);
    // Left visible in done, where it shows the finished bar, and hidden after a failure, where the
    // error box speaks instead.
    show(control::progress, phase == Phase::installing || phase == Phase::done);
    SetWindowTextW(item(control::status), with_crlf(m_form.status_text()).c_str());
    SetWindowTextW(item(control::installed), with_crlf(m_form.installed_text()).c_str());
    SetWindowTextW(item(control::error), with_crlf(m_form.error()).c_str());
    // The box has no text outside load_failed and failed, and without text it is hidden. Its room
    // stays free, so the buttons below do not jump.
    show(control::error, !m_form.error().empty());
    show(control::retry, phase == Phase::load_failed);
    show(control::open_folder, phase == Phase::done);
}

}  // namespace

int run_window() {
    // Must precede the first window; windows created earlier would be scaled by the system and
    // would not be told of a changed DPI.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    // The shell's file dialogs need COM on this thread in a single-threaded apartment.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // Comes before the window is built, because titles and labels are read from the catalogue
    // while it is created and are not read again.
    choose_language();
    Window window;
    const int status = window.run();
    // Work still running (closed during an install or a load) ends with the process: its files
    // are replaced whole or not at all, so nothing half-written stays behind.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    return status;
}

}  // namespace pellaro::gui

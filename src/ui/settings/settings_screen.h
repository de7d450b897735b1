#pragma once
// The settings category page of an admin's window and the handlers of its
// own controls. The page is built once, in one pass, into the window's
// SettingsPage: the ten sub-tabs in their fixed order (General, Taxes,
// Security, User, Device Management, Backup, Data Transfer, Personnel,
// Shop Information, About) and the Save button under them. Every field
// shows the value stored when the page was built; the page saves nothing
// itself: Save and the logo buttons run the administration actions
// (registered by the window as the steps save_and_apply_settings,
// select_and_update_logo and restore_backup_logo), which read the fields
// back.
//
// The theme row acts at once: choosing a theme stores and applies it;
// creating, editing and deleting a custom theme write the machine's file
// store first and the profile's copy (custom_themes_json) second, then
// refill the selector.
//
// Building catches nothing: an error in any step ends the building of the
// whole page and reaches the window.

#include <functional>
#include <optional>
#include <string>

#include "core/value.h"
#include "ui/dialogs/printers/printer_discovery_dialog.h"
#include "ui/host/screen_host.h"
#include "ui/host/ui_steps.h"

class QBoxLayout;
class QVBoxLayout;
class QWidget;

namespace varnek::ui {

class BackupService;
class CustomThemeManager;
class SettingsPage;
class TaxScreen;
class ThemeMap;

// The window's colour themes, which the theme row keeps in step.
struct SettingsThemes {
    // The machine's file store of custom themes.
    CustomThemeManager& store;
    // The window's map of every usable theme, rebuilt after each change.
    ThemeMap& all_themes;
    // Restyles the application with the stored theme.
    std::function<void()> apply_theme;
};

class SettingsScreen {
public:
    // `current_lang_code`: the window's interface language, which the
    // language selector shows.
    SettingsScreen(ScreenHost& host, SettingsThemes themes, TaxScreen& taxes, std::string current_lang_code);

    // The backup service the Backup tab reads its counts and stored
    // bundles from (none: the tab is an empty page), and the administration
    // actions behind its two buttons.
    BackupService* backup_service = nullptr;
    std::function<void()> backup_manual_download;
    std::function<void()> restore_backup_from_file;
    // The transfer between profiles and the refill of the target's
    // accounts; without them the start button says the transfer is not
    // available.
    std::function<void()> execute_data_transfer;
    std::function<void()> on_transfer_target_profile_changed;

    // Builds the whole page into the shell's settings page and gives it.
    QWidget* create_settings_tab();
    // The Taxes sub-tab: its two tables are filled 100 ms later from the
    // event loop.
    QWidget* create_taxes_tab();
    // The Data Transfer sub-tab: its lists start empty; the window fills
    // them.
    QWidget* create_data_transfer_tab();
    // The handlers of one stored bundle's Download and Restore buttons.
    std::function<void()> _make_download(const std::string& fp);
    std::function<void()> _make_restore(const std::string& fp);

    // Sets the Tab order of the main fields, from the shop name through the
    // shop and company details, the document prefix, the theme, language
    // and currency choices and the profile password to Save. A field the
    // page does not hold yet is left out of the chain.
    void set_focus_chain();

    // --- the theme row ---
    void _populate_theme_combo();
    void _on_theme_selected(int index);
    void _show_create_theme_dialog();
    void _edit_selected_theme();
    void _delete_selected_theme();
    void _update_theme_buttons_state();

    // --- the Device Management tab ---
    // Refills the linked web devices from the cloud (the refresh button;
    // without a cloud session it says so in a box).
    void _refresh_device_management_view();
    void _on_device_list_selection_changed(int row);
    void _delete_selected_linked_device();
    void _open_device_pairing_dialog();
    // Opens the linked-device dialog of its own; no screen calls it.
    void _open_device_management_dialog();
    void _open_thermal_printer_discovery_dialog();

    // Where the printer scan gets its addresses and probes (tests point it
    // at loopback listeners).
    PrinterDiscoveryProbes printer_probes;

private:
    SettingsPage& page() const;
    std::string text(const std::string& key, const std::string& fallback) const;
    // A look-up by the key alone: the key itself when the table lacks it.
    std::string key_text(const std::string& key) const;
    QIcon icon(const char* name) const;
    // Runs a control's action; an error is logged and shown in a "Hata"
    // box, so none crosses the event loop.
    void guarded(const std::string& what, const std::function<void()>& action);

    // The sub-tabs' contents.
    QWidget* build_general_first_half(QVBoxLayout*& general_layout);
    QWidget* build_shop_information_tab();
    void build_appearance_group(QVBoxLayout& general_layout);
    QWidget* build_about_tab();
    QWidget* build_device_tab();
    // The refill behind the refresh button and the first fill; without a
    // cloud session the list says so, in a box too when `tell_no_session`.
    void refresh_devices(bool tell_no_session);
    // The Security, Personnel and User pages; each stores its page and the
    // widgets other code reads on the settings page.
    void build_security_tab();
    void build_personnel_tab();
    void build_user_tab();
    QWidget* build_backup_page();
    // A button's action: runs the window's step, an error shown in a
    // "Hata" box.
    std::function<void()> step_action(Step step);

    // The stored theme name, "Green Harmony" when absent or empty.
    std::string stored_theme() const;
    bool is_custom_theme(const std::string& name) const;
    void rebuild_all_themes();
    // The theme dialog, run modally; its data (name and colours) or none.
    std::optional<Map> run_theme_dialog(const std::string& name, const std::optional<Map>& colours);
    void select_theme_entry(const std::string& name);
    // Stores a custom theme (file store, then the profile's copy), refills
    // the selector on it and makes it the applied theme.
    void save_and_apply_custom_theme(const std::string& name, const Map& colours);

    ScreenHost& host_;
    SettingsThemes themes_;
    TaxScreen& taxes_;
    std::string current_lang_code_;
};

}  // namespace varnek::ui

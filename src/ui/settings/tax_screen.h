#pragma once
// The Taxes tab of the settings: the profile's tax definitions (the taxes
// the counter offers) with add, edit and delete, the ledger of the 50
// newest tax applications, and the operations on tax profiles (named sets
// of definitions with a priority each). Admin-only: every change checks the
// role itself. Screens hold no SQL: the ledger read and the replacement of
// a profile's taxes are services of the tax module.
//
// Every handler catches what it raises: a refused write (the read-only
// all-branches view, a database error) is shown in a "Hata" box and the
// screen stays usable. Its widgets are the settings page's
// tax_definitions_table, tax_ledger_table and tax_profiles_table, and the
// tax_profile_combo of each counter-sale page that has one.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/config/language.h"
#include "core/db/record.h"
#include "core/value.h"
#include "ui/host/screen_host.h"

class QTableWidget;

namespace varnek::tax {
class TaxDefinitionManager;
class TaxProfileManager;
class TaxProfileItemManager;
}  // namespace varnek::tax

namespace varnek::ui {

// The tax managers of the host's data context (the service container
// holds them; the host's services do not).
struct TaxScreenManagers {
    tax::TaxDefinitionManager& tax_definition_manager;
    tax::TaxProfileManager& tax_profile_manager;
    tax::TaxProfileItemManager& tax_profile_item_manager;
};

class TaxScreen {
public:
    TaxScreen(ScreenHost& host, TaxScreenManagers managers);

    // The modal dialogs, replaceable in tests; each gives its result after
    // OK and none after cancel.
    std::function<std::optional<Map>(const std::optional<db::Record>& tax)> tax_definition_dialog;
    std::function<std::optional<Map>(const std::optional<db::Record>& profile)> tax_profile_dialog;
    std::function<std::optional<List>(const db::Record& profile, const std::vector<db::Record>& taxes,
                                      const Map& existing_items_by_tax_id)>
        tax_profile_items_dialog;

    // Definitions and ledger.
    void _refresh_taxes_ui();
    void _add_tax_definition();
    void _edit_tax_definition();
    void _delete_tax_definition();

    // Tax profiles.
    static std::string _get_selected_row_id(QTableWidget* table);
    Map _load_tax_profile_items_map(const std::string& profile_id);
    // Raises every error after the rollback.
    void _save_tax_profile_items(const std::string& profile_id, const List& selected_items);
    std::optional<List> _open_tax_profile_items_dialog(const db::Record& profile);
    void _refresh_tax_profile_pos_combos();
    void _add_tax_profile();
    void _edit_tax_profile();
    void _delete_tax_profile();
    void _edit_tax_profile_items();

    // The three cells of a definition's row and the seven of a ledger row.
    static std::vector<std::string> definition_cells(const db::Record& tax);
    static std::vector<std::string> ledger_cells(const Row& application);

private:
    QTableWidget* table(const char* name) const;
    bool is_admin();
    // The profile of the selected row; none after the box saying why.
    std::optional<db::Record> selected_profile(const char* no_selection_text);
    // Runs a write; an error is shown in a "Hata" box. False when it raised.
    bool guarded_write(const std::function<void()>& write);

    ScreenHost& host_;
    TaxScreenManagers managers_;
};

}  // namespace varnek::ui

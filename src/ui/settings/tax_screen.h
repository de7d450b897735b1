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
// screen stays usable.

#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/config/language.h"
#include "core/db/record.h"
#include "core/value.h"

class QComboBox;
class QTableWidget;
class QWidget;

namespace varnek::db {
class DataManager;
}
namespace varnek::tax {
class TaxDefinitionManager;
class TaxProfileManager;
class TaxProfileItemManager;
}  // namespace varnek::tax

namespace varnek::ui {

// The managers the tax screen works with, all of one data context.
struct TaxScreenServices {
    db::DataManager& data_manager;
    tax::TaxDefinitionManager& tax_definition_manager;
    tax::TaxProfileManager& tax_profile_manager;
    tax::TaxProfileItemManager& tax_profile_item_manager;
};

class TaxScreen {
public:
    // `parent` owns the dialogs and boxes; `current_role` gives the signed-in
    // user's role.
    TaxScreen(TaxScreenServices services, QWidget* parent, config::SafeLangDict lang,
              std::function<std::string()> current_role);

    // The tab's widgets; a missing one is skipped.
    QPointer<QTableWidget> tax_definitions_table;
    QPointer<QTableWidget> tax_ledger_table;
    QPointer<QTableWidget> tax_profiles_table;
    // The tax-profile choice of every counter-sale page that has one.
    std::function<std::vector<QComboBox*>()> pos_tax_profile_combos = [] { return std::vector<QComboBox*>{}; };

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
    bool is_admin();
    // The profile of the selected row; none after the box saying why.
    std::optional<db::Record> selected_profile(const char* no_selection_text);
    // Runs a write; an error is shown in a "Hata" box. False when it raised.
    bool guarded_write(const std::function<void()>& write);
    std::string text_of(const std::string& key, const std::string& fallback) const {
        return lang_.text(key, fallback);
    }

    TaxScreenServices services_;
    QPointer<QWidget> parent_;
    config::SafeLangDict lang_;
    std::function<std::string()> current_role_;
};

}  // namespace varnek::ui

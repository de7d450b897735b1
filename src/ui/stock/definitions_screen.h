#pragma once
// The shop's catalogue on the stock category: one definitions page per
// stock kind ("Product", "Scrap", "Ziynet") with its form and table, the
// categories page, and what works on them: adding, updating, deactivating
// and deleting definitions, adding and deleting categories, the table of a
// kind's active definitions, the list of a product's pieces in a depot,
// the label of a gold definition, and the openers of the bulk label and
// barcode query dialogs. The window owns one and registers its steps.
//
// A page keeps its widgets as typed members; the kind's map of the stock
// page also names them ("def_form" the page, "def_form.<key>" each of the
// form's thirteen entries, empty where the kind has no such row), which
// the window's button states and the category pickers read.

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/value.h"
#include "ui/host/screen_host.h"

namespace varnek::db {
class BaseManager;
}
namespace varnek::stock {
class CategoryManager;
}

namespace varnek::ui {

class PageSet;

// Runs a handler of a widget signal or a key; nothing it raises crosses the
// event loop (it is logged under the handler's name).
void guard_handler(const char* name, const std::function<void()>& handler);

// The definitions page of one stock kind.
class DefinitionPage : public QWidget {
    Q_OBJECT
public:
    explicit DefinitionPage(const std::string& stock_type, QWidget* parent = nullptr);

    const std::string stock_type;
    QPointer<QLineEdit> product_name, karat, ziynet_gram, workmanship, purchase, sale;
    QPointer<QComboBox> category, workmanship_curr, purchase_curr, sale_curr;
    QPointer<QTableWidget> table;
    QPointer<QPushButton> add_btn, update_btn, delete_btn, clear_btn;
};

class DefinitionsScreen {
public:
    // `categories` and `sales` may be none (no category list, no sales
    // part of the usage test).
    DefinitionsScreen(ScreenHost& host, stock::CategoryManager* categories, db::BaseManager* sales);

    ScreenHost& host;
    stock::CategoryManager* category_manager;
    db::BaseManager* sale_manager;

    // The window's change event ("product_definitions" with action and
    // stock_type); none outside a window.
    std::function<void(const std::string& key, const Value& payload)> emit_data_changed;
    // Shows the barcodes of a product's pieces in a depot (read-only list).
    std::function<void(const std::string& product, const std::string& depot, const std::vector<std::string>& barcodes,
                       QWidget* parent)>
        barcode_list_opener;

    // Provides _update_generic_product_definition_list and
    // _open_barcode_query_dialog.
    void register_steps(PageSet& pages);

    // --- pages --------------------------------------------------------------------
    DefinitionPage* create_product_definitions_subtab(const std::string& stock_type);
    QWidget* create_category_manage_tab();
    // The newest page of a kind, or none.
    DefinitionPage* page(const std::string& stock_type) const;

    // --- the definitions table and the piece list ---------------------------------
    void _update_generic_product_definition_list(const std::string& stock_type);
    void _open_stock_barcode_list(const std::string& product_name, const std::string& depot_name);

    // --- editing ------------------------------------------------------------------
    void _add_product_definition(const std::string& stock_type);
    void _update_product_definition(const std::string& stock_type);
    void _delete_product_definition(const std::string& stock_type);
    void _product_definition_selected(const std::string& stock_type);
    void _clear_product_form(const std::string& stock_type);
    // Update and Delete follow whether the table has a selected row.
    void _update_product_def_button_states(const std::string& stock_type);

    // --- dialogs ------------------------------------------------------------------
    // A new modal barcode query over the window; nothing follows it.
    void _open_barcode_query_dialog();
    // The bulk label dialog over the gold definitions and stock, or the
    // box saying that the label PDF is not available.
    void _open_bulk_barcode_dialog();
    // The label PDF of the selected gold definition, saved and opened.
    void _print_selected_barcode_label(const std::string& stock_type);
    // The local time of label codes and file names (tests fix it).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    // --- categories ---------------------------------------------------------------
    void _add_category();
    void _refresh_category_list();
    void _delete_category();

private:
    Shell& shell() const { return host.shell; }
    std::string text(const char* key) const;
    std::string text(const char* key, const char* fallback) const;
    void build_form(DefinitionPage& p);
    void wire(DefinitionPage& p);
    void store_widgets(DefinitionPage& p);
    // The id of the selected row's definition, or none.
    std::optional<std::string> selected_id(const DefinitionPage& p) const;
    // A text over its column's length: warned, true.
    bool too_long(const std::string& label, const std::string& value, std::size_t limit);
    // The fields adding and updating both write.
    Map form_fields(const DefinitionPage& p, const std::string& name, const std::string& category,
                    const std::string& karat, double workmanship, double purchase, double sale) const;
    void changed(const std::string& action, const std::string& stock_type);
    void write_failed(const std::string& what);

    std::map<std::string, QPointer<DefinitionPage>> pages_;
};

}  // namespace varnek::ui

/*
 * Gives the stock page tests a main window opened on the stock category, with helpers to put data
 * in and read the screen back. open() builds the window, and what goes through the window, its
 * pages or its depot manager must come after it; definitions can also be added before, through
 * managers the fixture makes itself. Definitions and depots are written through managers, while
 * stock rows and sales go into the database by SQL. SQL rows bypass the window, so a test has to
 * run the matching refresh step before it expects to see them.
 */
#pragma once
// The real main window over a fresh profile, showing its stock category,
// with the definitions pages and the categories page of the window's
// definitions screen, and helpers that write stock rows and sales.

#include <QComboBox>
#include <QStatusBar>

#include "core/db/records.h"
#include "core/json.h"
#include "modules/stock/category_manager.h"
#include "modules/stock/depot_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "ui/main_window/interface_builder.h"
#include "ui/main_window/main_window_fixture.h"
#include "ui/sales/counter_sale.h"
#include "ui/stock/definitions_screen.h"

namespace varnek::ui::test {

inline const char* const DEFINITION_KINDS[] = {"Product", "Scrap", "Ziynet"};

class DefinitionsTest : public MainWindowTest {
protected:
    VaridorAzazuZav& open(std::optional<Map> user = std::nullopt) {
        make_window(std::move(user));
        // The stock category is showing, as when the shop edits its
        // catalogue.
        if (window->tabs) window->tabs->setCurrentIndex(3);
        return *window;
    }

    DefinitionsScreen& screen() { return *window->definitions_screen; }
    // Throws for a kind without a page, so a mistyped kind fails with its name and callers can use
    // the reference without a null check.
    DefinitionPage& page(const std::string& kind) {
        DefinitionPage* p = screen().page(kind);
        if (!p) throw std::runtime_error("no definitions page " + kind);
        return *p;
    }
    // The window's managers, or before the window is open managers of
    // the test's own.
    stock::ProductDefinitionManager& definitions(const std::string& kind) {
        // Once the window is open its own managers are used, so that the test and the pages work
        // through the same objects.
        if (window) return window->services().definition_manager_of(kind);
        // Before that, one manager per kind is created on first use and kept. It works on the
        // fixture's data, so what it writes is there when the window opens later.
        auto& own = own_definitions[kind];
        if (!own) own = std::make_unique<stock::ProductDefinitionManager>(*data_, stock::StockKind(kind));
        return *own;
    }
    std::map<std::string, std::unique_ptr<stock::ProductDefinitionManager>> own_definitions;
    std::string text(const char* key) const { return window->lang()[key].to_text(); }
    std::string status() const { return window->statusBar()->currentMessage().toStdString(); }

    std::string add_definition(const std::string& kind, const std::string& name, Map fields = {}) {
        // Set last, so the name argument wins over a "product_name" in the fields.
        fields.set("product_name", name);
        // As the form stores them: always with a category.
        if (!fields.contains("category")) fields.set("category", "Altın");
        definitions(kind).add_item(db::records::ProductDefinition().make(fields));
        // The new id is found by reading back and matching the name. If two definitions of a kind
        // share a name, the first one read is returned, and an empty string if none matches.
        for (const db::Record& d : definitions(kind).get_all())
            if (d.text("product_name") == name) return d.text("id");
        return {};
    }
    // Returns a copy of the first definition with this name as it stands now, so call it again
    // after a change. The optional is empty if there is none.
    std::optional<db::Record> stored(const std::string& kind, const std::string& name) {
        for (const db::Record& d : definitions(kind).get_all())
            if (d.text("product_name") == name) return d;
        return std::nullopt;
    }
    std::string add_depot(const std::string& name) {
        // Needs an open window. As with definitions, the id is looked up by name, so depot names
        // should differ within a test.
        window->depot_manager_->add_item(db::records::Depot().make({{"name", name}}));
        for (const db::Record& d : window->depot_manager_->get_all())
            if (d.text("name") == name) return d.text("id");
        return {};
    }
    // The quantity fills both quantity and quantity_gr and the cost is always zero, so a test
    // about values has to set the cost itself. Without a barcode the column holds an empty string,
    // not null.
    void add_stock(const std::string& kind, const std::string& depot_id, const std::string& item, double quantity,
                   const std::string& barcode = "") {
        db().execute(
            "INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, quantity_gr, "
            "purchase_price_base, unique_barcode, is_deleted) VALUES (%s, %s, %s, %s, %s, %s, %s, 0, %s, 0)",
            {new_id(), profile_id, depot_id, kind, item, quantity, quantity, barcode});
    }
    // The total of 100 TRY and the sale date are fixed and do not follow the lines; the lines
    // matter only as the JSON stored with the sale.
    void add_sale(const List& lines) {
        db().execute(
            "INSERT INTO sales (id, profile_id, sale_date, customer_full_name, total_amount, currency, "
            "payment_method_summary, products_json, is_deleted) VALUES (%s, %s, '2025-03-01', 'Peşin Müşteri', 100, "
            "'TRY', 'Nakit', %s, 0)",
            {new_id(), profile_id, json::dump(Value(lines))});
    }

    // Selects the table row whose first cell shows the name.
    void select(const std::string& kind, const std::string& name) {
        QTableWidget* t = page(kind).table;
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, 0)->text().toStdString() == name) {
                t->selectRow(r);
                return;
            }
        throw std::runtime_error("no row " + name);
    }
    std::vector<std::string> column(const std::string& kind, int col) {
        std::vector<std::string> out;
        QTableWidget* t = page(kind).table;
        // Reads the text as displayed, top to bottom, so the result also shows the table's order.
        // Each cell of the column must hold an item.
        for (int r = 0; r < t->rowCount(); ++r) out.push_back(t->item(r, col)->text().toStdString());
        return out;
    }
    // The names the gold sale page offers.
    std::vector<std::string> sale_products(const std::string& kind = "Product") {
        std::vector<std::string> out;
        CounterPage* p = window->counter_sale->page(kind, "Sale");
        // A missing sale page gives an empty list, the same result as a page that offers nothing.
        if (!p) return out;
        for (int i = 0; i < p->product_combo->count(); ++i)
            if (!p->product_combo->itemText(i).isEmpty()) out.push_back(p->product_combo->itemText(i).toStdString());
        return out;
    }
    // Boxes are gathered in the order they were shown since prompter.shown was last cleared; tests
    // that repeat an action clear it first.
    std::vector<varnek::test::FakePrompter::Shown> boxes_of(const std::string& kind) const {
        std::vector<varnek::test::FakePrompter::Shown> out;
        for (const auto& s : prompter.shown)
            if (s.kind == kind) out.push_back(s);
        return out;
    }
};

inline bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace varnek::ui::test

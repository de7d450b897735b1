/*
 * Drives the depots page and checks both what it displays and what the database then holds. A test
 * opens the window, adds depots and writes rows by SQL, then calls refresh() so that the selector
 * and the table learn of them, and only then choose(). contents() and total() read the screen,
 * while held(), live() and movement_lines() query the tables directly, so a test can tell a wrong
 * display from a wrong ledger.
 */
#pragma once
// The real window's depots page over a fresh profile: stock rows written
// directly, the selector chosen as a person would, and what the page and
// the ledger show afterwards.

#include <QLabel>
#include <map>

#include "core/text.h"
#include "definitions_fixture.h"
#include "modules/stock/barcode_history_manager.h"
#include "ui/stock/depots_screen.h"

namespace varnek::ui::test {

class DepotsTest : public DefinitionsTest {
protected:
    void TearDown() override {
        // Removes a trigger that a test may have created to make a write fail, so that it does not
        // outlive the test. IF EXISTS lets tests without one pass, and it runs before the base
        // class tears down.
        db().execute("DROP TRIGGER IF EXISTS refuse_piece");
        DefinitionsTest::TearDown();
    }
    StockPage& stock() { return *window->page_set.stock; }
    DepotsScreen& depots() { return *window->depots_screen; }
    // Differs from add_stock in taking a cost and a creation time. Rows share the same default
    // time, so a test about age or order has to pass its own.
    void row(const std::string& kind, const std::string& depot_id, const std::string& item, double qty, double cost,
             const std::string& barcode = "", const std::string& created = "2026-01-01 10:00:00") {
        db().execute(
            "INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, quantity_gr, "
            "purchase_price_base, unique_barcode, is_deleted, created_at) VALUES (%s, %s, %s, %s, %s, %s, %s, %s, %s, "
            "0, %s)",
            {new_id(), profile_id, depot_id, kind, item, qty, qty, cost, barcode, created});
    }
    void choose(const std::string& depot) {
        QComboBox* c = stock().depot_selector_combo;
        // findText gives -1 for a name not in the list, which clears the selection instead of
        // failing. A depot added since the last refresh may end up that way.
        c->setCurrentIndex(c->findText(QString::fromStdString(depot)));
    }
    void refresh() { window->run_step(Step::update_depot_displays); }
    std::vector<std::vector<std::string>> contents() {
        std::vector<std::vector<std::string>> out;
        QTableWidget* t = stock().depot_content_table;
        for (int r = 0; r < t->rowCount(); ++r) {
            std::vector<std::string> cells;
            // Reads the first five columns as shown; each of those cells must hold an item.
            for (int c = 0; c < 5; ++c) cells.push_back(t->item(r, c)->text().toStdString());
            out.push_back(cells);
        }
        return out;
    }
    // False both for a depot marked as deleted and for an id that does not exist.
    bool live(const std::string& depot_id) {
        return db().fetch_one("SELECT id FROM depots WHERE id = %s AND is_deleted = 0", {depot_id}).has_value();
    }
    std::string total() { return stock().depot_total_value_label->text().toStdString(); }
    std::vector<std::string> items(QComboBox* c) {
        std::vector<std::string> out;
        for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
        return out;
    }
    double held(const std::string& kind, const std::string& depot_id, const std::string& item) {
        // COALESCE turns the sum over no rows into 0, so an item the depot never held reads as 0.
        // A result of -1 means that the value was not a number.
        return db().fetch_one("SELECT COALESCE(SUM(quantity), 0) AS q FROM stock_items WHERE profile_id = %s AND "
                              "stock_type = %s AND depot_id = %s AND item_type_name = %s AND is_deleted = 0",
                              {profile_id, kind, depot_id, item})
            ->get("q")
            .to_number()
            .value_or(-1);
    }
    // Counts the movements of the whole profile, whatever the depot or kind, so compare the count
    // before and after an action.
    long long movement_lines() {
        return db().fetch_one("SELECT COUNT(*) AS n FROM stock_movements WHERE profile_id = %s", {profile_id})
            ->get("n")
            .as_int();
    }
    // Fills the transfer form as a person would.
    void transfer(int kind, const std::string& product, const std::string& qty, const std::string& dest) {
        // The kind is the position in the type combo and is set first, before the product. The
        // quantity is passed as text, so a test can try a decimal comma or input that is not a
        // number.
        stock().depot_trans_type_combo->setCurrentIndex(kind);
        stock().depot_trans_product_combo->setEditText(QString::fromStdString(product));
        stock().depot_trans_qty_entry->setText(QString::fromStdString(qty));
        stock().depot_trans_dest_combo->setCurrentText(QString::fromStdString(dest));
        // Runs the transfer at once, in place of a button press. The source is the depot chosen in
        // the selector, so call choose() before this helper.
        depots()._execute_general_depot_transfer();
    }
};

}  // namespace varnek::ui::test

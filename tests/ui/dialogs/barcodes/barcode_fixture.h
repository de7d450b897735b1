#pragma once
// The barcode dialogs over the profile database of the test support: the
// fake host as the main window (its real managers: gold stock and
// definitions, settings, barcode history), with depots, definitions,
// stock pieces and history entries written directly.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTableWidget>
#include <map>
#include <memory>
#include <string>

#include "core/db/records.h"
#include "core/db_mysql/random_id.h"
#include "support/fake_host.h"
#include "support/fake_prompter.h"
#include "support/profile_db.h"

namespace varnek::ui::barcodes::test {

class BarcodeDbTest : public varnek::test::ProfileDbTest {
protected:
    void SetUp() override {
        ProfileDbTest::SetUp();
        window = std::make_unique<varnek::test::FakeHost>(*data_);
    }
    void TearDown() override {
        window.reset();
        ProfileDbTest::TearDown();
    }

    varnek::test::ProfileManagers& m() { return window->managers; }

    void add_definition(const std::string& name, const std::string& karat) {
        m().products.add_item(
            db::records::ProductDefinition().make({{"product_name", Value(name)}, {"karat_purity", Value(karat)}}));
    }
    std::string add_depot(const std::string& name) {
        if (auto row = db().fetch_one(
                "SELECT id FROM depots WHERE profile_id = %s AND name = %s AND is_deleted = 0", {profile_, name}))
            return depot_ids[name] = row->get("id").to_text();
        const std::string id = db::new_uuid4();
        db().execute("INSERT INTO depots (id, profile_id, name) VALUES (%s, %s, %s)", {id, profile_, name});
        return depot_ids[name] = id;
    }
    // One gold stock row: a barcoded piece when `barcode` is given.
    void add_stock(const std::string& depot, const std::string& item, double quantity, const std::string& barcode,
                   double grams = 0, const std::string& created = "2026-01-01 10:00:00") {
        if (!depot_ids.count(depot)) add_depot(depot);
        db().execute(
            "INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, quantity_gr, "
            "purchase_price_base, unique_barcode, is_deleted, created_at) VALUES (%s, %s, %s, 'Product', %s, %s, %s, "
            "0, %s, 0, %s)",
            {db::new_uuid4(), profile_, depot_ids.at(depot), item, quantity, grams, barcode, created});
    }
    // A piece the barcode history knows (sold earlier).
    void add_history(const std::string& barcode) {
        db().execute("INSERT INTO barcode_history (id, profile_id, barcode, product_type, is_sold) "
                     "VALUES (%s, %s, %s, 'Bilezik', 1)",
                     {db::new_uuid4(), profile_, barcode});
    }
    void set_barcode_system(bool on) { m().settings.set_setting("use_barcode_system", Value(on)); }

    std::unique_ptr<varnek::test::FakeHost> window;
    std::map<std::string, std::string> depot_ids;
    varnek::test::FakePrompter prompter;
};

// The text of a table cell ("" without an item).
inline std::string cell(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text().toStdString() : std::string();
}

}  // namespace varnek::ui::barcodes::test

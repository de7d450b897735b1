/*
 * Gives the stock page tests a working set of screens over a fresh profile database, plus short
 * helpers to fill it and to read what is shown. A test inserts depots and stock rows, builds a
 * page for one kind, and then changes a filter or calls a reload. It reads the result back as
 * plain strings from the table or the recorded status messages. The host's depot scope is shared
 * state: changing it affects later reloads but does not refresh a page that is already built.
 */
#pragma once
// The stock screens over the fake host of one profile on the private test
// server: the real managers, the real stock category page, a scripted
// prompter, and a host whose user and depot scope a test chooses.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/records.h"
#include "core/db_mysql/random_id.h"
#include "modules/stock/row_values.h"
#include "support/fake_host.h"
#include "support/fake_prompter.h"
#include "support/profile_db.h"
#include "ui/stock/stock_screens.h"

namespace varnek::ui::test {

class StockHost : public varnek::test::FakeHost {
public:
    using FakeHost::FakeHost;
    // None: every live depot, as for an admin.
    std::optional<std::vector<std::string>> depots;
    // An unset optional and an empty list differ: unset asks the manager afresh on each call, so
    // depots added later are included, while an empty list grants none.
    std::vector<std::string> _get_accessible_depots() override {
        return depots ? *depots : managers.depots.get_depot_names();
    }
};

class StockScreensTest : public varnek::test::ProfileDbTest {
protected:
    // The order matters: the base class prepares the data that the host is built on, and the
    // screens are built on the host's screen.
    void SetUp() override {
        ProfileDbTest::SetUp();
        host = std::make_unique<StockHost>(*data_);
        screens = std::make_unique<StockScreens>(host->screen);
        screens->register_steps(host->page_set);
    }
    // The host goes first, so the screens object still exists while everything the host owns is
    // destroyed. The database fixture closes last because both were built over it.
    void TearDown() override {
        host.reset();
        screens.reset();
        ProfileDbTest::TearDown();
    }
    // The page of that kind, built and added to the stock category.
    StockStatusPage& build(const std::string& kind) {
        StockStatusPage* p = screens->create_stock_status_subtab(kind);
        host->page_set.stock->addTab(p, QString::fromStdString(kind));
        return *p;
    }
    // Replaces the whole user, not just the depots. To return to an admin, a test must set user_
    // again and reset depots.
    void as_staff(std::vector<std::string> depots) {
        host->user_ = Map{{"name", "Kasiyer"}, {"role", "employee"}, {"permissions", List{}}};
        host->depots = std::move(depots);
    }

    // --- data -------------------------------------------------------------------------
    std::string add_depot(const std::string& name) {
        const std::string id = db::new_uuid4();
        db().execute("INSERT INTO depots (id, profile_id, name) VALUES (%s, %s, %s)", {id, profile_, name});
        return id;
    }
    // Inserts directly, so no movement line or barcode history is written. Note that cost comes
    // before grams here, the reverse of the column order. All rows share one creation time unless
    // a test passes another, so tests that depend on order must set it.
    std::string add_row(const std::string& kind, const std::string& depot_id, const std::string& item, double qty,
                        double cost, double grams = 0, const std::string& barcode = "",
                        const std::string& created = "2026-01-01 10:00:00") {
        const std::string id = db::new_uuid4();
        db().execute(
            "INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, quantity_gr, "
            "purchase_price_base, unique_barcode, created_at) VALUES (%s, %s, %s, %s, %s, %s, %s, %s, %s, %s)",
            {id, profile_, depot_id, kind, item, qty, grams, cost, barcode, created});
        return id;
    }
    void add_definition(const std::string& kind, const std::string& name, double purchase = 0) {
        host->services().definition_manager_of(kind).add_item(db::records::ProductDefinition().make(
            {{"product_name", name}, {"default_purchase_price", purchase}, {"purchase_currency", "TRY"}}));
    }
    // The row must exist, since the result is dereferenced unchecked.
    Row stock_row(const std::string& id) {
        return *db().fetch_one("SELECT * FROM stock_items WHERE id = %s", {id});
    }
    // The query must take the profile id as its single parameter and name its result n.
    double count(const std::string& sql) {
        return stock::to_float(db().fetch_one(sql, {profile_})->get("n"));
    }

    // --- what is shown ------------------------------------------------------------------
    static std::vector<std::string> row_texts(QTableWidget* t, int r) {
        std::vector<std::string> out;
        for (int c = 0; c < t->columnCount(); ++c)
            out.push_back(t->item(r, c) ? t->item(r, c)->text().toStdString() : "<none>");
        return out;
    }
    static std::vector<std::string> headers(QTableWidget* t) {
        std::vector<std::string> out;
        for (int c = 0; c < t->columnCount(); ++c) out.push_back(t->horizontalHeaderItem(c)->text().toStdString());
        return out;
    }
    // Clears first, so exactly one full row ends up selected.
    static void select_row(QTableWidget* t, int r) {
        t->clearSelection();
        t->setRangeSelected(QTableWidgetSelectionRange(r, 0, r, t->columnCount() - 1), true);
    }
    std::string last_status() const { return host->statuses.empty() ? "" : host->statuses.back(); }

    varnek::test::FakePrompter prompter;
    std::unique_ptr<StockHost> host;
    std::unique_ptr<StockScreens> screens;
};

}  // namespace varnek::ui::test

/*
 * Drives the counter-sale pages without a person at the screen. A test opens the window, adds
 * definitions, depots and stock through the helpers, fills a page and calls the counter, then
 * reads the cart, the table row or the status bar. The dialogs for gold pieces and taxes are
 * replaced by functions that record each call and take their answer from a queue, so answers must
 * be queued before the action that needs them. Helpers that go through the window work only after
 * open().
 */
#pragma once
// The real main window over a fresh profile with its six counter-sale
// pages, rates preloaded and held fresh (no network), a scripted gold
// entry dialog and a scripted tax choice.

#include <QApplication>
#include <QComboBox>
#include <QStatusBar>
#include <chrono>

#include "core/db/records.h"
#include "core/json.h"
#include "modules/cash/currency_manager.h"
#include "modules/crm/person_manager.h"
#include "modules/stock/depot_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/tax/tax_managers.h"
#include "support/test_env.h"
#include "ui/dialogs/payment/neighbour_dialogs.h"
#include "ui/main_window/interface_builder.h"
#include "ui/main_window/main_window_fixture.h"
#include "ui/sales/counter_sale.h"
#include "ui/sales/sale_page.h"

namespace varnek::ui::test {

// These strings also form the cart keys, such as "Ziynet_Sale", and the lookup of pages, so their
// spelling has to match what the counter uses.
inline const char* const KINDS[] = {"Product", "Scrap", "Ziynet"};
inline const char* const DIRECTIONS[] = {"Sale", "Purchase"};

class CounterTest : public MainWindowTest {
protected:
    // The opener is set through a free function, outside the window, and its lambda captures this
    // fixture. It is removed before teardown so that no later call can reach a destroyed object.
    void TearDown() override {
        payment::set_gold_entry_opener(nullptr);
        MainWindowTest::TearDown();
    }

    // The window with every counter-sale page (built here when the
    // shopping category did not build it), USD at 32.5 and EUR at 35.
    VaridorAzazuZav& open(std::optional<Map> user = std::nullopt) {
        make_window(std::move(user));
        // Pages that already exist are kept, since a second tab for the same kind and direction
        // would leave two forms for one cart.
        for (const char* kind : KINDS)
            for (const char* dir : DIRECTIONS)
                if (!window->counter_sale->page(kind, dir))
                    window->page_set.sale->addTab(window->ui_builder->create_pos_style_tab(kind, dir),
                                                  QString("%1 %2").arg(kind, dir));
        // The pages the empty-list prompts open, when their screens have not
        // built them.
        const auto ensure_sub_page = [](QTabWidget* category, const char* object_name) {
            // The object name identifies a page, so one that is already there is not added twice.
            for (int i = 0; i < category->count(); ++i)
                if (category->widget(i)->objectName() == object_name) return;
            // addTab hands the new widget to the tab widget, which deletes it with the window.
            auto* sub = new QWidget();
            sub->setObjectName(object_name);
            category->addTab(sub, object_name);
        };
        for (const char* name : {"product_definitions_Product", "product_definitions_Scrap",
                                 "product_definitions_Ziynet", "depots_tab"})
            ensure_sub_page(window->page_set.stock, name);
        if (window->page_set.customer->count() == 0) ensure_sub_page(window->page_set.customer, "contacts");
        set_rates(Map{{"USD", Map{{"buy", 32.5}, {"sell", 32.5}}}, {"EUR", Map{{"buy", 35.0}, {"sell", 35.0}}}});
        // Stands in for the tax dialog. It records how many definitions were offered and which ids
        // were passed in before it answers, and an empty queue counts as a cancel.
        window->counter_sale->tax_choice_opener = [this](const std::vector<db::Record>& available,
                                                         const std::vector<std::string>& ids,
                                                         QWidget*) -> std::optional<List> {
            tax_dialog_calls.push_back({available.size(), ids});
            if (tax_answers.empty()) return std::nullopt;
            auto a = tax_answers.front();
            tax_answers.pop_front();
            return a;
        };
        return *window;
    }

    // Rates go through the manager's own cache file and loader, so they are parsed as stored rates
    // would be. The fetch time and the 24 hour duration are set after the load, which keeps them
    // from being overwritten by it. Tests call this again to change rates midway.
    void set_rates(const Map& rates) {
        cash::CurrencyManager& cm = *window->currency_manager_;
        cm.cache_file = varnek::test::make_temp_dir("rates") + "/rates_cache.json";
        varnek::test::write_file(cm.cache_file, json::dump(Value(rates)));
        cm._load_rates_from_disk();
        cm.last_fetch_time = DateTime::now();
        cm.cache_duration = std::chrono::hours(24);
    }

    CounterSale& counter() { return *window->counter_sale; }
    // Throws for an unknown page, so a misspelt kind fails the test with a message instead of
    // through a null pointer.
    CounterPage& page(const std::string& kind, const std::string& dir) {
        CounterPage* p = counter().page(kind, dir);
        if (!p) throw std::runtime_error("no page " + kind + " " + dir);
        return *p;
    }
    // Returns the window's own list. Lines pushed here count at once, but the table and total
    // change only after _update_cart_display or a refresh.
    List& cart(const std::string& kind, const std::string& dir) { return window->pos_carts[kind + "_" + dir]; }

    // --- data -------------------------------------------------------------------------
    stock::ProductDefinitionManager& definitions(const std::string& kind) {
        return window->services().definition_manager_of(kind);
    }
    // The id is found by looking the name up again after the add, so names should be unique within
    // a kind.
    std::string add_definition(const std::string& kind, const std::string& name, Map fields = {}) {
        fields.set("product_name", name);
        db::Record r = db::records::ProductDefinition().make(fields);
        definitions(kind).add_item(r);
        return definitions(kind).find_by_attribute("product_name", name)->text("id");
    }
    // Returns the id of the first depot with this name, or an empty string when none is found.
    std::string add_depot(const std::string& name) {
        window->depot_manager_->add_item(db::records::Depot().make({{"name", name}}));
        for (const db::Record& d : window->depot_manager_->get_all())
            if (d.text("name") == name) return d.text("id");
        return {};
    }
    // Writes the row directly in SQL. The item is the definition's name, not its id, and the one
    // quantity fills both quantity and quantity_gr.
    void add_stock(const std::string& kind, const std::string& depot_id, const std::string& item, double quantity) {
        db().execute(
            "INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, quantity_gr, "
            "purchase_price_base, is_deleted, created_at) VALUES (%s, %s, %s, %s, %s, %s, %s, 0, 0, "
            "'2026-01-01 10:00:00')",
            {new_id(), profile_id, depot_id, kind, item, quantity, quantity});
    }
    // Also before the window is open.
    void add_person(const std::string& name) {
        // Uses its own manager over the test data instead of the window's, so no window is needed
        // yet.
        crm::PersonManager(*data_).add_item(db::records::Person().make({{"full_name", name}}));
    }
    void add_tax(const std::string& name, double rate, const std::string& type, bool active = true) {
        window->tax_definition_manager->add_item(db::records::TaxDefinition().make(
            {{"name", name}, {"rate", rate}, {"type", type}, {"active", active}}));
    }

    // --- the form --------------------------------------------------------------------
    // Fills the form as a cashier would leave it before pressing add.
    void fill(CounterPage& p, const std::string& product, const std::string& depot, const std::string& qty,
              const std::string& price, const std::string& currency = "TRY") {
        // The depot list is emptied first, so an empty depot leaves nothing selected and a given
        // one becomes the current entry. The total price and the customer are not touched, and
        // tests set those themselves.
        p.pos_depot_combo->clear();
        if (!depot.empty()) p.pos_depot_combo->addItem(QString::fromStdString(depot));
        p.product_combo->setEditText(QString::fromStdString(product));
        p.quantity_entry->setText(QString::fromStdString(qty));
        p.price_entry->setText(QString::fromStdString(price));
        p.price_currency_combo->setCurrentText(QString::fromStdString(currency));
    }
    std::string status() { return window->statusBar()->currentMessage().toStdString(); }
    std::vector<std::string> row(CounterPage& p, int r) {
        std::vector<std::string> out;
        for (int c = 0; c < p.cart_table->columnCount(); ++c)
            out.push_back(p.cart_table->item(r, c) ? p.cart_table->item(r, c)->text().toStdString() : "<none>");
        return out;
    }

    // A scripted per-piece dialog: records each request and answers with
    // the pieces queued (cancelled when none is queued).
    void script_gold_dialog() {
        payment::set_gold_entry_opener([this](const payment::GoldEntryRequest& r) -> std::optional<List> {
            gold_requests.push_back(r);
            if (gold_answers.empty()) return std::nullopt;
            auto a = gold_answers.front();
            gold_answers.pop_front();
            return a;
        });
    }

    std::vector<payment::GoldEntryRequest> gold_requests;
    // A queued nullopt cancels one dialog explicitly, which is useful when a later call should
    // still get an answer.
    std::deque<std::optional<List>> gold_answers;
    // Each entry holds the number of definitions offered and the ids already chosen.
    std::vector<std::pair<std::size_t, std::vector<std::string>>> tax_dialog_calls;
    std::deque<std::optional<List>> tax_answers;
};

// Builds a gold dialog answer from barcode, weight and karat, one map per piece.
inline List pieces(std::initializer_list<std::tuple<const char*, double, const char*>> ps) {
    List out;
    for (const auto& [barcode, gram, karat] : ps)
        out.push_back(Map{{"barcode", barcode}, {"gram", gram}, {"karat", karat}});
    return out;
}

inline std::vector<std::string> items_of(const QComboBox* c) {
    std::vector<std::string> out;
    for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
    return out;
}

}  // namespace varnek::ui::test

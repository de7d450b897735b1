#pragma once
// A small main window for the customer controller: the contacts page,
// every person pick-list and a counter-sale page's person_combo under
// their attribute names, the real managers over the test server, a
// scripted prompter and item picker, and a record of refreshes and status
// messages. Its customer refresh runs the controller as the main window
// does.

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <deque>
#include <map>

#include "modules/cash/account_managers.h"
#include "modules/cash/currency_manager.h"
#include "modules/crm/crm_db_fixture.h"
#include "modules/stock/depot_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"
#include "support/fake_prompter.h"
#include "ui/crm/crm_context.h"
#include "ui/crm/crm_manager.h"

namespace varnek::crm::test {

class FixtureWindow : public ui::CrmAppContext {
public:
    FixtureWindow(db::DataManager& dm, PersonManager& persons, DebtManager& debts, CustomerHistoryManager& history)
        : dm_(dm),
          persons_(persons),
          debts_(debts),
          history_(history),
          cash_accounts_(dm),
          card_accounts_(dm),
          stock_(dm),
          products_(dm, stock::StockType::PRODUCT),
          depots_(dm) {
        user_ = Map{{"username", "admin"}, {"role", "admin"}};
        build_widgets();
    }

    // --- CrmAppContext ---
    db::DataManager& data_manager() override { return dm_; }
    cash::CurrencyManager& currency_manager() override { return currency_; }
    cash::CashAccountManager& cash_account_manager() override { return cash_accounts_; }
    cash::CardAccountManager& card_account_manager() override { return card_accounts_; }
    ui::TransactionManagers& cash_managers() override { return cash_managers_; }
    ui::TransactionManagers& card_managers() override { return card_managers_; }
    PersonManager& person_manager() override { return persons_; }
    DebtManager& debt_manager() override { return debts_; }
    CustomerHistoryManager& customer_history_manager() override { return history_; }
    stock::StockManager& stock_manager() override { return stock_; }
    stock::ProductDefinitionManager& product_manager() override { return products_; }
    stock::DepotManager& depot_manager() override { return depots_; }
    CRMManager* crm_manager() override { return crm_; }
    const config::SafeLangDict& lang() const override { return lang_; }
    const Map& current_user() const override { return user_; }
    std::string display_currency() const override { return "TRY"; }
    std::optional<int> current_page_index() const override { return page_; }
    const ui::StockWidgets* stock_widgets() const override { return &stock_widgets_; }
    QWidget* widget(const std::string& name) const override {
        auto it = widgets_.find(name);
        return it == widgets_.end() ? nullptr : it->second.data();
    }
    void set_widget(const std::string& name, QWidget* w) override { widgets_[name] = w; }
    QWidget* window() override { return &window_; }
    std::optional<Map> run_edit_transaction_dialog(const Map&) override { return std::nullopt; }
    void _show_status_message(const std::string& message, int = 3000) override { statuses.push_back(message); }
    std::optional<std::string> choose_item(const std::string& title, const std::string& label,
                                           const std::vector<std::string>& items) override {
        offered.push_back(items);
        pickers.push_back(title + " | " + label);
        if (choices.empty()) return std::nullopt;
        auto c = choices.front();
        choices.pop_front();
        return c;
    }
    void show_information(const std::string& title, const std::string& text) override {
        prompter.information(&window_, title, text);
    }

    // The customer refresh as the main window runs it.
    void refresh_current_account_table() override {
        calls.push_back("refresh_current_account_table");
        if (!crm_) return;
        crm_->update_person_list_display();
        crm_->update_person_comboboxes();
    }
    void refresh_cash_table() override { calls.push_back("refresh_cash_table"); }
    void refresh_dashboard_cards() override { calls.push_back("refresh_dashboard_cards"); }
    void refresh_account_balances() override { calls.push_back("refresh_account_balances"); }
    void reload_related_combos() override { calls.push_back("reload_related_combos"); }
    void update_all_displays(bool) override { calls.push_back("update_all_displays"); }

    // --- fixture helpers ---
    // Makes the controller and wires the contacts list as the builder does.
    void attach(CRMManager& crm) {
        crm_ = &crm;
        QObject::connect(table(), &QTableWidget::itemSelectionChanged, &window_, [&crm] {
            crm._person_selected();
            crm._update_person_button_states();
        });
        crm._update_person_button_states();
    }
    template <typename W>
    W* w(const std::string& name) {
        return qobject_cast<W*>(widget(name));
    }
    QComboBox* combo(const std::string& name) { return w<QComboBox>(name); }
    QLineEdit* line(const std::string& name) { return w<QLineEdit>(name); }
    QPlainTextEdit* text_edit(const std::string& name) { return w<QPlainTextEdit>(name); }
    QTableWidget* table() { return w<QTableWidget>("person_table"); }
    QComboBox* pos_combo() { return pos_combo_; }
    void fill_form(const std::string& name, const std::string& phone = "", const std::string& address = "",
                   const std::string& notes = "") {
        line("contact_full_name_entry")->setText(QString::fromStdString(name));
        line("contact_phone_entry")->setText(QString::fromStdString(phone));
        text_edit("contact_address_text_edit")->setPlainText(QString::fromStdString(address));
        text_edit("contact_notes_text_edit")->setPlainText(QString::fromStdString(notes));
    }
    // The texts of one table column, in row order.
    std::vector<std::string> column(int c) {
        std::vector<std::string> out;
        for (int r = 0; r < table()->rowCount(); ++r)
            out.push_back(table()->item(r, c) ? table()->item(r, c)->text().toStdString() : "<none>");
        return out;
    }
    // Selects the row of the person with that id.
    void select_person(const std::string& id) {
        for (int r = 0; r < table()->rowCount(); ++r)
            if (table()->item(r, 0)->data(Qt::UserRole).toString().toStdString() == id) {
                table()->selectRow(r);
                return;
            }
        ADD_FAILURE() << "no row for " << id;
    }
    static std::vector<std::string> items_of(QComboBox* c) {
        std::vector<std::string> out;
        for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
        return out;
    }

    varnek::test::FakePrompter prompter;
    config::SafeLangDict lang_;
    Map user_;
    std::optional<int> page_ = 4;
    std::vector<std::string> calls;
    std::vector<std::string> statuses;
    std::deque<std::optional<std::string>> choices;
    std::vector<std::vector<std::string>> offered;
    std::vector<std::string> pickers;

private:
    template <typename W, typename... A>
    W* add(const std::string& name, A&&... args) {
        auto* widget = new W(std::forward<A>(args)...);
        widget->setParent(&window_);
        widgets_[name] = widget;
        return widget;
    }
    void build_widgets() {
        add<QLineEdit>("contact_full_name_entry")->setMaxLength(150);
        add<QLineEdit>("contact_phone_entry")->setMaxLength(50);
        add<QPlainTextEdit>("contact_address_text_edit");
        add<QPlainTextEdit>("contact_notes_text_edit");
        add<QPushButton>("update_person_btn");
        add<QPushButton>("delete_person_btn");
        auto* t = add<QTableWidget>("person_table", 0, 3);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        add<QLineEdit>("contact_search_entry");
        add<QComboBox>("acc_search_combo")->setEditable(true);
        for (const char* name : {"repair_customer_combo", "report_customer_combo", "st_person_combo",
                                 "repair_filter_combo", "transfer_customer_select_combo"})
            add<QComboBox>(name);
        pos_combo_ = new QComboBox(&window_);
        // The same page's combo reached twice is refilled once.
        stock_widgets_["Product"]["sale"]["person_combo"] = pos_combo_;
        stock_widgets_["Product"]["purchase"]["person_combo"] = pos_combo_;
        stock_widgets_["Product"]["sale"]["amount_entry"] = new QLineEdit(&window_);
    }

    QWidget window_;
    db::DataManager& dm_;
    PersonManager& persons_;
    DebtManager& debts_;
    CustomerHistoryManager& history_;
    cash::CashAccountManager cash_accounts_;
    cash::CardAccountManager card_accounts_;
    cash::CurrencyManager currency_;
    stock::StockManager stock_;
    stock::ProductDefinitionManager products_;
    stock::DepotManager depots_;
    ui::TransactionManagers cash_managers_, card_managers_;
    std::map<std::string, QPointer<QWidget>> widgets_;
    ui::StockWidgets stock_widgets_;
    QComboBox* pos_combo_ = nullptr;
    CRMManager* crm_ = nullptr;
};

// A profile with its managers, the fixture window and the controller.
class CrmScreenTest : public CrmDbTest {
protected:
    void SetUp() override {
        CrmDbTest::SetUp();
        app = std::make_unique<FixtureWindow>(*data_, *persons_, *debts_, *history_);
        crm = std::make_unique<CRMManager>(*app);
        app->attach(*crm);
    }
    void TearDown() override {
        crm.reset();
        app.reset();
        CrmDbTest::TearDown();
    }
    std::vector<varnek::test::FakePrompter::Shown>& shown() { return app->prompter.shown; }
    // Makes every write of one kind to a table fail until the guard ends.
    struct FailingWrites {
        std::string trigger;
        FailingWrites(const std::string& table, const std::string& event, const std::string& condition = "TRUE")
            : trigger("fail_" + table + "_" + event) {
            db().execute("CREATE TRIGGER " + trigger + " BEFORE " + event + " ON " + table + " FOR EACH ROW IF " +
                         condition + " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'write refused'; END IF");
        }
        ~FailingWrites() { db().execute("DROP TRIGGER IF EXISTS " + trigger); }
    };

    std::unique_ptr<FixtureWindow> app;
    std::unique_ptr<CRMManager> crm;
};

}  // namespace varnek::crm::test

#pragma once
// The customer account page as the window builds it, over the fake host
// and the real managers of a test profile: the real controller for the
// statement and its export, recording fakes for the postings and the edit
// and reversal of a line, which come with the posting window.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <memory>

#include "core/config/app_config.h"
#include "core/json.h"
#include "modules/crm/crm_db_fixture.h"
#include "support/fake_host.h"
#include "support/fake_prompter.h"
#include "ui/crm/accounts_tab.h"
#include "ui/crm/crm_manager.h"
#include "ui/shortcuts/shortcut_manager.h"

namespace varnek::crm::test {

using varnek::test::FakeHost;

class StatementScreenTest : public CrmDbTest {
protected:
    void SetUp() override {
        CrmDbTest::SetUp();
        app = std::make_unique<FakeHost>(*data_);
        app->page_index = 4;
        app->shortcuts = &shortcuts;
        crm = std::make_unique<CRMManager>(app->screen);
        app->attach(*crm);
    }
    void TearDown() override {
        delete page;
        crm.reset();
        app.reset();
        CrmDbTest::TearDown();
    }
    // Builds the page; the postings and the line actions record their name.
    void build_page() {
        ui::AccountsTabActions actions = ui::accounts_tab_actions(*crm);
        const auto record = [this](const char* name) { return [this, name] { actions_run.push_back(name); }; };
        actions.cash = record("cash");
        actions.product = record("product");
        actions.ziynet = record("ziynet");
        actions.scrap = record("scrap");
        actions.exchange = record("exchange");
        actions.virman = record("virman");
        actions.edit_line = record("edit");
        actions.delete_line = record("delete");
        page = ui::create_accounts_tab(*app, app->managers.settings, actions);
        page->setParent(app.get());
    }
    // A line written directly, in the order given (created_at apart by
    // seconds), with a JSON or plain description.
    std::string add_line(const std::string& person, const std::string& event_date, const std::string& event_type,
                         const std::string& description, const Value& currency, double debt, double credit,
                         double amount = 0) {
        const std::string id = new_id();
        ++line_count_;
        db().execute(
            "INSERT INTO customer_history_events (id, profile_id, person_full_name, event_date, event_type, "
            "description, debt_original, credit_original, currency, transaction_amount, created_at) "
            "VALUES (%s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s)",
            {id, profile_, person, event_date, event_type, description, debt, credit, currency, amount,
             "2026-01-01 00:00:" + std::string(line_count_ < 10 ? "0" : "") + std::to_string(line_count_)});
        return id;
    }
    void choose(const std::string& name) {
        QComboBox* combo = app->combo("acc_search_combo");
        combo->setCurrentIndex(combo->findText(QString::fromStdString(name)));
    }
    QTableWidget* table() { return app->table("excel_table"); }
    std::string label(const char* name) { return app->w<QLabel>(name)->text().toStdString(); }
    std::vector<std::string> column(int c) {
        std::vector<std::string> out;
        for (int r = 0; r < table()->rowCount(); ++r) {
            if (QWidget* w = table()->cellWidget(r, c)) {
                out.push_back("[" + qobject_cast<QPushButton*>(w)->text().toStdString() + "]");
                continue;
            }
            out.push_back(table()->item(r, c) ? table()->item(r, c)->text().toStdString() : "<none>");
        }
        return out;
    }
    QPushButton* button(const char* name) { return app->w<QPushButton>(name); }

    varnek::test::FakePrompter prompter;
    ui::ShortcutManager shortcuts{config::logger()};
    std::unique_ptr<FakeHost> app;
    std::unique_ptr<CRMManager> crm;
    QWidget* page = nullptr;
    std::vector<std::string> actions_run;

private:
    int line_count_ = 0;
};

}  // namespace varnek::crm::test

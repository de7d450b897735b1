/*
 * Gives the history tests a controller on a fake host, and helpers that write lines straight into
 * the database and read the view back through its widgets by name. SetUp creates the host and the
 * controller but no view, so a test must call build_view before using the widgets. Lines added
 * with add_line appear only after a refresh, which choose, a date change or the filter button sets
 * off. The host, controller, view and prompter are shared by the helpers and live for one test.
 */
#pragma once
// The older history view of a person's account over the fake host: its
// test widget registered in the pages, the real controller and managers
// of a test profile and a scripted prompter.

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <memory>

#include "modules/crm/crm_db_fixture.h"
#include "support/fake_host.h"
#include "support/fake_prompter.h"
#include "ui/crm/account_history_view.h"
#include "ui/crm/crm_manager.h"

namespace varnek::crm::test {

using varnek::test::FakeHost;

class HistoryViewTest : public CrmDbTest {
protected:
    void SetUp() override {
        CrmDbTest::SetUp();
        app = std::make_unique<FakeHost>(*data_);
        crm = std::make_unique<CRMManager>(app->screen);
        app->attach(*crm);
    }
    // Goes against the order of creation: the view and the controller were built on the host, so
    // both go before it, and the database goes last. Deleting a null view does nothing, which
    // covers tests that never build one.
    void TearDown() override {
        delete view;
        crm.reset();
        app.reset();
        CrmDbTest::TearDown();
    }
    // Builds the view with a window from `start` to `end` and wires it.
    void build_view(const QDate& start = QDate(2026, 3, 1), const QDate& end = QDate(2026, 3, 31)) {
        view = new ui::AccountHistoryView(*app, app.get());
        // The dates are set before the handlers are connected, so setting up the window does not
        // itself refresh the view.
        dates("acc_tab_start_date")->setDate(start);
        dates("acc_tab_end_date")->setDate(end);
        crm->_connect_accounts_tab_actions();
    }
    // A line written directly, created `seq` seconds into the day.
    std::string add_line(const std::string& person, const Value& event_date, const std::string& description,
                         const Value& currency, double debt, double credit, double amount = 0,
                         const Value& related = Value(), const std::string& event_type = "Satış") {
        const std::string id = new_id();
        // The counter gives each line a later created_at than the one before, which settles the
        // order of lines with the same event date. The seventh line gets 00:00:07. The number goes
        // into the seconds, so a test can add at most 59 lines.
        ++seq_;
        db().execute(
            "INSERT INTO customer_history_events (id, profile_id, person_full_name, event_date, event_type, "
            "description, debt_original, credit_original, currency, transaction_amount, related_id, created_at) "
            "VALUES (%s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s)",
            {id, profile_, person, event_date, event_type, description, debt, credit, currency, amount, related,
             "2026-01-01 00:00:" + std::string(seq_ < 10 ? "0" : "") + std::to_string(seq_)});
        return id;
    }
    // Adds the name to the list when it is absent, so lines of someone who is not a stored person
    // can be shown too. The refresh hangs on the change of index: choosing the name that is
    // already current sends no signal.
    void choose(const std::string& name) {
        QComboBox* c = combo();
        if (c->findText(QString::fromStdString(name)) < 0) c->addItem(QString::fromStdString(name));
        c->setCurrentIndex(c->findText(QString::fromStdString(name)));
    }
    QComboBox* combo() { return app->combo("acc_tab_person_combo"); }
    QDateEdit* dates(const char* name) { return app->w<QDateEdit>(name); }
    QTableWidget* table() { return app->table("acc_tab_history_table"); }
    QPushButton* button(const char* name) { return app->w<QPushButton>(name); }
    std::string label(const char* name) { return app->w<QLabel>(name)->text().toStdString(); }
    std::vector<std::string> column(int c) {
        std::vector<std::string> out;
        for (int r = 0; r < table()->rowCount(); ++r)
            out.push_back(table()->item(r, c) ? table()->item(r, c)->text().toStdString() : "<none>");
        return out;
    }
    // The record id sits in the user role of the first column. Tests compare and select rows by
    // it, because row numbers move with each refresh.
    std::vector<std::string> ids() {
        std::vector<std::string> out;
        for (int r = 0; r < table()->rowCount(); ++r)
            out.push_back(table()->item(r, 0)->data(Qt::UserRole).toString().toStdString());
        return out;
    }
    void select_line(const std::string& id) {
        const auto all = ids();
        for (std::size_t r = 0; r < all.size(); ++r)
            if (all[r] == id) {
                table()->selectRow(static_cast<int>(r));
                return;
            }
        // Reports a failure but does not stop the test, so the steps after it run with the earlier
        // selection.
        ADD_FAILURE() << "no row for " << id;
    }
    std::vector<varnek::test::FakePrompter::Shown>& shown() { return prompter.shown; }

    varnek::test::FakePrompter prompter;
    std::unique_ptr<FakeHost> app;
    std::unique_ptr<CRMManager> crm;
    // Owned by the fixture and deleted in TearDown. A test that builds the view itself must store
    // it here as well.
    ui::AccountHistoryView* view = nullptr;

private:
    int seq_ = 0;
};

}  // namespace varnek::crm::test

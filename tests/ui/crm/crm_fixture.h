#pragma once
// The customer controller over the fake host: the contacts page, every
// person pick-list and a counter-sale page's person_combo built into the
// pages under their attribute names, the real managers over the test
// server and a scripted prompter. The host's customer refresh runs the
// controller as the main window does.

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <memory>

#include "modules/crm/crm_db_fixture.h"
#include "support/fake_host.h"
#include "support/fake_prompter.h"
#include "ui/crm/crm_manager.h"

namespace varnek::crm::test {

using varnek::test::FakeHost;

// The customer screens' widgets, as those screens build them.
inline void build_crm_widgets(FakeHost& host) {
    host.add<QLineEdit>("contact_full_name_entry")->setMaxLength(150);
    host.add<QLineEdit>("contact_phone_entry")->setMaxLength(50);
    host.add<QPlainTextEdit>("contact_address_text_edit");
    host.add<QPlainTextEdit>("contact_notes_text_edit");
    host.add<QPushButton>("update_person_btn");
    host.add<QPushButton>("delete_person_btn");
    auto* t = host.add<QTableWidget>("person_table", 0, 3);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    host.add<QLineEdit>("contact_search_entry");
    host.add<QComboBox>("acc_search_combo")->setEditable(true);
    for (const char* name : {"repair_customer_combo", "report_customer_combo", "st_person_combo",
                             "repair_filter_combo", "transfer_customer_select_combo"})
        host.add<QComboBox>(name);
    auto* pos_combo = new QComboBox(&host);
    // The same page's combo reached twice is refilled once.
    auto& pos = host.page_set.sale->stock_widgets;
    pos["Product"]["sale"]["person_combo"] = pos_combo;
    pos["Product"]["purchase"]["person_combo"] = pos_combo;
    pos["Product"]["sale"]["amount_entry"] = new QLineEdit(&host);
    host.page_index = 4;
}

// Makes the host serve the controller and wires the contacts list as the
// builder does.
inline void attach(FakeHost& host, CRMManager& crm) {
    host.attach(crm);
    QObject::connect(host.table("person_table"), &QTableWidget::itemSelectionChanged, &host, [&crm] {
        crm._person_selected();
        crm._update_person_button_states();
    });
    crm._update_person_button_states();
}

// Selects the row of the person with that id.
inline void select_person(FakeHost& host, const std::string& id) {
    QTableWidget* table = host.table("person_table");
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0)->data(Qt::UserRole).toString().toStdString() == id) {
            table->selectRow(r);
            return;
        }
    ADD_FAILURE() << "no row for " << id;
}

inline std::vector<std::string> items_of(QComboBox* c) {
    std::vector<std::string> out;
    for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
    return out;
}

// A profile with its managers, the fake host and the controller.
class CrmScreenTest : public CrmDbTest {
protected:
    void SetUp() override {
        CrmDbTest::SetUp();
        app = std::make_unique<FakeHost>(*data_);
        build_crm_widgets(*app);
        crm = std::make_unique<CRMManager>(app->screen);
        attach(*app, *crm);
    }
    void TearDown() override {
        crm.reset();
        app.reset();
        CrmDbTest::TearDown();
    }
    std::vector<varnek::test::FakePrompter::Shown>& shown() { return prompter.shown; }

    QTableWidget* person_table() { return app->table("person_table"); }
    QPlainTextEdit* text_edit(const std::string& name) { return app->w<QPlainTextEdit>(name); }
    QComboBox* pos_combo() {
        return qobject_cast<QComboBox*>(app->page_set.sale->stock_widgets["Product"]["sale"]["person_combo"].data());
    }
    void select_person(const std::string& id) { crm::test::select_person(*app, id); }
    void fill_form(const std::string& name, const std::string& phone = "", const std::string& address = "",
                   const std::string& notes = "") {
        app->line("contact_full_name_entry")->setText(QString::fromStdString(name));
        app->line("contact_phone_entry")->setText(QString::fromStdString(phone));
        text_edit("contact_address_text_edit")->setPlainText(QString::fromStdString(address));
        text_edit("contact_notes_text_edit")->setPlainText(QString::fromStdString(notes));
    }
    // The texts of one column of the contacts list, in row order.
    std::vector<std::string> column(int c) {
        std::vector<std::string> out;
        QTableWidget* table = person_table();
        for (int r = 0; r < table->rowCount(); ++r)
            out.push_back(table->item(r, c) ? table->item(r, c)->text().toStdString() : "<none>");
        return out;
    }

    varnek::test::FakePrompter prompter;
    std::unique_ptr<FakeHost> app;
    std::unique_ptr<CRMManager> crm;
};

}  // namespace varnek::crm::test

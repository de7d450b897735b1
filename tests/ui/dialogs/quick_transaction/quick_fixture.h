#pragma once
// The quick transaction window over the fake host and the real managers of
// a test profile: two gold products (one inactive beside them), a Ziynet
// kind, a scrap kind, cash and card accounts, two depots and three
// persons, and a scripted prompter that answers the gold prompts.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <memory>
#include <string>
#include <vector>

#include "core/db/records.h"
#include "support/fake_host.h"
#include "support/fake_prompter.h"
#include "support/profile_db.h"
#include "ui/dialogs/payment/neighbour_dialogs.h"
#include "ui/dialogs/quick_transaction/quick_transaction_dialog.h"

namespace varnek::ui::quick::test {

// The fake host with the depots the signed-in user may use.
class QuickHost : public varnek::test::FakeHost {
public:
    using FakeHost::FakeHost;
    std::vector<std::string> _get_accessible_depots() override { return depots; }
    std::vector<std::string> depots{"Merkez", "Vitrin"};
};

class QuickWindowTest : public varnek::test::ProfileDbTest {
protected:
    void SetUp() override {
        ProfileDbTest::SetUp();
        host = std::make_unique<QuickHost>(*data_);
        auto& m = host->managers;
        add_definition(m.products, "Bilezik 22", true);
        add_definition(m.products, "Künye 14", true);
        add_definition(m.products, "Eski Kolye", false);
        add_definition(m.ziynet_definitions, "Çeyrek", true);
        add_definition(m.scrap_definitions, "Hurda 22", true);
        cash_id = add_account("Ana Kasa", "cash");
        card_id = add_account("Ziraat POS", "card");
        for (const char* name : {"Ayşe Kaya", "Mehmet Demir", "Zeynep Ak"}) add_person(name);
    }
    void TearDown() override {
        payment::set_gold_entry_opener(nullptr);
        host.reset();
        ProfileDbTest::TearDown();
    }
    void add_definition(stock::ProductDefinitionManager& manager, const std::string& name, bool active) {
        manager.add_item(db::records::ProductDefinition().make(
            {{"product_name", name}, {"karat_purity", "22"}, {"is_active", active}}));
    }
    std::string add_account(const std::string& name, const std::string& kind) {
        const std::string id = varnek::test::new_id();
        db().execute("INSERT INTO financial_accounts (id, profile_id, name, type) VALUES (%s, %s, %s, %s)",
                     {id, profile_, name, kind});
        host->managers.add_ledger(kind, id);
        return id;
    }
    void add_person(const std::string& name) {
        db().execute(
            "INSERT INTO persons (id, profile_id, full_name, phone_number, address, notes, is_deleted) "
            "VALUES (%s, %s, %s, '', '', '', 0)",
            {varnek::test::new_id(), profile_, name});
    }
    // A window over the host in `mode` for Ayşe Kaya.
    std::unique_ptr<ExcelStyleTransactionDialog> window(const std::string& mode, QuickServices services = {}) {
        return std::make_unique<ExcelStyleTransactionDialog>(mode, "Ayşe Kaya", QuickManagers::of(host->screen.services),
                                                             host->lang_, host.get(), std::move(services));
    }
    // Answers the next gram and karat prompts.
    void answer_gold(const std::string& gram, const std::string& karat) {
        prompter.inputs.push_back(gram);
        prompter.inputs.push_back(karat);
    }
    std::vector<std::string> items_of(const QComboBox* combo) const {
        std::vector<std::string> out;
        for (int i = 0; i < combo->count(); ++i) out.push_back(combo->itemText(i).toStdString());
        return out;
    }
    std::vector<std::string> shown_texts(const std::string& kind) const {
        std::vector<std::string> out;
        for (const auto& s : prompter.shown)
            if (s.kind == kind) out.push_back(s.title + ": " + s.text);
        return out;
    }
    // A consideration row filled as a person would: amount, then type.
    void fill_row(ExcelStyleTransactionDialog& w, int row, const std::string& amount, const std::string& type) {
        qobject_cast<QLineEdit*>(w.exchange_table->cellWidget(row, 0))->setText(QString::fromStdString(amount));
        qobject_cast<QComboBox*>(w.exchange_table->cellWidget(row, 1))->setCurrentText(QString::fromStdString(type));
    }

    varnek::test::FakePrompter prompter;
    std::unique_ptr<QuickHost> host;
    std::string cash_id, card_id;
};

}  // namespace varnek::ui::quick::test

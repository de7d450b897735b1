// The account page's quick actions end to end with the real posting
// window: a key of the page opens the chooser, the window opened in the
// chosen mode is filled as a cashier would, and what it posts is in the
// database and on the statement.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "statement_fixture.h"
#include "ui/crm/posting_choosers.h"
#include "ui/dialogs/quick_transaction/quick_transaction_dialog.h"

namespace varnek::crm::test {
namespace {

using ui::quick::ExcelStyleTransactionDialog;

// Runs the quick actions against the real posting window by scripting the dialogs in advance.
// Handlers are pushed to prompter.dialogs in the order in which the dialogs will open, then a key
// or a controller call starts the action, and the test reads back the database and the table. The
// controller reaches the window through crm->posting_window, which the setup points at
// run_quick_transaction. `opened` collects the window titles, which show the mode and person that
// arrived there.
class QuickWindowEndToEnd : public StatementScreenTest {
protected:
    void SetUp() override {
        StatementScreenTest::SetUp();
        insert_person("Ayşe Kaya");
        insert_person("Mehmet Demir");
        cash_id = new_id();
        // The account row and the host's ledger entry share one id, so both name the same account.
        db().execute("INSERT INTO financial_accounts (id, profile_id, name, type) VALUES (%s, %s, 'Ana Kasa', 'cash')",
                     {cash_id, profile_});
        app->managers.add_ledger("cash", cash_id);
        // build_page() would replace the postings with recorders that only note a name. Building
        // the page here keeps the controller's own actions, and it comes after the persons are
        // inserted so that choose() can find them.
        page = ui::create_accounts_tab(*app, app->managers.settings, ui::accounts_tab_actions(*crm));
        // The lambda reads app when a window opens, so app has to live as long as crm can post.
        // TearDown resets crm first.
        crm->posting_window = [this](const std::string& mode, const std::string& person) {
            return ui::quick::run_quick_transaction(mode, person, ui::quick::QuickManagers::of(app->screen.services),
                                                    app->lang_, app.get(), {});
        };
    }
    // The cast to a reference throws if some other dialog opens at this point, so a wrong dialog
    // order cannot pass unnoticed.
    void choose_in_chooser(const std::string& value) {
        prompter.dialogs.push_back([value](QDialog& d) {
            auto& chooser = dynamic_cast<PostingChooser&>(d);
            chooser._select(value);
            return chooser.result();
        });
    }
    // The next posting window: `fill` types into it, then its save button.
    void fill_window(std::function<void(ExcelStyleTransactionDialog&)> fill) {
        // `fill` is captured by value because the handler runs long after fill_window has
        // returned.
        prompter.dialogs.push_back([this, fill](QDialog& d) {
            auto& w = dynamic_cast<ExcelStyleTransactionDialog&>(d);
            opened.push_back(w.windowTitle().toStdString());
            fill(w);
            // The window's own result is returned instead of a fixed Accepted, so a save that the
            // window refuses is not reported as a success.
            w.btn_save->click();
            return w.result();
        });
    }
    std::string cash_id;
    std::vector<std::string> opened;
};

TEST_F(QuickWindowEndToEnd, TheCashKeyOpensTheChooserAndTheWindowPostsItsEntry) {
    QWidget holder;
    auto* layout = new QVBoxLayout(&holder);
    page->setParent(&holder);
    layout->addWidget(page);
    holder.show();
    holder.activateWindow();
    // Key shortcuts are matched only in the active window, so the test cannot go on before the
    // holder is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&holder));
    choose("Ayşe Kaya");

    choose_in_chooser("cash_in");
    fill_window([](ExcelStyleTransactionDialog& w) {
        w.desc_edit->setText("Peşinat");
        w.amount_edit->setText("750,50");
    });
    table()->setFocus();
    QApplication::processEvents();
    QTest::keySequence(table(), QKeySequence("Ctrl+Shift+N"));

    EXPECT_EQ(opened, std::vector<std::string>{"Ayşe Kaya - NAKİT GİRİŞİ (TAHSİLAT)"});
    EXPECT_EQ(app->statuses.back(), "İşlem başarıyla kaydedildi.");
    const auto money = db().fetch_all(
        "SELECT transaction_type, amount, currency FROM financial_transactions WHERE profile_id = %s",
        {profile_});
    ASSERT_EQ(money.size(), 1u);
    EXPECT_EQ(money[0].get("transaction_type").to_text(), "Income");
    // The comma in "750,50" is read as the decimal mark. A missing or non-numeric amount becomes 0
    // and fails the comparison.
    EXPECT_DOUBLE_EQ(money[0].get("amount").to_number().value_or(0), 750.5);
    const auto lines = db().fetch_all(
        "SELECT description, credit_original FROM customer_history_events WHERE profile_id = %s AND "
        "person_full_name = %s",
        {profile_, "Ayşe Kaya"});
    // One save writes two records: the cash movement above and this line in the person's history.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].get("description").to_text(), "Peşinat");
    // No choose() follows the save, so the new row shows that posting refreshes the statement by
    // itself.
    EXPECT_EQ(column(0), std::vector<std::string>{"NAKİT GİRİŞ (TAHSİLAT)"});
    // The holder deletes its children when it leaves scope, and TearDown deletes page too, so page
    // must move to another parent first.
    page->setParent(app.get());
}

TEST_F(QuickWindowEndToEnd, ATransferFromTheWindowReachesBothPersonsWithoutCash) {
    choose("Ayşe Kaya");
    // A new QCheckBox starts unchecked, while the page's own switch starts checked.
    app->add<QCheckBox>("affect_cash_checkbox");
    choose_in_chooser("VirmanPayable");
    fill_window([](ExcelStyleTransactionDialog& w) {
        w.target_person_combo->setCurrentText("Mehmet Demir");
        w.amount_edit->setText("300");
        w.source_asset_combo->setCurrentText("TRY");
    });
    crm->_excel_action_virman();
    EXPECT_EQ(opened, std::vector<std::string>{"Ayşe Kaya - VİRMAN - BORÇ (Borcumu Aktar)"});
    const auto lines =
        db().fetch_all("SELECT person_full_name FROM customer_history_events WHERE profile_id = %s ORDER BY "
                       "person_full_name",
                       {profile_});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].get("person_full_name").to_text(), "Ayşe Kaya");
    EXPECT_EQ(lines[1].get("person_full_name").to_text(), "Mehmet Demir");
    EXPECT_TRUE(db().fetch_all("SELECT id FROM financial_transactions WHERE profile_id = %s", {profile_}).empty());
    // The transfer wrote two history lines, but the statement lists only those of the chosen
    // person.
    EXPECT_EQ(table()->rowCount(), 1);

    // A cancelled window posts nothing.
    choose_in_chooser("cash_out");
    crm->_open_cash_transactions_dialog();
    EXPECT_EQ(table()->rowCount(), 1);
}

TEST_F(QuickWindowEndToEnd, FixedModeOpenersOpenTheirWindowWithoutAChooser) {
    choose("Ayşe Kaya");
    const std::vector<std::function<void()>> openers = {
        [&] { crm->_excel_action_cash_in(); },      [&] { crm->_excel_action_cash_out(); },
        [&] { crm->_excel_action_cash_paid_in(); }, [&] { crm->_excel_action_cash_paid_out(); },
        [&] { crm->_excel_action_prod_in(); },      [&] { crm->_excel_action_prod_out(); }};
    for (const auto& open : openers) {
        // Each opener finds one queued handler. A chooser opening in front of the window would use
        // it up and put its own title in `opened`.
        prompter.dialogs.push_back([this](QDialog& d) {
            opened.push_back(d.windowTitle().toStdString());
            return int(QDialog::Rejected);
        });
        open();
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"Ayşe Kaya - NAKİT GİRİŞİ (TAHSİLAT)", "Ayşe Kaya - NAKİT ÇIKIŞI (ÖDEME)",
                                                "Ayşe Kaya - BEDELLİ NAKİT GİRİŞİ", "Ayşe Kaya - BEDELLİ NAKİT ÇIKIŞI",
                                                "Ayşe Kaya - ALTIN GİRİŞİ (ALACAK)", "Ayşe Kaya - ALTIN ÇIKIŞI (BORÇ)"}));
    EXPECT_EQ(table()->rowCount(), 0);
}

}  // namespace
}  // namespace varnek::crm::test

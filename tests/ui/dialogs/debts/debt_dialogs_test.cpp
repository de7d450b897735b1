// The add and edit debt dialogs driven offscreen: their modes, labels and
// states, the maps they return, and the entries they refuse.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/db/records.h"
#include "support/fake_prompter.h"
#include "ui/dialogs/debts/add_debt_dialog.h"
#include "ui/dialogs/debts/edit_debt_dialog.h"

namespace varnek::ui {
namespace {

// Builds each dialog from small literal records with a null parent, sets its public widgets
// directly and checks the map that get_data() returns, both its values and its key order. Labels
// and messages are compared as bare keys such as invalid_amount, because the dialogs get a
// default-constructed SafeLangDict. Both fixtures hold a FakePrompter whose shown list records the
// warnings, so loops over cases clear it before each dialog. The add tests mostly go through the
// OK button first, while the edit tests call get_data() directly, which there raises the warning
// itself.
std::string in_days(int days) { return QDate::currentDate().addDays(days).toString("dd.MM.yyyy").toStdString(); }

db::Record account(const std::string& id, const std::string& name) {
    return db::records::CashAccount().make({{"id", id}, {"name", name}});
}

// Keeps the map's iteration order, so comparing the result with a literal list checks the order
// and also that no extra key slipped in.
std::vector<std::string> keys(const Map& m) {
    std::vector<std::string> out;
    for (const auto& [k, v] : m) out.push_back(k);
    return out;
}

// The prompter is a member, so it exists before a test body opens a dialog and outlives the
// dialogs, which are locals of that body.
class AddDebtDialogTest : public ::testing::Test {
protected:
    // With the defaults the account list has the cash account k1 at index 0 and the card account
    // p1 at index 1; tests that select or read index 1 rely on this.
    std::unique_ptr<AddDebtDialog> open(const std::string& type = "Receivable",
                                        std::vector<db::Record> cash = {account("k1", "Ana Kasa")},
                                        std::vector<db::Record> card = {account("p1", "Ziraat POS")},
                                        std::vector<std::string> depots = {"Merkez", "Vitrin"},
                                        std::vector<std::string> products = {"Bilezik", "Çeyrek"}) {
        // The constructor takes products and depots before the accounts, the reverse of the order
        // in open().
        return std::make_unique<AddDebtDialog>(type, "Ayşe Kaya", config::SafeLangDict(), products, depots, cash,
                                               card, nullptr);
    }
    // OK pressed: whether the dialog closed accepted.
    static bool press_ok(AddDebtDialog& d) {
        // Clears the result of an earlier accept, so a refused click can't read as accepted.
        // click() runs its slots before it returns, so the result can be read straight away
        // without exec().
        d.setResult(QDialog::Rejected);
        d.buttons->button(QDialogButtonBox::Ok)->click();
        return d.result() == QDialog::Accepted;
    }
    varnek::test::FakePrompter prompter;
};

TEST_F(AddDebtDialogTest, TitleAndLabelsFollowTheRecordType) {
    // The record type picks the title key and also the side of both labels: source for a
    // receivable, destination for a payable.
    const struct {
        std::string type, title, account, depot;
    } cases[] = {{"Receivable", "add_receivable - Ayşe Kaya", "source_account:", "source_depot:"},
                 {"Payable", "add_payable - Ayşe Kaya", "destination_account:", "destination_depot:"}};
    for (const auto& c : cases) {
        auto d = open(c.type);
        EXPECT_EQ(d->windowTitle().toStdString(), c.title);
        EXPECT_EQ(d->source_label->text().toStdString(), c.account);
        EXPECT_EQ(d->product_depot_label->text().toStdString(), c.depot);
        EXPECT_GE(d->minimumWidth(), 500);
    }
}

TEST_F(AddDebtDialogTest, OpensInCashModeAndKeepsWhatWasTypedAcrossModes) {
    auto d = open();
    // The dialog is never shown here, so isVisible() would be false for every widget; isHidden()
    // still tells which ones the mode has hidden.
    EXPECT_FALSE(d->cash_widgets->isHidden());
    EXPECT_TRUE(d->product_widgets->isHidden());
    EXPECT_TRUE(d->affect_stock_checkbox->isHidden());
    EXPECT_EQ(d->cash_currency_combo->currentText(), "TRY");
    EXPECT_EQ(d->source_combo->currentText(), "cash - Ana Kasa");
    // Each account item carries its kind and id as a string pair, the same two values that
    // get_data() returns as source_type and source_id.
    EXPECT_EQ(d->source_combo->itemData(1).toStringList(), (QStringList{"card", "p1"}));
    EXPECT_FALSE(d->due_date_entry->isEnabled());
    EXPECT_EQ(d->date_entry->date(), QDate::currentDate());

    d->cash_amount_entry->setText("150");
    d->type_product_radio->setChecked(true);
    EXPECT_TRUE(d->cash_widgets->isHidden());
    EXPECT_FALSE(d->product_widgets->isHidden());
    d->type_cash_radio->setChecked(true);
    // Switching modes only hides the fields, so the 150 typed before the change is still there.
    EXPECT_EQ(d->cash_amount_entry->text(), "150");
}

TEST_F(AddDebtDialogTest, ACashEntryGivesItsMapInOrder) {
    auto d = open("Payable");
    d->description_entry->setText("  emanet  ");
    // A comma is taken as the decimal mark, so 12,5 comes back as the number 12.5.
    d->cash_amount_entry->setText("12,5");
    d->cash_currency_combo->setCurrentText("USD");
    d->source_combo->setCurrentIndex(1);
    ASSERT_TRUE(press_ok(*d));
    const auto data = d->get_data();
    ASSERT_TRUE(data);
    // A cash entry carries none of the product keys; the due_date key stays even when no due date
    // is set, with empty text.
    EXPECT_EQ(keys(*data), (std::vector<std::string>{"transaction_date", "due_date", "description", "debt_type",
                                                     "amount", "currency", "source_type", "source_id", "affect_cash"}));
    EXPECT_EQ(data->get("transaction_date").to_text(), in_days(0));
    EXPECT_EQ(data->get("due_date").to_text(), "");
    EXPECT_EQ(data->get("description").to_text(), "emanet");
    EXPECT_EQ(data->get("debt_type").to_text(), "Cash");
    EXPECT_DOUBLE_EQ(data->get("amount").to_number().value(), 12.5);
    EXPECT_EQ(data->get("currency").to_text(), "USD");
    EXPECT_EQ(data->get("source_type").to_text(), "card");
    EXPECT_EQ(data->get("source_id").to_text(), "p1");
    EXPECT_TRUE(data->get("affect_cash").truthy());  // no window, no switch
}

TEST_F(AddDebtDialogTest, AProductEntryGivesItsMapInOrder) {
    auto d = open();
    d->type_product_radio->setChecked(true);
    d->product_combo->setCurrentText("Çeyrek");
    d->product_quantity_entry->setText("2,5");
    d->product_depot_combo->setCurrentText("Vitrin");
    d->affect_stock_checkbox->setChecked(false);
    d->due_date_checkbox->setChecked(true);
    EXPECT_TRUE(d->due_date_entry->isEnabled());
    ASSERT_TRUE(press_ok(*d));
    const auto data = d->get_data();
    ASSERT_TRUE(data);
    EXPECT_EQ(keys(*data), (std::vector<std::string>{"transaction_date", "due_date", "description", "debt_type",
                                                     "quantity", "product_type", "depot_name", "affect_stock"}));
    // Only the box was ticked and no date was entered, so this is the default: 30 days from today.
    EXPECT_EQ(data->get("due_date").to_text(), in_days(30));
    EXPECT_EQ(data->get("debt_type").to_text(), "Product");
    EXPECT_DOUBLE_EQ(data->get("quantity").to_number().value(), 2.5);
    EXPECT_EQ(data->get("product_type").to_text(), "Çeyrek");
    EXPECT_EQ(data->get("depot_name").to_text(), "Vitrin");
    EXPECT_FALSE(data->get("affect_stock").truthy());
}

TEST_F(AddDebtDialogTest, OkIsRefusedWithAMessageWhileTheEntriesCannotBeUsed) {
    // Each row breaks one thing and leaves the rest usable. 0 and 0,000 parse as numbers but are
    // refused because they are zero, while 10 and 1 pass the number check and fail only on the
    // empty account or depot list.
    const struct {
        bool cash;
        std::string typed;
        bool accounts, depots;
        std::string message;
    } cases[] = {
        {true, "", true, true, "invalid_amount"},
        {true, "0", true, true, "invalid_amount"},
        {true, "1,234.5", true, true, "invalid_amount"},  // both marks: no number
        {true, "10", false, true, "no_account_available"},
        {false, "", true, true, "invalid_quantity"},
        {false, "0,000", true, true, "invalid_quantity"},
        {false, "1", true, false, "no_depot_selected"},
    };
    for (const auto& c : cases) {
        prompter.shown.clear();
        // The card list is empty in every row, so accounts = false leaves no account of either
        // kind.
        auto d = open("Receivable", c.accounts ? std::vector{account("k1", "Ana Kasa")} : std::vector<db::Record>{},
                      {}, c.depots ? std::vector<std::string>{"Merkez"} : std::vector<std::string>{});
        // For cash rows this unchecks a radio that is already unchecked, which leaves the dialog
        // in the cash mode it opens in.
        d->type_product_radio->setChecked(!c.cash);
        (c.cash ? d->cash_amount_entry : d->product_quantity_entry)->setText(QString::fromStdString(c.typed));
        EXPECT_FALSE(press_ok(*d)) << c.typed;
        // Counted before get_data() is called below, so it covers the OK click alone.
        ASSERT_EQ(prompter.shown.size(), 1u) << c.typed;
        EXPECT_EQ(prompter.shown[0].kind, "warning");
        EXPECT_EQ(prompter.shown[0].title, "warning");
        EXPECT_EQ(prompter.shown[0].text, c.message);
        EXPECT_FALSE(d->get_data()) << c.typed;
        // A refused entry stays in its field for the user to correct.
        EXPECT_EQ((c.cash ? d->cash_amount_entry : d->product_quantity_entry)->text().toStdString(), c.typed);
    }
}

TEST_F(AddDebtDialogTest, AnEmptyProductListGivesAnEmptyProduct) {
    // The last empty list is the products. Unlike a missing depot, a missing product is not
    // refused and comes back as empty text.
    auto d = open("Receivable", {account("k1", "Ana Kasa")}, {}, {"Merkez"}, {});
    d->type_product_radio->setChecked(true);
    d->product_quantity_entry->setText("1");
    const auto data = d->get_data();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->get("product_type").to_text(), "");
}

TEST_F(AddDebtDialogTest, ReturnInTheAmountAccepts) {
    auto d = open();
    // QDialog answers Return by clicking its default button only when that button is visible, so
    // the dialog has to be shown first.
    d->show();
    d->cash_amount_entry->setText("5");
    QTest::keyClick(d->cash_amount_entry, Qt::Key_Return);
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

// ---- edit ----------------------------------------------------------------------

class EditDebtDialogTest : public ::testing::Test {
protected:
    // Starts from an unpaid cash debt of 12.5 EUR without a due date; the given fields replace
    // those values or add new ones, so a test names only what differs.
    static db::Record debt(Map fields) {
        Map base{{"record_type", "Receivable"}, {"person_full_name", "Ayşe Kaya"},
                 {"transaction_date", "05.01.2026"}, {"debt_type", "Cash"}, {"original_amount", 12.5},
                 {"currency", "EUR"}, {"description", "Bilezik"}, {"due_date", ""}};
        for (const auto& [k, v] : fields) base.set(k, v);
        return db::records::DebtRecord().make(base);
    }
    varnek::test::FakePrompter prompter;
};

TEST_F(EditDebtDialogTest, AMoneyDebtWithoutPaymentsEditsItsAmount) {
    EditDebtDialog d(debt({}), config::SafeLangDict(), nullptr);
    EXPECT_EQ(d.windowTitle(), "edit_debt_record");
    // The stored 12.5 is shown with two decimals.
    EXPECT_EQ(d.amount_entry->text(), "12.50");
    EXPECT_EQ(d.currency_combo->currentText(), "EUR");
    EXPECT_TRUE(d.amount_entry->isEnabled());
    // Without payments the label pointer is null, so it must be tested before use.
    EXPECT_FALSE(d.warning_label);
    EXPECT_EQ(d.date_entry->date(), QDate(2026, 1, 5));
    d.description_entry->setText("  düzeltildi ");
    const auto data = d.get_data();
    ASSERT_TRUE(data);
    EXPECT_EQ(keys(*data), (std::vector<std::string>{"transaction_date", "due_date", "description", "original_amount",
                                                     "currency"}));
    EXPECT_EQ(data->get("transaction_date").to_text(), "05.01.2026");
    EXPECT_EQ(data->get("description").to_text(), "düzeltildi");
    EXPECT_DOUBLE_EQ(data->get("original_amount").to_number().value(), 12.5);
    EXPECT_EQ(data->get("currency").to_text(), "EUR");
}

TEST_F(EditDebtDialogTest, PaymentsShowTheWarningAndLockAMoneyAmount) {
    // A payment is recorded as paid_amount_base on a money debt and as paid_quantity on a goods
    // debt; either one brings up the warning.
    const struct {
        Map fields;
        bool amount_shown;
    } cases[] = {
        {{{"paid_amount_base", 5.0}}, true},
        {{{"debt_type", "Product"}, {"product_type", "Bilezik"}, {"product_quantity", 3.0}, {"paid_quantity", 1.0}},
         false},
    };
    for (const auto& c : cases) {
        EditDebtDialog d(debt(c.fields), config::SafeLangDict(), nullptr);
        ASSERT_TRUE(d.warning_label);
        EXPECT_EQ(d.warning_label->text(), "edit_record_warning");
        EXPECT_EQ(d.warning_label->styleSheet(), "color: red;");
        // Bites only on the money row, where amount_shown is true; the goods row is covered by the
        // next check.
        EXPECT_FALSE(d.amount_entry->isEnabled() && c.amount_shown);
        // Counts the field as shown only if it is not hidden and sits directly in the dialog, so a
        // field that was never placed there also counts as not shown.
        EXPECT_EQ(!d.amount_entry->isHidden() && d.amount_entry->parentWidget() == &d, c.amount_shown);
        const auto data = d.get_data();
        ASSERT_TRUE(data);
        // With payments the amount and currency keys are left out altogether, so the caller gets
        // no amount to write back.
        EXPECT_EQ(keys(*data), (std::vector<std::string>{"transaction_date", "due_date", "description"}));
    }
}

TEST_F(EditDebtDialogTest, AGoodsDebtHasNoAmountRow) {
    EditDebtDialog d(debt({{"debt_type", "Product"}, {"product_type", "Bilezik"}}), config::SafeLangDict(), nullptr);
    EXPECT_FALSE(d.warning_label);
    // isVisible() means something only once the dialog itself is shown.
    d.show();
    EXPECT_FALSE(d.amount_entry->isVisible());
    EXPECT_EQ(keys(*d.get_data()), (std::vector<std::string>{"transaction_date", "due_date", "description"}));
}

TEST_F(EditDebtDialogTest, TheDueDateFollowsItsBox) {
    EditDebtDialog none(debt({}), config::SafeLangDict(), nullptr);
    EXPECT_FALSE(none.due_date_checkbox->isChecked());
    EXPECT_FALSE(none.due_date_entry->isEnabled());
    EXPECT_EQ(none.get_data()->get("due_date").to_text(), "");
    none.due_date_checkbox->setChecked(true);
    EXPECT_EQ(none.get_data()->get("due_date").to_text(), in_days(30));

    EditDebtDialog due(debt({{"due_date", "31.03.2026"}}), config::SafeLangDict(), nullptr);
    EXPECT_TRUE(due.due_date_checkbox->isChecked());
    EXPECT_TRUE(due.due_date_entry->isEnabled());
    EXPECT_EQ(due.get_data()->get("due_date").to_text(), "31.03.2026");
    // Unticking wins over the date still held in the entry: get_data() reads the widgets afresh on
    // each call and gives empty text.
    due.due_date_checkbox->setChecked(false);
    EXPECT_EQ(due.get_data()->get("due_date").to_text(), "");
}

TEST_F(EditDebtDialogTest, TheAmountAsTyped) {
    // An empty optional means the entry is refused. Zero is accepted here, unlike in the add
    // dialog.
    const struct {
        std::string typed;
        std::optional<double> amount;
    } cases[] = {{"", std::nullopt}, {"abc", std::nullopt}, {"0", 0.0}, {"7,25", 7.25}};
    for (const auto& c : cases) {
        prompter.shown.clear();
        EditDebtDialog d(debt({}), config::SafeLangDict(), nullptr);
        d.amount_entry->setText(QString::fromStdString(c.typed));
        const auto data = d.get_data();
        ASSERT_EQ(data.has_value(), c.amount.has_value()) << c.typed;
        if (data) {
            EXPECT_DOUBLE_EQ(data->get("original_amount").to_number().value(), *c.amount);
            EXPECT_TRUE(prompter.shown.empty());
        } else {
            ASSERT_EQ(prompter.shown.size(), 1u);
            EXPECT_EQ(prompter.shown[0].text, "invalid_amount");
        }
    }
}

TEST_F(EditDebtDialogTest, ACurrencyOutsideTheListOpensOnTheFirst) {
    // CHF is not among the combo's items, so the first one, TRY, is selected, and get_data()
    // returns TRY even if nothing is touched.
    EditDebtDialog d(debt({{"currency", "CHF"}}), config::SafeLangDict(), nullptr);
    EXPECT_EQ(d.currency_combo->currentText(), "TRY");
    EXPECT_EQ(d.get_data()->get("currency").to_text(), "TRY");
}

}  // namespace
}  // namespace varnek::ui

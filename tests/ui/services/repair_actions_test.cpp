// The repair tracking page with its actions over the fake host and a real
// profile: taking a piece in (a new customer on the way), the fee field,
// the status words, the list's order, filter and colours, deletion behind
// the delete rule and the delivery against the fee.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTextEdit>

#include "core/datetime.h"
#include "core/db/aggregate_data_manager.h"
#include "core/db/records.h"
#include "services_screen_fixture.h"
#include "support/log_capture.h"
#include "ui/crm/crm_manager.h"
#include "ui/services/repair_actions.h"
#include "ui/services/repair_tab.h"

namespace varnek::services::test {
namespace {

// Returns the entries in the order the box shows them.
std::vector<std::string> items_of(QComboBox* c) {
    std::vector<std::string> out;
    for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
    return out;
}

// The status texts of a shop whose texts give no key the status words.
config::SafeLangDict turkish_statuses() {
    // The keys are the stored status words in lower case with underscores; the values are what the
    // page shows. Tests with these texts can therefore tell a stored word from a displayed one.
    return config::SafeLangDict(Map{{"received", "Teslim Alındı"},
                                    {"in_repair", "Tamirde"},
                                    {"ready", "Hazır"},
                                    {"delivered", "Teslim Edildi"},
                                    {"show_all", "Tümünü Göster"}});
}

// Holds the page, its actions and a scripted payment dialog. Tests call build() first, put records
// in through the form or add_record(), then call the actions and check the database, the status
// messages and the boxes shown.
class RepairActionsTest : public ServicesScreenTest {
protected:
    void SetUp() override {
        ServicesScreenTest::SetUp();
        // These two are known customers, so saving a repair under either name raises no question
        // about adding a person.
        for (const char* name : {"Zeynep Kaya", "Ali Veli"}) add_person(name);
    }
    void TearDown() override {
        // The actions and the CRM manager were built on the host's screen, so they go before the
        // base tears down.
        actions_.reset();
        crm_.reset();
        ServicesScreenTest::TearDown();
    }
    // The page as the window builds it, wired to the actions.
    void build(config::SafeLangDict lang = {}) {
        // The texts are in place before the page is created, so its boxes are filled with them.
        // With the empty default, titles come out as bare keys such as "missing_info".
        host_->lang_ = std::move(lang);
        actions_ = std::make_unique<ui::RepairActions>(host_->screen);
        actions_->register_steps(host_->page_set);
        // Takes the place of the payment dialog: it keeps the arguments for checking and returns
        // the scripted answer at once. An empty optional stands for a cancelled dialog.
        actions_->payment_opener = [this](ui::payment::PaymentDialogArgs args) {
            opened_.push_back(args);
            return answer_;
        };
        crm_ = std::make_unique<crm::CRMManager>(host_->screen);
        host_->attach(*crm_);
        host_->page_set.services->addTab(ui::create_repair_page(*host_), "repairs");
    }
    ui::ServicesPage& p() { return *host_->page_set.services; }

    // Goes straight to the repair manager, past the form and its checks, so the table is not
    // refreshed. Call update_repair_list_display() before select() on the returned id.
    std::string add_record(const std::string& customer, const std::string& receipt, const std::string& status,
                           double fee = 150, const std::string& currency = "TRY") {
        db::Record r = db::records::RepairRecord().make({{"customer_full_name", customer},
                                                         {"product_description", "Yüzük " + customer},
                                                         {"complaint_request", "Taş düştü"},
                                                         {"receipt_date", receipt},
                                                         {"estimated_fee", fee},
                                                         {"fee_currency", currency},
                                                         {"status", status}});
        host_->managers.repairs.add_item(r);
        return r.text("id");
    }
    std::optional<db::Record> record(const std::string& id) { return host_->managers.repairs.find_by_id(id); }
    // Finds the row by the id kept in the first cell's user data, because sorting and filtering
    // move rows about. Selecting also fills the form from the record, so form changes must follow
    // this call. A missing id fails the test but does not stop it.
    void select(const std::string& id) {
        for (int r = 0; r < p().repair_table->rowCount(); ++r)
            if (p().repair_table->item(r, 0)->data(Qt::UserRole).toString().toStdString() == id) {
                p().repair_table->selectRow(r);
                return;
            }
        ADD_FAILURE() << "no row for " << id;
    }
    // The complaint is the same each time, with blanks and a line break around it to show the
    // trimming. The currency and status boxes are left as they are.
    void fill_form(const std::string& customer, const std::string& description, const std::string& fee) {
        p().repair_customer_combo->setEditText(QString::fromStdString(customer));
        p().repair_product_description_entry->setText(QString::fromStdString(description));
        p().repair_complaint_entry->setPlainText("  Zincir kopuk \n");
        p().repair_estimated_fee_entry->setText(QString::fromStdString(fee));
    }
    // A table name cannot be a bound parameter, so it is joined into the statement; callers pass
    // literals. Counting is limited to the test's profile.
    long long rows_of(const char* table) {
        return count(std::string("SELECT COUNT(*) FROM ") + table + " WHERE profile_id = %s", {profile_});
    }

    std::unique_ptr<ui::RepairActions> actions_;
    std::unique_ptr<crm::CRMManager> crm_;
    std::vector<ui::payment::PaymentDialogArgs> opened_;
    // What the payment dialog returns: empty for cancelled, otherwise the list of payment parts.
    std::optional<List> answer_;
};

TEST(RepairStatusWords, KeysBecomeTitleCasedWordsAndWordsShowTheirKeysText) {
    // Underscores become blanks and the rest is lowered before title-casing, so "IN_REPAIR" and
    // "in_repair" give the same word. A letter after a digit counts as the start of a word:
    // "cilada2x" becomes "Cilada2X".
    const std::pair<const char*, const char*> words[] = {
        {"received", "Received"}, {"in_repair", "In Repair"}, {"ready", "Ready"},
        {"delivered", "Delivered"}, {"IN_REPAIR", "In Repair"}, {"cilada2x", "Cilada2X"}};
    for (const auto& [key, word] : words) EXPECT_EQ(ui::repair_status_word(key), word) << key;
    const config::SafeLangDict lang = turkish_statuses();
    // The word is turned back into its key, "In Repair" to "in_repair", and that key is looked up
    // in the texts.
    EXPECT_EQ(ui::repair_status_text(lang, "In Repair"), "Tamirde");
    EXPECT_EQ(ui::repair_status_text(lang, "Delivered"), "Teslim Edildi");
    EXPECT_EQ(ui::repair_status_text(lang, "Cilada"), "Cilada");  // no such key: the word itself
}

TEST_F(RepairActionsTest, ANewRecordIsSavedAndTheFormEmptiesButKeepsItsChoices) {
    build();
    p().repair_fee_currency_combo->setCurrentText("USD");
    // Index 2 is Ready, chosen to show that a new record ignores the box: it is stored as Received
    // further down.
    p().repair_status_combo->setCurrentIndex(2);
    // The blanks around the name and description must be trimmed. The fee is in Turkish notation,
    // with a dot for thousands and a comma for decimals, and is stored as 1250.5.
    fill_form("  Zeynep Kaya ", " Altın kolye ", "1.250,50");
    actions_->_add_repair_record();

    const auto all = host_->managers.repairs.get_all();
    ASSERT_EQ(all.size(), 1u);
    const db::Record& r = all[0];
    EXPECT_EQ(r.text("customer_full_name"), "Zeynep Kaya");
    EXPECT_EQ(r.text("product_description"), "Altın kolye");
    EXPECT_EQ(r.text("complaint_request"), "Zincir kopuk");
    EXPECT_EQ(r.text("receipt_date"), Date::today().format("%d.%m.%Y"));
    EXPECT_DOUBLE_EQ(r.real("estimated_fee"), 1250.5);
    EXPECT_EQ(r.text("fee_currency"), "USD");
    EXPECT_EQ(r.text("status"), "Received");
    EXPECT_EQ(r.text("delivery_date"), "");
    EXPECT_EQ(host_->statuses, std::vector<std::string>{"Repair record added for Zeynep Kaya."});
    // One refresh of all displays for one save.
    EXPECT_EQ(host_->calls, std::vector<std::string>{"update_all_displays"});
    EXPECT_TRUE(prompter_->shown.empty());  // a known customer: no question

    EXPECT_EQ(p().repair_customer_combo->currentText(), "");
    EXPECT_EQ(p().repair_product_description_entry->text(), "");
    EXPECT_EQ(p().repair_complaint_entry->toPlainText(), "");
    EXPECT_EQ(p().repair_estimated_fee_entry->text(), "");
    // Only the text fields are emptied. Currency and status stay as chosen, ready for the next
    // piece.
    EXPECT_EQ(p().repair_fee_currency_combo->currentText(), "USD");
    EXPECT_EQ(p().repair_status_combo->currentIndex(), 2);
}

TEST_F(RepairActionsTest, AnUnknownCustomerIsAddedByNameAloneOnlyAfterYes) {
    build();
    // The markup and the Turkish letters have to pass unchanged into the question, the person and
    // the repair record.
    const std::string name = "<b>Yeni</b> Müşteri";
    fill_form(name, "Bilezik", "0");
    actions_->_add_repair_record();  // answered No
    EXPECT_EQ(shown_of(*prompter_, "question"),
              std::vector<std::string>{"info | Customer '" + name + "' not found. Add new customer?"});
    // A No ends the whole save: neither the person nor the repair is written, and no message
    // appears.
    EXPECT_FALSE(host_->managers.persons.find_by_attribute("full_name", name));
    EXPECT_TRUE(host_->managers.repairs.get_all().empty());
    EXPECT_TRUE(host_->statuses.empty());

    prompter_->answers = {true};
    // The form is not filled again, so this also shows that the refusal left its text in place.
    actions_->_add_repair_record();
    const auto person = host_->managers.persons.find_by_attribute("full_name", name);
    ASSERT_TRUE(person);
    EXPECT_EQ(person->text("phone_number"), "");
    EXPECT_EQ(person->text("address"), "");
    EXPECT_EQ(person->text("notes"), "");
    ASSERT_EQ(host_->managers.repairs.get_all().size(), 1u);
    EXPECT_EQ(host_->managers.repairs.get_all()[0].text("customer_full_name"), name);
    // Both pick-lists of the page offer the new name.
    for (QComboBox* c : {p().repair_customer_combo.data(), p().repair_filter_combo.data()}) {
        const auto items = items_of(c);
        EXPECT_NE(std::find(items.begin(), items.end(), name), items.end());
    }
}

TEST_F(RepairActionsTest, MissingValuesAreRefusedAndNothingIsSaved) {
    build();
    const struct {
        const char* name;
        std::string customer, description, fee;
        // For a critical box only the kind is compared, so its wording may change; a warning is
        // compared with title and text. A missing value warns, while a fee that is negative or not
        // a number is critical.
        std::string box;
    } cases[] = {
        {"customer of blanks", "   ", "Yüzük", "100", "warning | missing_info | customer_name missing_info."},
        {"no description", "Ali Veli", "  ", "100", "warning | missing_info | product_desc missing_info."},
        {"empty fee", "Ali Veli", "Yüzük", "", "warning | missing_info | 'estimated_fee' missing_info."},
        {"negative fee", "Ali Veli", "Yüzük", "-5", "critical"},
        {"fee not a number", "Ali Veli", "Yüzük", "abc", "critical"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for every case so that the count of one box below belongs to this case alone.
        prompter_->shown.clear();
        fill_form(c.customer, c.description, c.fee);
        actions_->_add_repair_record();
        ASSERT_EQ(prompter_->shown.size(), 1u);
        const auto& box = prompter_->shown[0];
        const std::string seen = box.kind == "critical" ? box.kind : box.kind + " | " + box.title + " | " + box.text;
        EXPECT_EQ(seen, c.box);
        EXPECT_TRUE(host_->managers.repairs.get_all().empty());
        // Compared with the raw input, blanks included: a refused save must not even trim what the
        // user typed.
        EXPECT_EQ(p().repair_product_description_entry->text().toStdString(), c.description);  // the form stays
    }
    // A fee of zero is a fee.
    fill_form("Ali Veli", "Yüzük", "0");
    actions_->_add_repair_record();
    ASSERT_EQ(host_->managers.repairs.get_all().size(), 1u);
    EXPECT_DOUBLE_EQ(host_->managers.repairs.get_all()[0].real("estimated_fee"), 0.0);
}

TEST_F(RepairActionsTest, TheStatusStoredIsTheChosenKeysWordWhateverItsText) {
    build(turkish_statuses());
    const std::string id = add_record("Ali Veli", "01.12.2026", "Received");
    actions_->update_repair_list_display();
    // Received comes last because the record starts with it. Choosing the status a record already
    // has does nothing, so in first place it would give no message.
    const std::pair<int, const char*> choices[] = {{1, "In Repair"}, {2, "Ready"}, {3, "Delivered"}, {0, "Received"}};
    for (const auto& [index, word] : choices) {
        SCOPED_TRACE(word);
        // Selecting a row sets the status box from the record, so the row is selected before the
        // new index is chosen; the other way round the choice would be overwritten.
        select(id);
        p().repair_status_combo->setCurrentIndex(index);
        actions_->_update_repair_status();
        EXPECT_EQ(record(id)->text("status"), word);
    }
    // The messages use the displayed Turkish texts while the records above hold the English words.
    EXPECT_EQ(host_->statuses,
              (std::vector<std::string>{"Repair record status updated to Tamirde.",
                                        "Repair record status updated to Hazır.",
                                        "Repair record status updated to Teslim Edildi.",
                                        "Repair record status updated to Teslim Alındı."}));
}

TEST_F(RepairActionsTest, DeliveredSetsTheDeliveryDateAndGoingBackKeepsIt) {
    build(turkish_statuses());
    const std::string id = add_record("Ali Veli", "01.12.2026", "Ready");
    actions_->update_repair_list_display();
    select(id);
    p().repair_status_combo->setCurrentIndex(3);
    actions_->_update_repair_status();
    const std::string today = Date::today().format("%d.%m.%Y");
    EXPECT_EQ(record(id)->text("delivery_date"), today);
    select(id);
    p().repair_status_combo->setCurrentIndex(2);
    actions_->_update_repair_status();
    EXPECT_EQ(record(id)->text("status"), "Ready");
    // Going back to Ready does not clear the date set by the earlier delivery.
    EXPECT_EQ(record(id)->text("delivery_date"), today);

    // The status it already has: nothing, no message.
    host_->statuses.clear();
    // Selecting puts the record's own status into the box, so the update that follows has nothing
    // to change.
    select(id);
    actions_->_update_repair_status();
    EXPECT_TRUE(host_->statuses.empty());
    EXPECT_TRUE(prompter_->shown.empty());
}

TEST_F(RepairActionsTest, TheListIsNewestFirstWithItsStatusTextsAndColours) {
    build(turkish_statuses());
    const std::string old_one = add_record("Ali Veli", "05.11.2026", "Delivered", 75.5, "USD");
    // A record without a receipt date has no day to sort by and is expected at the very end of the
    // list.
    const std::string unread = add_record("Zeynep Kaya", "", "Received");
    const std::string first = add_record("Zeynep Kaya", "01.12.2026", "Ready", 1250);
    const std::string later = add_record("Ali Veli", "01.12.2026", "In Repair");
    // Two records of one day: the later created comes first.
    db().execute("UPDATE repair_records SET created_at = '2026-12-01 09:00:00' WHERE id = %s", {first});
    db().execute("UPDATE repair_records SET created_at = '2026-12-01 15:30:00' WHERE id = %s", {later});
    actions_->update_repair_list_display();

    QTableWidget& t = *p().repair_table;
    ASSERT_EQ(t.rowCount(), 4);
    std::vector<std::string> ids, statuses, fees, dates;
    for (int r = 0; r < 4; ++r) {
        ids.push_back(t.item(r, 0)->data(Qt::UserRole).toString().toStdString());
        dates.push_back(t.item(r, 3)->text().toStdString());
        fees.push_back(t.item(r, 4)->text().toStdString());
        statuses.push_back(t.item(r, 5)->text().toStdString());
    }
    // The dates are compared as days, not as text: in descending text order "05.11.2026" would
    // come before "01.12.2026", putting November ahead of December.
    EXPECT_EQ(ids, (std::vector<std::string>{later, first, old_one, unread}));
    EXPECT_EQ(dates, (std::vector<std::string>{"01.12.2026", "01.12.2026", "05.11.2026", ""}));
    EXPECT_EQ(statuses, (std::vector<std::string>{"Tamirde", "Hazır", "Teslim Edildi", "Teslim Alındı"}));
    // Each fee is formatted in its record's own currency, here lira for one row and dollars for
    // the other.
    EXPECT_EQ(fees[1], host_->managers.currency.format_currency(1250.0, "TRY"));
    EXPECT_EQ(fees[2], host_->managers.currency.format_currency(75.5, "USD"));
    // Every cell of a row in its colour: a ready row green, a delivered one grey.
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(t.item(1, c)->foreground().color(), QColor(0, 128, 0)) << c;
        EXPECT_EQ(t.item(2, c)->foreground().color(), QColor("gray")) << c;
        // The row in repair carries no brush at all, so it keeps the table's default text colour.
        EXPECT_EQ(t.item(0, c)->foreground().style(), Qt::NoBrush) << c;
    }

    // Only the chosen customer's records, compared as stored.
    p().repair_filter_combo->setCurrentText("Ali Veli");
    actions_->update_repair_list_display();
    // Two of the four records belong to Ali Veli, and the newest-first order holds within the
    // filtered list too.
    ASSERT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.item(0, 0)->data(Qt::UserRole).toString().toStdString(), later);

    // Selecting a record fills the form, the status box by its key.
    select(later);
    EXPECT_EQ(p().repair_customer_combo->currentText(), "Ali Veli");
    // The fee field gets a plain number with a decimal point and two decimals, without currency:
    // the default fee of 150 becomes "150.00".
    EXPECT_EQ(p().repair_estimated_fee_entry->text(), "150.00");
    EXPECT_EQ(p().repair_status_combo->currentText(), "Tamirde");
    EXPECT_EQ(p().repair_complaint_entry->toPlainText(), "Taş düştü");
    // Losing the selection empties the form again, so no values of a record stay behind.
    p().repair_table->clearSelection();
    EXPECT_EQ(p().repair_product_description_entry->text(), "");
}

TEST_F(RepairActionsTest, DeletingNeedsTheRightBeforeAnythingElse) {
    build();
    const std::string id = add_record("Ali Veli", "01.12.2026", "Ready");
    actions_->update_repair_list_display();
    // This user may work with repairs but lacks "delete_all", and the employee role alone does not
    // grant deletion.
    host_->user_ = Map{{"username", "kasiyer"}, {"role", "employee"}, {"permissions", List{"perm_repair"}}};
    // The refusal about rights comes up although no row is selected, which proves that the right
    // is checked before the selection.
    actions_->_delete_repair_record();  // nothing selected, still refused
    EXPECT_EQ(shown_of(*prompter_, "warning"),
              std::vector<std::string>{"Yetki Hatası | Bu kaydı silmeye yetkiniz yok.\n(Yönetici onayı gerekir)"});

    host_->user_ = Map{{"username", "kasiyer"}, {"role", "employee"}, {"permissions", List{"delete_all"}}};
    // With "delete_all" the same employee gets as far as the question; No is the answer while none
    // is queued.
    select(id);
    actions_->_delete_repair_record();  // answered No
    EXPECT_TRUE(record(id));
    prompter_->answers = {true};
    select(id);
    actions_->_delete_repair_record();
    EXPECT_FALSE(record(id));
    EXPECT_EQ(host_->statuses, std::vector<std::string>{"Repair record deleted."});
    // Two questions, one for the No and one for the Yes. The refused attempt asked nothing.
    EXPECT_EQ(shown_of(*prompter_, "question"), std::vector<std::string>(2, "delete | confirm_delete_prompt"));
}

// --- delivery against the fee ----------------------------------------------------

class RepairDeliveryTest : public RepairActionsTest {
protected:
    // Adds a cash account for the fee to be booked on. The same id goes into the database row and
    // the ledger manager, because payment parts refer to the account by it.
    void SetUp() override {
        RepairActionsTest::SetUp();
        cash_ = new_id();
        insert_row("financial_accounts", {{"id", cash_}, {"profile_id", profile_}, {"name", "Kasa"}, {"type", "cash"}});
        host_->managers.add_ledger("cash", cash_);
        build();
    }
    // One cash payment part in lira, with the base amount equal to the amount, so no exchange rate
    // is involved.
    Map cash_part(double amount) const {
        return Map{{"method_type", "cash"}, {"account_id", cash_}, {"account_name", "Kasa"},
                   {"amount", amount},      {"currency", "TRY"}, {"base_amount", amount}};
    }
    // Status and delivery date in one string, so one comparison checks both. A record not yet
    // delivered reads "Ready | " with nothing after the bar.
    std::string shown_record(const std::string& id) {
        const auto r = record(id);
        return r ? r->text("status") + " | " + r->text("delivery_date") : "gone";
    }
    std::string cash_;
};

TEST_F(RepairDeliveryTest, ARecordWithoutAFeeIsDeliveredAtOnce) {
    const std::string id = add_record("Ali Veli", "01.12.2026", "Ready", 0);
    actions_->update_repair_list_display();
    select(id);
    actions_->_deliver_and_collect_repair();
    // A fee of 0 skips the payment dialog, and the record goes straight to Delivered with today's
    // date and no customer history.
    EXPECT_TRUE(opened_.empty());
    EXPECT_EQ(shown_record(id), "Delivered | " + Date::today().format("%d.%m.%Y"));
    EXPECT_EQ(host_->statuses, std::vector<std::string>{"Repair delivered for Ali Veli (No Fee)."});
    EXPECT_EQ(rows_of("customer_history_events"), 0);
}

TEST_F(RepairDeliveryTest, ADeliveredRecordDoesNothing) {
    const std::string id = add_record("Ali Veli", "01.12.2026", "Delivered", 300);
    actions_->update_repair_list_display();
    select(id);
    actions_->_deliver_and_collect_repair();
    // The fee of 300 does not matter here: a record already delivered opens no dialog, so the same
    // fee cannot be collected twice this way.
    EXPECT_TRUE(opened_.empty());
    EXPECT_TRUE(host_->statuses.empty());
    EXPECT_TRUE(prompter_->shown.empty());
}

TEST_F(RepairDeliveryTest, APaidDeliveryBooksTheFeeAndSaysSo) {
    const std::string id = add_record("Zeynep Kaya", "01.12.2026", "Ready", 400, "EUR");
    actions_->update_repair_list_display();
    select(id);
    // Set before the call because the scripted dialog answers at once.
    answer_ = List{cash_part(400)};
    actions_->_deliver_and_collect_repair();
    ASSERT_EQ(opened_.size(), 1u);
    // The dialog is given the fee in the record's own currency, 400 EUR, not converted to lira.
    EXPECT_DOUBLE_EQ(opened_[0].total_amount, 400);
    EXPECT_EQ(opened_[0].display_currency, "EUR");
    EXPECT_EQ(opened_[0].person_name, "Zeynep Kaya");
    EXPECT_EQ(opened_[0].product_trade_direction, "in");
    EXPECT_EQ(opened_[0].parent, host_.get());
    EXPECT_EQ(shown_record(id), "Delivered | " + Date::today().format("%d.%m.%Y"));
    // One paid delivery leaves two history events for the customer and one financial transaction.
    EXPECT_EQ(rows_of("customer_history_events"), 2);
    EXPECT_EQ(rows_of("financial_transactions"), 1);
    EXPECT_EQ(host_->statuses,
              std::vector<std::string>{"Repair delivered and payment processed for Zeynep Kaya."});
}

TEST_F(RepairDeliveryTest, ACancelledDialogOrAFailedBookingLeavesTheRecordOpen) {
    const std::string id = add_record("Ali Veli", "01.12.2026", "Ready", 300);
    actions_->update_repair_list_display();
    select(id);
    // answer_ is still empty, so the dialog opens and counts as cancelled; that is no error and
    // shows no box.
    actions_->_deliver_and_collect_repair();  // cancelled
    EXPECT_EQ(opened_.size(), 1u);
    EXPECT_TRUE(prompter_->shown.empty());

    answer_ = List{cash_part(300)};
    // The trigger makes the database refuse any update of a repair record, so the delivery fails
    // after the payment has been accepted. SQLSTATE 45000 is the general state for errors raised
    // by a statement's author, and its text reaches the message box.
    db().execute("CREATE TRIGGER refuse_repair BEFORE UPDATE ON repair_records FOR EACH ROW "
                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'disk full'");
    select(id);
    actions_->_deliver_and_collect_repair();
    // Dropped right after the call and before the first ASSERT, which could leave the test early
    // and keep the trigger in place.
    db().execute("DROP TRIGGER refuse_repair");
    const auto boxes = shown_of(*prompter_, "critical");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Hata | Tamir teslim edilemedi: ", 0), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find("disk full"), std::string::npos);
    // Payment and status change stand or fall together: after the failure the record is still
    // Ready without a date, and no history event or transaction remains.
    EXPECT_EQ(shown_record(id), "Ready | ");
    EXPECT_EQ(rows_of("customer_history_events"), 0);
    EXPECT_EQ(rows_of("financial_transactions"), 0);
    EXPECT_TRUE(host_->statuses.empty());
}

}  // namespace
}  // namespace varnek::services::test

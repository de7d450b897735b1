// The row actions and manual entries of the stock pages as a person uses
// them: the prompts and boxes they show and what they leave in the
// database.

#include <QComboBox>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>

#include "modules/stock/barcode_history_manager.h"
#include "stock_screens_fixture.h"
#include "ui/dialogs/payment/gold_batch_dialog.h"
#include "ui/stock/barcode_created_opener.h"
#include "ui/stock/manual_stock_dialog.h"

namespace varnek::ui::test {
namespace {

using Texts = std::vector<std::string>;
using Shown = varnek::test::FakePrompter::Shown;

// Runs the row actions and manual bookings of the stock pages, with a fake prompter that supplies
// answers and records what is shown. The row tests store rows first, then build and fill a page
// and select a line, because these actions work on the selected line. Inputs, yes/no answers and
// dialog handlers are queued before the action that uses them. The host notes redraw requests in
// its calls list without refilling the page, so a page keeps its old lines until the test fills it
// again. Free functions further down supply handlers that act as the user inside a dialog.
class StockActionsTest : public StockScreensTest {
protected:
    // The opener is global, and some tests install one that captures their local variables by
    // reference. Those variables are gone by now, so a later call through it would read dead
    // memory.
    void TearDown() override {
        set_barcode_created_opener(nullptr);
        StockScreensTest::TearDown();
    }
    // The page of that kind, filled, with the line `r` selected.
    StockStatusPage& listed(const std::string& kind, int r = 0) {
        StockStatusPage& p = build(kind);
        screens->_update_generic_stock_list(kind);
        // A negative r, or one past the last row, leaves no line selected; the check of the
        // missing-selection warning passes -1 on purpose.
        if (r >= 0 && p.stock_table->rowCount() > r) select_row(p.stock_table, r);
        return p;
    }
    // Returns an empty record when nothing was shown, so a comparison fails with a message and
    // back() is not called on an empty vector.
    Shown last_box() const { return prompter.shown.empty() ? Shown{} : prompter.shown.back(); }
};

// ---- price update ------------------------------------------------------------------------

TEST_F(StockActionsTest, PriceUpdatePromptsWithTheCostAndRepricesTheWholeGroup) {
    const std::string d = add_depot("Vitrin");
    const std::string piece = add_row("Product", d, "Bilezik", 1, 102.5, 5, "B-1");
    // The two bulk rows differ in cost and date but not in product or depot. Once both cost 1.5
    // they are merged into one, which then holds 3 + 2 = 5.
    const std::string bulk = add_row("Product", d, "Bilezik", 3, 100, 0, "", "2026-01-02 10:00:00");
    const std::string other = add_row("Product", d, "Bilezik", 2, 99, 0, "", "2026-01-03 10:00:00");
    StockStatusPage& p = listed("Product");
    // Guards the setup: the selected line is the barcoded piece, and the new cost must still reach
    // the bulk rows.
    ASSERT_EQ(p.stock_table->item(0, 1)->text().toStdString(), "B-1");
    prompter.inputs.push_back("1,5");
    screens->_update_stock_item_price("Product");

    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown[0].kind, "text_input");
    EXPECT_EQ(prompter.shown[0].title, "update_stock_price");
    for (const std::string& id : {piece, bulk})
        EXPECT_DOUBLE_EQ(stock::to_float(stock_row(id).get("purchase_price_base")), 1.5);
    EXPECT_DOUBLE_EQ(stock::to_float(stock_row(bulk).get("quantity")), 5);
    // The absorbed row stays in the table, marked in its barcode. The mark ends in the row's own
    // id, so two absorbed rows do not get the same one.
    EXPECT_EQ(stock_row(other).get("unique_barcode").to_text(), "__MERGED__" + other);
    EXPECT_EQ(host->calls, (Texts{"update_all_displays"}));
    EXPECT_EQ(last_status(), "stock_price_updated");
}

TEST_F(StockActionsTest, PriceUpdateRefusesWhatIsNoCostAndChangesNothing) {
    const std::string d = add_depot("Vitrin");
    const std::string row = add_row("Scrap", d, "Hurda", 4, 100);
    // Costs are read strictly: mixed separators, an exponent, nan and a negative number are all
    // refused. An empty input ends the action without a box.
    struct Case {
        const char* typed;
        const char* box;  // "" for none
        const char* text;
    } cases[] = {
        {"1.234,5", "critical", "invalid_value"}, {"-5", "critical", "invalid_value"},
        {"1e3", "critical", "invalid_value"},     {"nan", "critical", "invalid_value"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        StockStatusPage& p = listed("Scrap");
        // Leaves just this round's prompts, so a size of 1 in the empty case means the input
        // prompt and nothing after it.
        prompter.shown.clear();
        prompter.inputs.push_back(std::string(c.typed));
        screens->_update_stock_item_price("Scrap");
        ASSERT_GE(prompter.shown.size(), 1u);
        if (*c.box) {
            EXPECT_EQ(last_box().kind, c.box);
            EXPECT_EQ(last_box().title, "error");  // the key: the test's language table is empty
            EXPECT_EQ(last_box().text, c.text);
        } else {
            EXPECT_EQ(prompter.shown.size(), 1u);
        }
        EXPECT_DOUBLE_EQ(stock::to_float(stock_row(row).get("purchase_price_base")), 100);
        // Qt deletes the page when it next handles deferred deletions, not at this call.
        p.deleteLater();
    }
    EXPECT_TRUE(host->calls.empty());

    // No line chosen: the warning; the all-branches view: read-only.
    StockStatusPage& none = listed("Scrap", -1);
    (void)none;
    screens->_update_stock_item_price("Scrap");
    EXPECT_EQ(last_box().kind, "warning");
    EXPECT_EQ(last_box().title, "warning");
    EXPECT_EQ(last_box().text, "no_selection");
    host->boss_mode = true;
    // A line is selected this time, so the refusal comes from the all-branches view and not from a
    // missing selection.
    listed("Scrap", 0);
    screens->_update_stock_item_price("Scrap");
    EXPECT_EQ(last_box().kind, "critical");
    EXPECT_EQ(last_box().text, "👑 Patron Modunda (Read-Only) veri güncellenemez!");
}

TEST_F(StockActionsTest, PriceUpdateThatTheDatabaseRefusesSaysSoAndRollsBack) {
    const std::string d = add_depot("Vitrin");
    const std::string row = add_row("Scrap", d, "Hurda", 4, 100);
    // A deleted bulk row of the same item at the new cost holds its key.
    add_row("Scrap", d, "Hurda", 1, 120, 0, "", "2025-01-01 10:00:00");
    // The filter on cost hits the row at 120 alone; the one at 100 stays live and is the line
    // shown. Moving it to 120 then collides with the deleted row, because the flag does not free
    // the key.
    db().execute("UPDATE stock_items SET is_deleted = 1 WHERE profile_id = %s AND purchase_price_base = 120",
                 {profile_});
    listed("Scrap");
    prompter.inputs.push_back("120");
    screens->_update_stock_item_price("Scrap");
    EXPECT_EQ(last_box().kind, "critical");
    // Compares the fixed start alone, as what follows depends on the error.
    EXPECT_EQ(last_box().text.rfind("Fiyat güncellenemedi: ", 0), 0u) << last_box().text;
    EXPECT_DOUBLE_EQ(stock::to_float(stock_row(row).get("purchase_price_base")), 100);
    EXPECT_TRUE(host->calls.empty());
}

// ---- deletion ------------------------------------------------------------------------------

TEST_F(StockActionsTest, DeletionChecksPermissionBarcodeAndConfirmationThenSoftDeletesTheLinesRow) {
    const std::string d = add_depot("Vitrin");
    const std::string piece = add_row("Product", d, "Bilezik", 1, 10, 5, "B-1");
    const std::string bulk = add_row("Product", d, "Kolye", 3, 10, 0, "", "2026-01-02 10:00:00");

    as_staff({"Vitrin"});
    // Two checks run one after the other. With delete_stock the user fails the first; delete_all
    // gets past it below and then meets the second, which asks for a manager.
    host->user_.set("permissions", List{"perm_stock_product", "delete_stock"});
    listed("Product");
    screens->_delete_stock_item("Product");
    EXPECT_EQ(last_box().title, "Yetki Hatası");
    EXPECT_EQ(last_box().text, "Bu kaydı silmeye yetkiniz yok.\n(Yönetici onayı gerekir)");
    host->user_.set("permissions", List{"delete_all"});
    screens->_delete_stock_item("Product");
    EXPECT_EQ(last_box().text, "Bu işlemi (Stok Silme) yapmaya yetkiniz yok.\nSadece Yöneticiler silebilir.");

    host->user_ = Map{{"role", "admin"}, {"name", "Yönetici"}};
    // No list at all means no limit on depots. An empty list is different: later tests use it for
    // a user without access to any depot.
    host->depots.reset();
    StockStatusPage& p = listed("Product", 0);
    screens->_delete_stock_item("Product");
    EXPECT_EQ(last_box().kind, "warning");
    EXPECT_EQ(last_box().text, "Barkodlu stok grupları buradan silinemez.\nLütfen 'Manuel çıkış' veya 'Satış' işlemi yapın.");
    EXPECT_EQ(stock::to_float(stock_row(piece).get("is_deleted")), 0);

    select_row(p.stock_table, 1);
    // A declined question must leave the row live; the same call answered with yes then deletes
    // it.
    prompter.answers.push_back(false);
    screens->_delete_stock_item("Product");
    EXPECT_EQ(last_box().kind, "question");
    EXPECT_EQ(last_box().text, "'Kolye' - confirm_delete_prompt");
    EXPECT_EQ(stock::to_float(stock_row(bulk).get("is_deleted")), 0);
    prompter.answers.push_back(true);
    screens->_delete_stock_item("Product");
    const Row gone = stock_row(bulk);
    EXPECT_EQ(stock::to_float(gone.get("is_deleted")), 1);
    // Deleting sets the flag and leaves the quantity alone, so the row still tells how much there
    // was.
    EXPECT_DOUBLE_EQ(stock::to_float(gone.get("quantity")), 3);
    EXPECT_EQ(last_status(), "Stock item 'Kolye' deleted.");
    EXPECT_EQ(host->calls, (Texts{"update_all_displays"}));

    // The row went meanwhile: the failure box.
    prompter.answers.push_back(true);
    // The page has not been refilled, so its selected line still stands for the row deleted a
    // moment ago. The second attempt must report failure and not a second success.
    screens->_delete_stock_item("Product");
    EXPECT_EQ(last_box().kind, "critical");
    EXPECT_EQ(last_box().text, "Failed to delete Kolye from stock.");
}

TEST_F(StockActionsTest, DeletingAGroupedLineDeletesTheRowItCarriesOnly) {
    const std::string d = add_depot("Vitrin");
    const std::string first = add_row("Ziynet", d, "Ata", 2, 10);
    const std::string second = add_row("Ziynet", d, "Ata", 3, 11, 0, "", "2026-01-02 10:00:00");
    StockStatusPage& p = listed("Ziynet");
    prompter.answers.push_back(true);
    // The two rows, 2 and 3 pieces, share one line, which carries the id of the first. After the
    // delete the second row remains and the line reads 3.
    screens->_delete_stock_item("Ziynet");
    EXPECT_EQ(stock::to_float(stock_row(first).get("is_deleted")), 1);
    EXPECT_EQ(stock::to_float(stock_row(second).get("is_deleted")), 0);
    screens->_update_generic_stock_list("Ziynet");
    EXPECT_EQ(p.stock_table->item(0, 2)->text().toStdString(), "3");
}

// ---- manual entry and exit -----------------------------------------------------------------

// Fills the manual stock form as a person would and presses OK.
std::function<int(QDialog&)> fill_manual(const std::string& product, const std::string& qty,
                                         const std::string& price, const std::string& desc) {
    // Captures copies because the handler runs later, when the form opens, and the caller's
    // temporary strings are gone by then.
    return [=](QDialog& d) {
        // A cast to a reference throws if some other dialog opens, so a test cannot pass with the
        // wrong form.
        auto& form = dynamic_cast<ManualStockDialog&>(d);
        form.product_combo->setEditText(QString::fromStdString(product));
        form.qty_entry->setText(QString::fromStdString(qty));
        form.price_entry->setText(QString::fromStdString(price));
        form.desc_entry->setText(QString::fromStdString(desc));
        return static_cast<int>(QDialog::Accepted);
    };
}

TEST_F(StockActionsTest, ManualEntryAndExitBookThroughTheFormAndReport) {
    add_depot("Vitrin");
    host->depots = Texts{"Vitrin"};
    add_definition("Scrap", "Hurda 22");
    host->user_.set("name", "Ayşe");
    build("Scrap");
    // The quantity is typed with a decimal comma and must be booked as 12.5. A price of 0 does not
    // stop an entry.
    prompter.dialogs.push_back(fill_manual("Hurda 22", "12,5", "0", ""));
    screens->_manual_stock_action("Scrap", "In");
    EXPECT_EQ(prompter.shown.back().kind, "dialog");
    EXPECT_EQ(prompter.shown.back().title, "Manuel Hurda Girişi (Ekleme)");
    EXPECT_EQ(last_status(), "işlem Başarılı: Hurda 22");
    EXPECT_DOUBLE_EQ(count("SELECT SUM(quantity) AS n FROM stock_items WHERE profile_id = %s"), 12.5);
    const auto line = db().fetch_one("SELECT * FROM stock_movements WHERE profile_id = %s", {profile_});
    ASSERT_TRUE(line);
    EXPECT_EQ(line->get("source").to_text(), "Dışarı");
    EXPECT_EQ(line->get("destination").to_text(), "Vitrin");
    EXPECT_EQ(line->get("user").to_text(), "Ayşe");

    // Asks for more than the 12.5 held. The movement count stays at 1, so the refused exit has
    // left no line.
    prompter.dialogs.push_back(fill_manual("Hurda 22", "20", "", ""));
    screens->_manual_stock_action("Scrap", "Out");
    EXPECT_EQ(last_box().kind, "warning");
    EXPECT_EQ(last_box().title, "Hata");
    EXPECT_EQ(last_box().text, "Yetersiz stok!");
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM stock_movements WHERE profile_id = %s"), 1);

    // A cancelled form and a zero quantity book nothing and say nothing.
    const std::size_t boxes = prompter.shown.size();
    // No handler is queued for this form, which the fake treats as a cancel.
    screens->_manual_stock_action("Scrap", "Out");
    prompter.dialogs.push_back(fill_manual("Hurda 22", "0", "", ""));
    screens->_manual_stock_action("Scrap", "Out");
    EXPECT_EQ(prompter.shown.size(), boxes + 2);  // the two forms
    // One redraw for four attempts: the first entry was booked, while the refused, cancelled and
    // zero exits changed nothing.
    EXPECT_EQ(host->calls, (Texts{"update_all_displays"}));
}

TEST_F(StockActionsTest, ManualStockWithoutDefinitionsDepotsOrAKnownDepotSaysWhy) {
    build("Ziynet");
    host->depots = Texts{};
    // Definitions and depots are both missing here, and the message is about definitions, so that
    // check comes first.
    screens->_manual_stock_action("Ziynet", "In");
    EXPECT_EQ(last_box().text, "önce ürün tanımlamalısınız.");
    add_definition("Ziynet", "Ata");
    screens->_manual_stock_action("Ziynet", "In");
    EXPECT_EQ(last_box().text, "Erişim izniniz olan depo bulunamadı.");
    // A depot that went while the form was open.
    host->depots = Texts{"Kapandı"};
    prompter.dialogs.push_back(fill_manual("Ata", "2", "10", ""));
    // Kapandı is in the allowed list but does not exist in the database. The form therefore opens
    // as usual and the booking itself fails, without leaving a stock row behind.
    screens->_manual_stock_action("Ziynet", "In");
    EXPECT_EQ(last_box().kind, "critical");
    EXPECT_EQ(last_box().title, "Hata");
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM stock_items WHERE profile_id = %s"), 0);
    EXPECT_TRUE(host->calls.empty());
}

TEST(ManualStockDialogTest, FormLabelsAndItsReadingOfTheNumbers) {
    ManualStockDialog scrap("Out", "Ziynet", {"Ata", "Resat"}, {"Vitrin"}, config::SafeLangDict());
    EXPECT_EQ(scrap.windowTitle().toStdString(), "Manuel Hurda Çıkışı (Düşme)");
    EXPECT_EQ(scrap.currency_combo->currentText().toStdString(), "TRY");
    EXPECT_EQ(scrap.price_entry->placeholderText().toStdString(), "Unit Price");
    struct Case {
        const char* qty;
        const char* price;
        double want_qty, want_price;
    } cases[] = {{"", "", 0, 0}, {"1,250", "10,5", 1.25, 10.5}, {"3", "x", 0, 0}, {"2.5", "", 2.5, 0}};
    // A comma counts as the decimal point, so 1,250 reads as 1.25. An unreadable price spoils the
    // whole reading: with x the valid quantity 3 becomes 0 too. An empty price does not; it counts
    // as 0 beside the quantity 2.5.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.qty) + " / " + c.price);
        scrap.qty_entry->setText(c.qty);
        scrap.price_entry->setText(c.price);
        const Map data = scrap.get_data();
        // The fallback of -1 matches no expected value, so a field that is missing or not a number
        // fails the check and cannot pass as 0.
        EXPECT_DOUBLE_EQ(data.get("quantity").to_number().value_or(-1), c.want_qty);
        EXPECT_DOUBLE_EQ(data.get("price").to_number().value_or(-1), c.want_price);
    }
    // A name outside the list is accepted and comes back exactly as typed, trailing blank
    // included.
    scrap.product_combo->setEditText("Yeni Ürün ");
    EXPECT_EQ(scrap.get_data().get("product").to_text(), "Yeni Ürün ");

    ManualStockDialog none("In", "Product", {}, {}, config::SafeLangDict());
    EXPECT_EQ(none.windowTitle().toStdString(), "Manuel Ürün Girişi (Ekleme)");
    EXPECT_EQ(none.get_data().get("depot").to_text(), "");
    QSignalSpy accepted(&none, &QDialog::accepted);
    // Return in the description field must accept the form once; the count would also catch a key
    // handled twice.
    QTest::keyClick(none.desc_entry, Qt::Key_Return);
    EXPECT_EQ(accepted.count(), 1);
}

// ---- quick gold batch ----------------------------------------------------------------------

std::function<int(QDialog&)> batch_result(Map data) {
    return [data](QDialog& d) {
        // Sets the result directly, so the dialog's own input handling plays no part in these
        // tests.
        dynamic_cast<payment::GoldBatchDialog&>(d).processed_data = data;
        return static_cast<int>(QDialog::Accepted);
    };
}

Map batch(List items, const std::string& depot, double grams) {
    return Map{{"items", items},
               {"depot", depot},
               {"total_qty", static_cast<std::int64_t>(items.size())},
               {"total_gram", grams}};
}

TEST_F(StockActionsTest, GoldEntryButtonsRunTheQuickBatchAndShowTheNewBarcodesAfterTheyAreStored) {
    add_depot("Vitrin");
    add_definition("Product", "Bilezik 22", 2500);
    std::vector<std::vector<std::string>> shown_barcodes;
    // A row count cannot be -1, so this value would show that the opener never ran.
    double stored_when_shown = -1;
    set_barcode_created_opener([&](const std::vector<std::string>& b, QWidget*) {
        shown_barcodes.push_back(b);
        // Counts the rows at the moment the barcodes are shown. A result of 1 proves that the
        // batch was already stored; showing them too early would give 0.
        stored_when_shown = count("SELECT COUNT(*) AS n FROM stock_items WHERE profile_id = %s");
    });
    build("Product");
    const Map piece{{"barcode", "G-1"}, {"type", "Bilezik 22"}, {"gram", 5.0}, {"karat", "22"}};
    prompter.dialogs.push_back(batch_result(batch({piece}, "Vitrin", 5)));
    // For gold the entry button leads to the batch dialog and not to the manual form; the cast in
    // the queued handler would throw otherwise.
    screens->_manual_stock_action("Product", "In");
    EXPECT_EQ(prompter.shown[0].kind, "dialog");
    EXPECT_EQ(shown_barcodes, (std::vector<std::vector<std::string>>{{"G-1"}}));
    EXPECT_EQ(stored_when_shown, 1);
    EXPECT_EQ(last_box().kind, "information");
    EXPECT_EQ(last_box().title, "Başarılı");
    EXPECT_EQ(last_box().text, "1 adet ürün 'Vitrin' deposuna işlendi.");
    const auto line = db().fetch_one("SELECT * FROM customer_history_events WHERE profile_id = %s", {profile_});
    ASSERT_TRUE(line);
    // The accounts picker has not been added yet, so the entry is booked under this default
    // person.
    EXPECT_EQ(line->get("person_full_name").to_text(), "Peşin Müşteri");

    // The exit goes to the person the accounts tab shows.
    auto* picker = host->add<QComboBox>("acc_search_combo");
    // A combo box has a line edit only while it is editable, and setEditText needs one, so this
    // call must come first.
    picker->setEditable(true);
    picker->setEditText("Ayşe Demir");
    prompter.dialogs.push_back(batch_result(batch({piece}, "Vitrin", 5)));
    screens->_manual_stock_action("Product", "Out");
    // Still the one call from the entry: an exit does not show barcodes as newly created.
    EXPECT_EQ(shown_barcodes.size(), 1u);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM stock_items WHERE profile_id = %s AND is_deleted = 0"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM customer_history_events WHERE profile_id = %s AND "
                    "person_full_name = 'Ayşe Demir'"),
              1);
    EXPECT_EQ(host->calls, (Texts{"update_all_displays", "update_all_displays"}));
}

TEST_F(StockActionsTest, GoldBatchWithoutDepotsOrThatFailsTellsTheUserAndBooksNothing) {
    build("Product");
    host->depots = Texts{};
    // The empty list stops the action before the dialog, which is why the warning is the only
    // thing recorded.
    screens->_open_gold_batch_dialog("Purchase");
    EXPECT_EQ(last_box().kind, "warning");
    EXPECT_EQ(last_box().title, "Hata");
    EXPECT_EQ(last_box().text, "Erişim izniniz olan hiçbir depo bulunamadı.");
    EXPECT_EQ(prompter.shown.size(), 1u);

    host->depots = Texts{"Kapandı"};
    bool opened = false;
    set_barcode_created_opener([&](const std::vector<std::string>&, QWidget*) { opened = true; });
    const Map piece{{"barcode", "G-1"}, {"type", "Bilezik"}, {"gram", 5.0}};
    prompter.dialogs.push_back(batch_result(batch({piece}, "Kapandı", 5)));
    // The depot passes the check for an empty list but does not exist, so the failure comes while
    // booking. No barcodes may be shown, and no history kept, for a batch that was not stored.
    screens->_open_gold_batch_dialog("Purchase");
    EXPECT_EQ(last_box().kind, "critical");
    EXPECT_EQ(last_box().title, "Hata");
    EXPECT_FALSE(opened);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM barcode_history WHERE profile_id = %s"), 0);
    EXPECT_TRUE(host->calls.empty());
}

}  // namespace
}  // namespace varnek::ui::test

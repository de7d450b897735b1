// The barcode choosers: which pieces the sale selection offers, its count
// and confirmation, the automatic choice without the barcode system, and
// the two small list dialogs.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "barcode_fixture.h"
#include "ui/dialogs/barcodes/barcode_selection_dialogs.h"

namespace varnek::ui::barcodes::test {
namespace {

// Drives the sale selection dialog over a small fixed stock, mostly by ticking rows and clicking
// its buttons without showing it. SetUp stores three pieces that qualify and several that miss by
// one condition, so a wrong filter shows up as an extra row. Tests that need the dialog to act by
// itself go through run(), which executes it modally with a time limit. The dialog's message boxes
// land in the prompter, where the tests count and read them. The last test covers the two list
// dialogs, which take their rows from the caller instead of the stock.
class SaleSelection : public BarcodeDbTest {
protected:
    void SetUp() override {
        BarcodeDbTest::SetUp();
        add_depot("Merkez");
        add_depot("Vitrin");
        // The insert order and the creation times agree, giving B1, B2, B3. The weights try the
        // two-decimal display: 2.456 shows as 2.46 and 3.1 as 3.10.
        add_stock("Merkez", "Bilezik", 1, "B1", 5, "2026-01-01 10:00:00");
        add_stock("Merkez", "Bilezik", 1, "B2", 2.456, "2026-01-02 10:00:00");
        add_stock("Merkez", "Bilezik", 1, "B3", 3.1, "2026-01-03 10:00:00");
        // Not offered: another depot, no quantity, no barcode, another
        // product, a name that differs only in case.
        add_stock("Vitrin", "Bilezik", 1, "V1", 4);
        add_stock("Merkez", "Bilezik", 0, "Z0", 4);
        add_stock("Merkez", "Bilezik", -1, "N1", 4);
        add_stock("Merkez", "Bilezik", 3, "", 0);
        add_stock("Merkez", "Kolye", 1, "K1", 4);
        add_stock("Merkez", "bilezik", 1, "LC1", 4);
    }
    // The dialog is a child of the window but owned by the test, so it must be destroyed before
    // TearDown resets the window. A local in the test body is.
    std::unique_ptr<BarcodeSaleSelectionDialog> make(int n, QWidget* parent = nullptr) {
        return std::make_unique<BarcodeSaleSelectionDialog>("Bilezik", n, m().stock, "Merkez", window->lang(),
                                                            &m().products, parent ? parent : window.get());
    }
    // The tick box is a cell widget, not an item, so it has to be fetched with cellWidget().
    // setChecked() signals only a change, so ticking a ticked row does nothing.
    static void tick(BarcodeSaleSelectionDialog& d, int row, bool on = true) {
        qobject_cast<QCheckBox*>(d.table->cellWidget(row, 0))->setChecked(on);
    }
    static void ok(BarcodeSaleSelectionDialog& d) { d.buttons->button(QDialogButtonBox::Ok)->click(); }
    // Runs the dialog modally, cancelling it after a while if it does not end.
    static int run(QDialog& d) {
        // The timer is bound to d and dies with it, but an early accept does not stop it. It could
        // still reject d in a later event loop, so callers compare the returned code and read the
        // selection right after run().
        QTimer::singleShot(400, &d, [&d] { d.reject(); });
        return d.exec();
    }
};

TEST_F(SaleSelection, OffersThisProductsPiecesInThisDepotInStockOrder) {
    auto d = make(2);
    EXPECT_EQ(d->windowTitle().toStdString(), "Barkod Secimi: Bilezik");
    EXPECT_EQ(d->minimumWidth(), 600);
    EXPECT_EQ(d->minimumHeight(), 500);
    const auto labels = d->findChildren<QLabel*>();
    // findChildren lists the labels in the order they were added, so the prompt is labels[0] and
    // the other one is lbl_status.
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->text().toStdString(), "Lutfen <b>2 adet</b> 'Bilezik' seciniz:");
    // Before the first tick the status gives the count alone; after it, the count and the target,
    // as in "1 / 2".
    EXPECT_EQ(d->lbl_status->text().toStdString(), "Secilen: 0");
    ASSERT_EQ(d->table->rowCount(), 3);
    const char* expected[][2] = {{"B1", "5.00"}, {"B2", "2.46"}, {"B3", "3.10"}};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(cell(d->table, r, 1), expected[r][0]);
        EXPECT_EQ(cell(d->table, r, 2), expected[r][1]);
        ASSERT_TRUE(qobject_cast<QCheckBox*>(d->table->cellWidget(r, 0)));
        EXPECT_FALSE(qobject_cast<QCheckBox*>(d->table->cellWidget(r, 0))->isChecked());
    }
    EXPECT_EQ(d->table->horizontalHeaderItem(0)->text().toStdString(), "Sec");
    EXPECT_TRUE(d->buttons->button(QDialogButtonBox::Ok)->isDefault());
}

TEST_F(SaleSelection, ExactlyNTickedRowsAreConfirmedTopDown) {
    auto d = make(2);
    // The rows are ticked from the bottom so that the order of ticking differs from the order of
    // the rows. The status passes from one of two in black to three of two in red.
    tick(*d, 2);
    EXPECT_EQ(d->lbl_status->text().toStdString(), "Secilen: 1 / 2");
    EXPECT_EQ(d->lbl_status->styleSheet().toStdString(), "color: black;");
    tick(*d, 1);
    tick(*d, 0);
    EXPECT_EQ(d->lbl_status->text().toStdString(), "Secilen: 3 / 2");
    EXPECT_EQ(d->lbl_status->styleSheet().toStdString(), "color: red; font-weight: bold;");
    ok(*d);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "Hata");
    EXPECT_EQ(prompter.shown[0].text, "Tam olarak 2 adet secmelisiniz.");
    // 0 is both the initial result and QDialog::Rejected, so this shows only that the dialog was
    // not accepted.
    EXPECT_EQ(d->result(), 0);
    EXPECT_TRUE(d->get_selected_barcodes().empty());

    // Without row 1 the rows 0 and 2 remain, which is two of two: the status turns green and OK
    // goes through with B1 and B3.
    tick(*d, 1, false);
    EXPECT_EQ(d->lbl_status->styleSheet().toStdString(), "color: green; font-weight: bold;");
    ok(*d);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // Ticked bottom-up, returned top-down.
    EXPECT_EQ(d->get_selected_barcodes(), (std::vector<std::string>{"B1", "B3"}));
}

TEST_F(SaleSelection, CancelLeavesNothingChosen) {
    auto d = make(1);
    // One tick is exactly what was asked, so the empty selection below comes from the cancel and
    // not from a wrong count.
    tick(*d, 0);
    d->buttons->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_TRUE(d->get_selected_barcodes().empty());
}

TEST_F(SaleSelection, WithoutBarcodesTheFirstNAreChosenAtOnce) {
    set_barcode_system(false);
    auto d = make(2);
    // The time limit in run() would give Rejected, so Accepted proves that the dialog ended itself
    // without a click.
    EXPECT_EQ(run(*d), QDialog::Accepted);
    EXPECT_EQ(d->get_selected_barcodes(), (std::vector<std::string>{"B1", "B2"}));
    EXPECT_TRUE(prompter.shown.empty());

    // Fewer pieces than asked: the warning, every row ticked, and only
    // Cancel leads on.
    auto short_of = make(5);
    // Five are asked and three are in stock, so nothing accepts the dialog and the time limit in
    // run() cancels it.
    EXPECT_EQ(run(*short_of), QDialog::Rejected);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "Hata");
    EXPECT_EQ(prompter.shown[0].text, "Yeterli stok bulunamadi.");
    for (int r = 0; r < 3; ++r) EXPECT_TRUE(qobject_cast<QCheckBox*>(short_of->table->cellWidget(r, 0))->isChecked());
    // Ticks alone are not a choice: the selection stays empty until the dialog is accepted.
    EXPECT_TRUE(short_of->get_selected_barcodes().empty());

    // Nothing asked: accepted at once with nothing.
    auto none = make(0);
    EXPECT_EQ(run(*none), QDialog::Accepted);
    EXPECT_TRUE(none->get_selected_barcodes().empty());
}

TEST_F(SaleSelection, ZeroPiecesWithBarcodesAndAParentWithoutSettings) {
    auto zero = make(0);
    // No ticked rows match a target of 0, so the exact-count rule is met and OK accepts without a
    // box.
    ok(*zero);
    EXPECT_EQ(zero->result(), QDialog::Accepted);
    EXPECT_TRUE(zero->get_selected_barcodes().empty());

    // A parent that is no window: the barcode system counts as on.
    set_barcode_system(false);
    // Declared before the dialog so that it is destroyed after it. The other way round the parent
    // would delete its child first and the unique_ptr would delete it again.
    QWidget stranger;
    auto d = make(2, &stranger);
    EXPECT_TRUE(d->use_barcode);
    // With the system counted as on there is no automatic choice, so the time limit ends the
    // dialog.
    EXPECT_EQ(run(*d), QDialog::Rejected);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(SaleSelection, OneRowOfSeveralAndTheReadOnlyList) {
    std::vector<db::Record> items;
    for (const char* depot : {"Merkez", "Vitrin"})
        items.push_back(db::records::StockItem().make(
            {{"item_type", Value("Bilezik")}, {"depot_name", Value(depot)}, {"quantity", Value(1.0)}}));
    BarcodeSelectionDialog choice(items, window.get());
    EXPECT_EQ(choice.windowTitle().toStdString(), "Ürün Seçimi");
    ASSERT_EQ(choice.list->count(), 2);
    EXPECT_EQ(choice.list->item(0)->text().toStdString(), "Bilezik - Merkez (1.0)");
    // Row -1 clears the current row. OK still accepts afterwards, so a caller has to check the
    // optional and not only the dialog's result.
    choice.list->setCurrentRow(-1);
    EXPECT_FALSE(choice.get_selected_item().has_value());
    choice.buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(choice.result(), QDialog::Accepted);
    EXPECT_FALSE(choice.get_selected_item().has_value());

    BarcodeSelectionDialog twice(items, window.get());
    twice.list->setCurrentRow(1);
    // Emitting the signal by hand stands for activating the row with mouse or keyboard; it accepts
    // the dialog without the OK button.
    emit twice.list->itemActivated(twice.list->item(1));
    EXPECT_EQ(twice.result(), QDialog::Accepted);
    ASSERT_TRUE(twice.get_selected_item());
    EXPECT_EQ(twice.get_selected_item()->text("depot_name"), "Vitrin");

    StockBarcodeListDialog list("Bilezik", "Merkez", {"B1", "B2"}, window.get());
    EXPECT_EQ(list.windowTitle().toStdString(), "Barkod Listesi: Bilezik");
    ASSERT_EQ(list.list->count(), 2);
    EXPECT_EQ(list.list->item(1)->text().toStdString(), "B2");
    EXPECT_EQ(list.close_button->text().toStdString(), "Kapat");
    EXPECT_TRUE(list.close_button->isDefault());
    list.close_button->click();
    EXPECT_EQ(list.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace varnek::ui::barcodes::test

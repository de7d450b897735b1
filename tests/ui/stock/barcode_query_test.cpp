// The barcode query: a piece's seven record rows and its movements, the
// unknown code, blanks and a failed read; and its opener on the search
// page's button.

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "definitions_fixture.h"
#include "modules/stock/barcode_history_manager.h"
#include "ui/stock/barcode_query_dialog.h"

namespace varnek::ui::test {
namespace {

// Works on the barcode history of the opened window's services, so the tests call open() before
// they use history(). Pieces are written through that manager and read back through the dialog's
// two tables.
class BarcodeQueryTest : public DefinitionsTest {
protected:
    stock::BarcodeHistoryManager& history() { return window->services().barcode_history_manager; }
    // Reads a whole table row as text. Each cell must hold an item, and `r` must be an existing
    // row.
    std::vector<std::string> row(QTableWidget* t, int r) {
        std::vector<std::string> out;
        for (int c = 0; c < t->columnCount(); ++c) out.push_back(t->item(r, c)->text().toStdString());
        return out;
    }
};

TEST_F(BarcodeQueryTest, ShowsThePiecesRecordAndMovements) {
    // B-100 is bought and moved but stays in stock; B-200 is bought and sold. Between them they
    // cover both states and both forms of the sale price.
    open();
    history().register_buy("B-100", "Bilezik", 2.5, "22", "Toptancı", 250, "Alış");
    history().log_movement("B-100", "Kasa", "Vitrin", "Depo Transferi (Bilezik)", "Ayşe");
    history().register_buy("B-200", "Yüzük", 5.0, "14", "Toptancı", 1000, "Alış");
    history().register_sell("B-200", "Ali Veli", 1234.5, "Satış");

    // The dialog lives on the stack although the window is its parent. It is destroyed at the end
    // of the test, before the window could delete it.
    BarcodeQueryDialog d(history(), window.get());
    EXPECT_EQ(d.windowTitle(), "Barkod Sorgulama");
    d.barcode_input->setText("  B-100 ");
    d._search();
    ASSERT_EQ(d.info_table->rowCount(), 7);
    // Weights carry one decimal and a unit, prices two decimals: 2.5 becomes "2.5 gr" and 250
    // becomes "250.00". A piece not yet sold shows "-" as its sale price.
    const std::vector<std::vector<std::string>> expected = {
        {"Barkod", "B-100"},        {"Ürün", "Bilezik"},  {"Gram", "2.5 gr"},  {"Ayar", "22"},
        {"Durum", "STOKTA"},        {"Alış Fiyatı", "250.00"}, {"Satış Fiyatı", "-"}};
    for (int r = 0; r < 7; ++r) EXPECT_EQ(row(d.info_table, r), expected[r]);
    ASSERT_EQ(d.history_table->columnCount(), 4);
    // Only a minimum is asked for, which keeps `last` from being -1. The transfer was logged after
    // the purchase and is expected in the last row, so the newest movement comes last.
    ASSERT_GE(d.history_table->rowCount(), 1);
    const int last = d.history_table->rowCount() - 1;
    EXPECT_EQ(row(d.history_table, last)[1], "Depo Transferi (Bilezik)");
    EXPECT_EQ(row(d.history_table, last)[2], "Kasa -> Vitrin");
    EXPECT_EQ(row(d.history_table, last)[3], "Ayşe");

    d.barcode_input->setText("B-200");
    d._search();
    EXPECT_EQ(row(d.info_table, 2)[1], "5.0 gr");
    EXPECT_EQ(row(d.info_table, 4)[1], "SATILDI");
    // 1234.5 is padded to two decimals and gets no thousands separator.
    EXPECT_EQ(row(d.info_table, 6)[1], "1234.50");

    // Blank: the result stays; unknown: both tables emptied, then the box.
    d.barcode_input->setText("   ");
    d._search();
    EXPECT_EQ(d.info_table->rowCount(), 7);
    d.barcode_input->setText("YOK-1");
    d._search();
    EXPECT_EQ(d.info_table->rowCount(), 0);
    EXPECT_EQ(d.history_table->rowCount(), 0);
    // The count covers the whole test, so a single warning also shows that the two hits and the
    // blank search raised none.
    ASSERT_EQ(boxes_of("warning").size(), 1u);
    EXPECT_EQ(boxes_of("warning")[0].title, "Bulunamadı");
    EXPECT_EQ(boxes_of("warning")[0].text, "Kayıt yok.");
}

TEST_F(BarcodeQueryTest, OneEnterRunsOneQuery) {
    open();
    BarcodeQueryDialog d(history(), window.get());
    d.show();
    d.barcode_input->setText("YOK-1");
    // In a Qt dialog, Enter can both signal the line edit and click a default button. The unknown
    // code makes each query show a warning, so a doubled query would count two.
    QTest::keyClick(d.barcode_input, Qt::Key_Return);
    EXPECT_EQ(boxes_of("warning").size(), 1u);
}

TEST_F(BarcodeQueryTest, AFailedReadIsShownAsAnError) {
    open();
    BarcodeQueryDialog d(history(), window.get());
    // Renaming the table makes the read fail in the database itself. The name is put back before
    // the first assertion, because a failing ASSERT leaves the test at once.
    db().execute("ALTER TABLE barcode_history RENAME TO barcode_history_away");
    d.barcode_input->setText("B-1");
    d._search();
    db().execute("ALTER TABLE barcode_history_away RENAME TO barcode_history");
    ASSERT_EQ(boxes_of("critical").size(), 1u);
    EXPECT_EQ(boxes_of("critical")[0].title, "Hata");
}

TEST_F(BarcodeQueryTest, TheSearchPagesButtonOpensANewQueryEachTime) {
    open();
    // The step is run twice, and each run must leave its own dialog entry with the prompter.
    window->run_step(Step::open_barcode_query_dialog);
    window->run_step(Step::open_barcode_query_dialog);
    int opened = 0;
    for (const auto& s : prompter.shown)
        if (s.kind == "dialog" && s.title == "Barkod Sorgulama") ++opened;
    EXPECT_EQ(opened, 2);
}

}  // namespace
}  // namespace varnek::ui::test

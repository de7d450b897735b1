// The Taxes sub-tab on the fake host: its two tables, empty when built and
// filled from the event loop 100 ms later; the ledger's 50 newest rows;
// no editing in place; a declined delete.

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "core/db/records.h"
#include "core/json.h"
#include "settings_fixture.h"

namespace varnek::ui::test {
namespace {

// Tests the sub-tab as the settings fixture builds it, reaching it as the widget at position 1.
// Rows are stored before build(), and the tables fill later from the event loop, so a test has to
// wait with QTRY_COMPARE before it touches a cell. After that the tests use mouse events and
// button clicks, and check both the widgets and the definitions manager.
class TaxesTab : public SettingsTest {
protected:
    std::string add_tax(const std::string& name, double rate) {
        const db::Record t = db::records::TaxDefinition().make(
            Map{{"name", name}, {"rate", rate}, {"type", "percent"}, {"active", true}, {"country", "TR"}});
        definitions->add_item(t);
        return t.text("id");
    }
    // Inserts an application whose minute shows up in its time and in its customer name, so a row
    // can be recognised by either. The minute is padded to two digits and must stay below 60.
    void add_application(int minute) {
        db().execute(
            "INSERT INTO tax_applications (id, source_table, source_id, profile_id, subtotal, tax_total, grand_total, "
            "currency, snapshot_json, created_at) VALUES (%s, 'sales', %s, %s, 100, 20, 120, 'TRY', %s, %s)",
            {varnek::test::new_id(), varnek::test::new_id(), profile_,
             json::dump(Map{{"customer_name", "Müşteri " + std::to_string(minute)}}),
             "2025-01-02 10:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + ":00"});
    }
    // Searches this sub-tab only, so an equal caption elsewhere on the page cannot match. The
    // result is null when no button has the caption, and the callers use it without a check.
    QPushButton* button(const std::string& caption) {
        for (auto* b : tabs().widget(1)->findChildren<QPushButton*>())
            if (b->text().toStdString() == caption) return b;
        return nullptr;
    }
};

TEST_F(TaxesTab, TablesAreEmptyWhenBuiltAndFilledFromTheEventLoop) {
    add_tax("KDV", 20);
    // One more than the ledger shows, so that exactly one row has to be left out.
    for (int m = 0; m < 51; ++m) add_application(m);
    QElapsedTimer since_build;
    // Started before the build, so the measured time is never shorter than the tab's own wait has
    // been running.
    since_build.start();
    SettingsPage& p = build();
    QTableWidget* definitions_table = p.tax_definitions_table;
    QTableWidget* ledger = p.tax_ledger_table;
    ASSERT_TRUE(definitions_table && ledger);
    EXPECT_TRUE(tabs().widget(1)->isAncestorOf(definitions_table));
    EXPECT_TRUE(tabs().widget(1)->isAncestorOf(ledger));
    // No event has been processed since the build, so rows here would mean the tables were filled
    // while being built.
    EXPECT_EQ(definitions_table->rowCount(), 0);
    EXPECT_EQ(ledger->rowCount(), 0);
    QApplication::processEvents();
    // A slow build (sanitizers, a loaded machine) may pass the 100 ms
    // before this turn of the loop; only a quick one can see the wait.
    if (since_build.elapsed() < 90) {
        EXPECT_EQ(ledger->rowCount(), 0) << "not before 100 ms";
    }
    // Keeps the event loop running until the rows arrive, for at most 3 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(ledger->rowCount(), 50, 3000);
    // Checked without a further wait, so the definitions must be in place by the time the ledger
    // is.
    EXPECT_EQ(definitions_table->rowCount(), 1);
    EXPECT_EQ(ledger->item(0, 0)->text(), "02.01.2025 10:50");
    EXPECT_EQ(ledger->item(0, 2)->text(), "Müşteri 50");
    // Minutes 50 down to 1 make the 50 rows; minute 0, the oldest, is missing.
    EXPECT_EQ(ledger->item(49, 0)->text(), "02.01.2025 10:01");

    EXPECT_EQ(definitions_table->columnCount(), 3);
    EXPECT_EQ(definitions_table->horizontalHeaderItem(2)->text(), "Value (Rate/Amount)");
    EXPECT_EQ(ledger->columnCount(), 7);
    EXPECT_EQ(ledger->horizontalHeaderItem(6)->text(), "Grand Total");
    EXPECT_EQ(definitions_table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(definitions_table->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(definitions_table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
}

TEST_F(TaxesTab, ADoubleClickOpensNoEditor) {
    add_tax("KDV", 20);
    add_application(5);
    SettingsPage& p = build();
    // The page needs a size, and has to be visible with this sub-tab in front, for the cells to
    // have real positions to click.
    p.resize(900, 700);
    p.show();
    tabs().setCurrentIndex(1);
    QTRY_COMPARE_WITH_TIMEOUT(p.tax_ledger_table->rowCount(), 1, 3000);
    for (QTableWidget* t : {p.tax_definitions_table.data(), p.tax_ledger_table.data()}) {
        const QRect cell = t->visualItemRect(t->item(0, 0));
        // Item views receive the mouse on their viewport, and visualItemRect is given in viewport
        // coordinates.
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, cell.center());
        // An open text editor of a cell would be a line edit inside the viewport.
        EXPECT_TRUE(t->viewport()->findChildren<QLineEdit*>().isEmpty());
        EXPECT_EQ(t->item(0, 0)->text(), t == p.tax_ledger_table ? "02.01.2025 10:05" : "KDV");
    }
}

TEST_F(TaxesTab, ButtonsReachTheTaxHandlersAndADeclinedDeleteKeepsTheDefinition) {
    add_tax("KDV", 20);
    SettingsPage& p = build();
    QTRY_COMPARE_WITH_TIMEOUT(p.tax_definitions_table->rowCount(), 1, 3000);
    p.tax_definitions_table->selectRow(0);
    // Queued before the click, because the question is asked and answered while click() runs.
    prompter.answers.push_back(false);
    button("Delete")->click();
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().title, "Sil");
    EXPECT_EQ(prompter.shown.back().text, "Vergi tanımı silinsin mi?");
    EXPECT_EQ(definitions->get_all().size(), 1u);
    EXPECT_EQ(p.tax_definitions_table->rowCount(), 1);

    add_tax("ÖTV", 5);
    // The refresh is immediate: the new row is there when click() returns, unlike the delayed
    // first fill.
    button("Refresh Table")->click();
    EXPECT_EQ(p.tax_definitions_table->rowCount(), 2);
    EXPECT_EQ(button("Delete")->objectName(), "dangerButton");
}

}  // namespace
}  // namespace varnek::ui::test

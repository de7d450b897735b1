// The per-kind stock tab set of the real window: its six tabs, the
// transfer page (filled by the depot refresh, its whole-piece rules, its
// moves and refusals) and the stock value report page.

#include <QPlainTextEdit>
#include <QPushButton>
#include <QValidator>

#include "depots_fixture.h"
#include "modules/stock/stock_value_report.h"
#include "ui/stock/stock_tab_set.h"

namespace varnek::ui::test {
namespace {

// The tests find widgets through the stock category's map, by kind and then by name, the same
// entries the tab set's handlers are expected to use. Nothing is cached, so after a second build
// of a kind the helpers return the newer widgets.
class StockTabSetTest : public DepotsTest {
protected:
    // The kind's tab set, held by the stock category as the window would.
    QTabWidget* build(const std::string& kind) {
        QTabWidget* set = window->ui_builder->create_generic_stock_tab(kind);
        stock().addTab(set, QString::fromStdString(kind));
        return set;
    }
    template <typename W>
    W* w(const std::string& kind, const std::string& name) {
        // qobject_cast gives null when the entry is not a W, so the type asked for must fit the
        // widget registered under that name.
        return qobject_cast<W*>(stock().stock_widgets[kind][name].data());
    }
    QComboBox* combo(const std::string& kind, const std::string& name) { return w<QComboBox>(kind, "transfer." + name); }
    QLineEdit* quantity(const std::string& kind) { return w<QLineEdit>(kind, "transfer.quantity_entry"); }
    // The source is set first because choosing it refills the product list, which would undo an
    // earlier product choice.
    void fill(const std::string& kind, const std::string& source, const std::string& dest, const std::string& product,
              const std::string& qty) {
        combo(kind, "source_combo")->setCurrentText(QString::fromStdString(source));
        combo(kind, "dest_combo")->setCurrentText(QString::fromStdString(dest));
        combo(kind, "product_combo")->setCurrentText(QString::fromStdString(product));
        // Setting a text that a fixed list does not contain leaves the combo unchanged. The
        // product is then added by hand, so the handler can also be tested with something the list
        // does not offer.
        if (combo(kind, "product_combo")->currentText().toStdString() != product) {
            combo(kind, "product_combo")->addItem(QString::fromStdString(product));
            combo(kind, "product_combo")->setCurrentText(QString::fromStdString(product));
        }
        quantity(kind)->setText(QString::fromStdString(qty));
    }
    // Presses the page's transfer button.
    void press_transfer(const std::string& kind) {
        // The transfer page is the fifth tab, index 4, and its button is known by its object name.
        // Clicking it also tests the connection to the handler.
        for (QPushButton* b : w<QTabWidget>(kind, "tab_widget")->widget(4)->findChildren<QPushButton*>())
            if (b->objectName() == "primaryButton") b->click();
    }
};

TEST_F(StockTabSetTest, SixTabsPerKindAndTheLastBuiltTakesOver) {
    open();
    // Only the definition tab's label key differs between the kinds; the other five labels are the
    // same.
    const std::map<std::string, std::string> definitions = {
        {"Product", "add_product_definition"}, {"Scrap", "scrap_definition"}, {"Ziynet", "ziynet_definition"}};
    for (const auto& [kind, definition] : definitions) {
        SCOPED_TRACE(kind);
        QTabWidget* set = build(kind);
        ASSERT_EQ(set->count(), 6);
        std::vector<std::string> labels;
        for (int i = 0; i < set->count(); ++i) labels.push_back(set->tabText(i).toStdString());
        // Labels are compared through text() and not as literals, so the check does not depend on
        // the chosen language.
        EXPECT_EQ(labels, (std::vector<std::string>{text("stock_status"), text(definition.c_str()),
                                                    text("sales_pos_tab"), text("purchase_pos_tab"),
                                                    text("depot_transfer_tab"), text("stock_value_report")}));
        EXPECT_EQ(w<QTabWidget>(kind, "tab_widget"), set);
        // Ancestry proves that the registered widget really sits on this set's page, not merely
        // that some widget has that name.
        EXPECT_TRUE(set->widget(4)->isAncestorOf(combo(kind, "source_combo")));
        EXPECT_TRUE(set->widget(5)->isAncestorOf(w<QPlainTextEdit>(kind, "report_display")));
    }
    // A second tab set of a kind takes the handlers' widgets over.
    QTabWidget* again = build("Scrap");
    EXPECT_TRUE(again->widget(4)->isAncestorOf(combo("Scrap", "source_combo")));
    EXPECT_TRUE(again->widget(5)->isAncestorOf(w<QPlainTextEdit>("Scrap", "report_display")));
}

TEST_F(StockTabSetTest, QuantityTakesWholePiecesForGoldAndZiynetAndGramsForScrap) {
    open();
    for (const char* kind : {"Product", "Scrap", "Ziynet"}) build(kind);
    struct Case {
        std::string kind, typed;
        bool accepted;
    };
    // Scrap takes up to three decimals, with a comma allowed: "2,125" passes and "2.1255" does
    // not. For pieces the typed text itself must be whole, so even "1.0" is refused although its
    // value is 1.
    const std::vector<Case> cases = {{"Scrap", "2,125", true}, {"Scrap", "2.1255", false}, {"Product", "12", true},
                                     {"Product", "2,5", false}, {"Ziynet", "3", true},     {"Ziynet", "1.0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind + " " + c.typed);
        // validate() takes its text and cursor position by non-const reference, so each case needs
        // its own local copies.
        QString typed = QString::fromStdString(c.typed);
        int pos = 0;
        // Comparing with Acceptable makes an Intermediate answer, meaning text that is not
        // finished yet, count as refused too.
        EXPECT_EQ(quantity(c.kind)->validator()->validate(typed, pos) == QValidator::Acceptable, c.accepted);
    }
}

TEST_F(StockTabSetTest, TheDepotRefreshFillsTheFormAndTheSourceListsItsProducts) {
    open();
    const std::string ana = add_depot("Ana"), vitrin = add_depot("Vitrin");
    row("Scrap", ana, "Hurda 22", 3, 100);
    row("Scrap", ana, "Hurda 14", 0, 100);  // emptied: not offered
    row("Scrap", vitrin, "Hurda 18", 1, 100);
    build("Scrap");
    // The form is filled by the depot refresh, so the refresh has to come after the page is built.
    refresh();
    // The default depot beside the two.
    EXPECT_EQ(items(combo("Scrap", "source_combo")), (std::vector<std::string>{"Ana", "Merkez", "Vitrin"}));
    EXPECT_EQ(items(combo("Scrap", "dest_combo")), (std::vector<std::string>{"Ana", "Merkez", "Vitrin"}));
    // "Ana" is first in the list and so the selected source, which is why only its product is
    // offered.
    EXPECT_EQ(items(combo("Scrap", "product_combo")), (std::vector<std::string>{"Hurda 22"}));
    // Choosing another source is enough to refill the products; no second refresh is needed.
    combo("Scrap", "source_combo")->setCurrentText("Vitrin");
    EXPECT_EQ(items(combo("Scrap", "product_combo")), (std::vector<std::string>{"Hurda 18"}));
}

TEST_F(StockTabSetTest, TransfersMoveBulkAtCostAndPiecesByBarcode) {
    open();
    const std::string ana = add_depot("Ana"), vitrin = add_depot("Vitrin");
    // The two dates decide the cost, because the oldest stock leaves first. Taking 2.5 gives 1 x
    // 100 + 1.5 x 400 = 700, or 280 each; newest first would give 850, or 340 each.
    row("Scrap", ana, "Hurda 22", 1, 100, "", "2026-01-01 10:00:00");
    row("Scrap", ana, "Hurda 22", 2, 400, "", "2026-01-02 10:00:00");
    // Each gold piece needs both a stock row and a buy record in the barcode history.
    for (const char* code : {"P1", "P2"}) {
        row("Product", ana, "Bilezik", 1, 1000, code);
        window->services().barcode_history_manager.register_buy(code, "Bilezik", 5, "22", "Toptancı", 1000, "Alış");
    }
    build("Scrap");
    build("Product");
    refresh();
    fill("Scrap", "Ana", "Vitrin", "Hurda 22", "2,5");
    press_transfer("Scrap");
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(status(), "Transfer Başarılı.");
    // A successful transfer clears the quantity, so a second press cannot repeat it by accident.
    EXPECT_TRUE(quantity("Scrap")->text().isEmpty());
    EXPECT_DOUBLE_EQ(held("Scrap", ana, "Hurda 22"), 0.5);
    EXPECT_DOUBLE_EQ(held("Scrap", vitrin, "Hurda 22"), 2.5);
    // This query names only the depot, so it must run before the gold transfer puts a second row
    // there.
    const auto moved = db().fetch_one("SELECT purchase_price_base AS c FROM stock_items WHERE depot_id = %s", {vitrin});
    EXPECT_NEAR(moved->get("c").to_number().value_or(0), 280, 1e-6);  // 1 at 100 and 1.5 at 400

    std::vector<std::string> asked;
    // Stands in for the dialog that lets the user pick pieces, and records what it was asked. It
    // returns P2, the second piece, so the check below shows that the choice is followed and not
    // simply the first piece taken.
    depots().piece_chooser = [&](const std::string& product, long long n, const std::string& source,
                                 QWidget*) -> std::optional<std::vector<std::string>> {
        asked.push_back(product + " " + std::to_string(n) + " " + source);
        return std::vector<std::string>{"P2"};
    };
    fill("Product", "Ana", "Vitrin", "Bilezik", "1");
    press_transfer("Product");
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(asked, (std::vector<std::string>{"Bilezik 1 Ana"}));
    EXPECT_EQ(status(), "Transfer Başarılı: 1 adet altın taşındı.");
    // The piece keeps its own row and barcode, and only its depot changes. Bulk scrap is instead
    // split by amount.
    EXPECT_EQ(db().fetch_one("SELECT depot_id FROM stock_items WHERE profile_id = %s AND unique_barcode = 'P2'",
                            {profile_id})
                  ->get("depot_id")
                  .to_text(),
              vitrin);
    // Sorting by item_type puts the Product line before the Scrap line although the scrap moved
    // first. Two lines in all means one per transfer, even where scrap was drawn from two stock
    // rows.
    const auto lines = db().fetch_all(
        "SELECT item_type, operation_type, description FROM stock_movements WHERE profile_id = %s ORDER BY item_type",
        {profile_id});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].get("operation_type").to_text(), "Transfer");
    EXPECT_EQ(lines[1].get("description").to_text(), "Yığın Transferi");
}

TEST_F(StockTabSetTest, RefusalsAndFailuresWriteNothing) {
    open();
    const std::string ana = add_depot("Ana");
    add_depot("Vitrin");
    row("Scrap", ana, "Hurda 22", 1, 100);
    row("Ziynet", ana, "Çeyrek", 5, 100);
    row("Product", ana, "Bilezik", 1, 1000, "P1");
    for (const char* kind : {"Product", "Scrap", "Ziynet"}) build(kind);
    refresh();
    // Answers at once with P1, so the last case gets past the choice of pieces and reaches the
    // database write.
    depots().piece_chooser = [](const std::string&, long long, const std::string&, QWidget*) {
        return std::optional<std::vector<std::string>>(std::vector<std::string>{"P1"});
    };
    // Makes the database refuse every update of P1's row. The last case is a valid request, so it
    // can only fail during the write, which is what its "critical" box is for.
    db().execute("CREATE TRIGGER refuse_piece BEFORE UPDATE ON stock_items FOR EACH ROW BEGIN "
                 "IF NEW.unique_barcode = 'P1' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kilitli'; END IF; END");
    // The first group of fields fills the form and the second is the box expected in return. An
    // empty text means that the message's wording is not checked.
    struct Case {
        std::string kind, source, dest, product, qty;
        std::string box, title, text;
    };
    const std::vector<Case> cases = {
        {"Scrap", "Ana", "Vitrin", "Hurda 22", "", "warning", text("warning"), text("missing_info")},
        {"Scrap", "Ana", "Ana", "Hurda 22", "1", "warning", text("warning"), text("depots_must_be_different")},
        {"Scrap", "Ana", "Vitrin", "Hurda 22", "1,5", "warning", "Yetersiz Stok", ""},
        {"Ziynet", "Ana", "Vitrin", "Çeyrek", "2.5", "warning", "Hata", "Ziynet transferi tam sayı (Adet) olmalıdır."},
        {"Product", "Ana", "Vitrin", "Bilezik", "2", "warning", "Yetersiz Stok",
         "'Ana' deposunda yeterli 'Bilezik' yok.\nMevcut: 1 Adet"},
        {"Product", "Ana", "Vitrin", "Bilezik", "1", "critical", "Hata", "Transfer başarısız."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind + " " + c.product + " " + c.qty);
        // Cleared for each case, so that a count of exactly one box belongs to this case alone.
        prompter.shown.clear();
        fill(c.kind, c.source, c.dest, c.product, c.qty);
        // The validator lets the form hold only what it accepts; the
        // handler's own rules are tested with what a paste could leave.
        if (quantity(c.kind)->text().toStdString() != c.qty) {
            // The validator is not put back, so that kind's field stays unrestricted for the cases
            // after it.
            quantity(c.kind)->setValidator(nullptr);
            quantity(c.kind)->setText(QString::fromStdString(c.qty));
        }
        // Calls the handler directly instead of pressing the button, since these cases are about
        // the handler's own checks.
        window->stock_tab_set->_execute_stock_transfer(c.kind);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].kind, c.box);
        EXPECT_EQ(prompter.shown[0].title, c.title);
        if (!c.text.empty()) {
            EXPECT_EQ(prompter.shown[0].text, c.text);
        }
    }
    // The failed write must leave no log line either, so a movement is recorded only together with
    // the move itself.
    EXPECT_EQ(movement_lines(), 0);
    EXPECT_DOUBLE_EQ(held("Scrap", ana, "Hurda 22"), 1);
    EXPECT_DOUBLE_EQ(held("Product", ana, "Bilezik"), 1);
}

TEST_F(StockTabSetTest, TheReportPageWritesTheKindsValueReport) {
    open();
    const std::string ana = add_depot("Ana"), vitrin = add_depot("Vitrin");
    row("Scrap", ana, "Hurda 22", 2, 100);
    row("Scrap", vitrin, "Hurda 22", 3, 200);
    row("Product", ana, "Bilezik", 1, 5000);  // another kind
    QTabWidget* set = build("Scrap");
    // Clicks every button on the report page, the sixth tab, so the test does not depend on a
    // button's name.
    for (QPushButton* b : set->widget(5)->findChildren<QPushButton*>()) b->click();
    const QPlainTextEdit* display = w<QPlainTextEdit>("Scrap", "report_display");
    EXPECT_TRUE(display->isReadOnly());
    // A fixed-pitch font keeps the columns of a plain text report aligned.
    EXPECT_TRUE(display->font().fixedPitch());
    // Both depots' rows merge into one line: 2 + 3 = 5 in quantity and 2 x 100 + 3 x 200 = 800 in
    // value. The expected text comes from the same formatter, so this checks the figures passed in
    // and not the layout.
    EXPECT_EQ(display->toPlainText().toStdString(),
              stock::stock_value_report_text({{"Hurda 22", 5, 800}}, "EUR", "TRY", [](double v) { return v; }));
    // Looks for the literal amount as well, because the comparison above would not notice if the
    // formatter itself left it out.
    EXPECT_NE(display->toPlainText().toStdString().find("800 TRY"), std::string::npos);
    EXPECT_EQ(status(), "Scrap stock report generated.");
}

}  // namespace
}  // namespace varnek::ui::test

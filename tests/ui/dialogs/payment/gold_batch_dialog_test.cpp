// The gold batch dialog driven as a stock clerk would: preparing rows,
// barcode checks against the real stock tables in both modes, the
// automatic choice without barcodes, the summary line, the phone scan
// behind its reachability probe, and the saved batch.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>

#include "payment_fixture.h"
#include "support/https_test_server.h"
#include "ui/dialogs/payment/gold_batch_dialog.h"

namespace varnek::ui::payment::test {
namespace {

// Runs GoldBatchDialog on the fixture's database and checks it through its widgets. A test adds
// stock, calls make, lets prepare fill the combo boxes and click the create button, then edits
// cells with type, which sets off the barcode check and the summary line. Clicking save either
// leaves a message in prompter.shown or accepts the dialog and fills get_data(). Messages pile up
// in prompter.shown until a test clears it, so exact comparisons need a clear first once something
// has been reported.
std::string str(const QString& s) { return s.toStdString(); }

class GoldBatchDialogTest : public PaymentDbTest {
protected:
    // The base set-up goes first because the definitions and depots are added on top of it. The
    // two closing numbers of a definition come back as row prices: the first in a purchase, the
    // second in a sale, so a Bilezik 22 row starts at 1500 or at 1800.
    void SetUp() override {
        PaymentDbTest::SetUp();
        add_definition("Bilezik 22", "22", 1500, 1800);
        add_definition("Alyans 14", "14", 900, 1100);
        add_depot("Merkez");
        add_depot("Vitrin");
    }
    // Writes to the settings of the same window that make hands to the dialog as its parent. Call
    // it before make, as the tests here do; none of them changes the setting under a dialog it
    // goes on using.
    void use_barcodes(bool on) { window->managers.settings.settings.set("use_barcode_system", Value(on)); }
    // The dialog has both a Qt parent and a unique_ptr. That works because it is destroyed at the
    // end of the test body, before the fixture's window, and a QObject destroyed first takes
    // itself off its parent's list.
    std::unique_ptr<GoldBatchDialog> make(const std::string& mode) {
        return std::make_unique<GoldBatchDialog>(mode, *stock, *products, std::vector<std::string>{"Merkez", "Vitrin"},
                                                 window.get());
    }
    // The product box is editable, so setCurrentText also takes padded names and names without a
    // definition. A further call replaces the earlier rows instead of adding to them.
    static void prepare(GoldBatchDialog& d, const std::string& product, int rows, const std::string& depot = "Merkez") {
        d.depot_combo->setCurrentText(QString::fromStdString(depot));
        d.product_combo->setCurrentText(QString::fromStdString(product));
        d.qty_spin->setValue(rows);
        d.btn_create->click();
    }
    static std::string text(GoldBatchDialog& d, int r, int c) {
        auto* item = d.table->item(r, c);
        return item ? str(item->text()) : "<none>";
    }
    // Typing into a cell as the user would (the table's signals are on).
    static void type(GoldBatchDialog& d, int r, int c, const std::string& value) {
        d.table->item(r, c)->setText(QString::fromStdString(value));
    }
    // Reads the flag that governs editing by a user. QTableWidgetItem::setText ignores that flag,
    // so type would succeed on a locked cell and cannot serve as the test for it.
    static bool editable(GoldBatchDialog& d, int r, int c) {
        return d.table->item(r, c)->flags() & Qt::ItemIsEditable;
    }
    // Title and text are joined, so one vector comparison covers both, along with the number and
    // order of the messages.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& s : prompter.shown) out.push_back(s.title + ": " + s.text);
        return out;
    }
    static List items(const GoldBatchDialog& d) { return d.get_data().get("items").as_list(); }
    // Collecting into a set drops repeats, so a size equal to the number of saved rows also proves
    // that the barcodes differ from one another.
    static std::set<std::string> saved_barcodes(const GoldBatchDialog& d) {
        std::set<std::string> out;
        for (const auto& item : items(d)) out.insert(item.as_map().get("barcode").to_text());
        return out;
    }
    // Wants exactly eight uppercase hexadecimal digits after the prefix: SYS-12AB34CD passes,
    // while lower case or a ninth digit fails.
    static bool generated(const std::string& barcode) {
        return QRegularExpression("^SYS-[0-9A-F]{8}$").match(QString::fromStdString(barcode)).hasMatch();
    }
};

TEST_F(GoldBatchDialogTest, LayoutFollowsTheModeAndTheBarcodeSetting) {
    auto sale = make("Sale");
    EXPECT_EQ(str(sale->windowTitle()), "Hizli Altin Satis");
    EXPECT_EQ(str(sale->btn_save->text()), "Islemi Onayla (Satis)");
    EXPECT_TRUE(sale->btn_save->styleSheet().contains("#C62828"));
    EXPECT_FALSE(sale->btn_save->isEnabled());
    EXPECT_EQ(str(sale->lbl_summary->text()), "Toplam: 0 Adet | 0.00 Gram | 0.00 Tutar");
    ASSERT_EQ(sale->product_combo->count(), 2);
    // Alyans 14 was added second yet is listed first, so the list does not follow the order of
    // insertion.
    EXPECT_EQ(str(sale->product_combo->itemText(0)), "Alyans 14");
    EXPECT_TRUE(sale->use_barcode);
    EXPECT_FALSE(sale->table->isColumnHidden(COL_BARCODE));
    // The data stays empty until a save has been accepted.
    EXPECT_TRUE(sale->get_data().empty());

    use_barcodes(false);
    auto purchase = make("Purchase");
    EXPECT_EQ(str(purchase->windowTitle()), "Hizli Altin Alis");
    EXPECT_TRUE(purchase->btn_save->styleSheet().contains("#2E7D32"));
    EXPECT_FALSE(purchase->use_barcode);
    EXPECT_TRUE(purchase->table->isColumnHidden(COL_BARCODE));
    // The dialog is never shown here, so isVisible would be false for its children anyway.
    // isVisibleTo asks whether the button would appear once the dialog does.
    EXPECT_FALSE(purchase->btn_remote_scan->isVisibleTo(purchase.get()));
}

TEST_F(GoldBatchDialogTest, PreparingRows) {
    auto d = make("Purchase");
    // Index -1 takes the depot choice away, so the create click must warn and add no rows although
    // a product is chosen.
    d->depot_combo->setCurrentIndex(-1);
    d->product_combo->setCurrentText("Bilezik 22");
    d->btn_create->click();
    EXPECT_EQ(messages(), std::vector<std::string>{"Uyari: Lutfen urun turu ve depo secin."});
    EXPECT_EQ(d->table->rowCount(), 0);

    // The blanks around the name must be trimmed before the lookup, or the karat and the price
    // below would not be found.
    prepare(*d, "  Bilezik 22  ", 500);
    EXPECT_EQ(d->table->rowCount(), 500);
    EXPECT_TRUE(d->btn_save->isEnabled());
    EXPECT_EQ(text(*d, 0, COL_GRAM), "0.00");
    EXPECT_EQ(text(*d, 0, COL_KARAT), "22");
    EXPECT_EQ(text(*d, 0, COL_PRICE), "1500.00");
    EXPECT_EQ(text(*d, 0, COL_STATUS), "Veri Giriniz");
    EXPECT_TRUE(editable(*d, 0, COL_GRAM));
    EXPECT_FALSE(editable(*d, 0, COL_STATUS));
    // The total adds one price per row and does not multiply by weight: 500 rows at 1500 make
    // 750,000.00 while the weight is still 0.00.
    EXPECT_EQ(str(d->lbl_summary->text()), "Toplam: 500 Adet | 0.00 Gram | 750,000.00 Tutar");
    prepare(*d, "Bilezik 22", 1);
    EXPECT_EQ(d->table->rowCount(), 1);

    auto sale = make("Sale");
    prepare(*sale, "Alyans 14", 2);
    EXPECT_EQ(text(*sale, 0, COL_GRAM), "");
    EXPECT_EQ(text(*sale, 1, COL_PRICE), "1100.00");
    EXPECT_EQ(text(*sale, 0, COL_STATUS), "Barkod Bekleniyor...");
    // In a sale with barcodes the weight and karat come from the stock piece, so both cells are
    // locked and just the price may be changed.
    EXPECT_FALSE(editable(*sale, 0, COL_GRAM));
    EXPECT_FALSE(editable(*sale, 0, COL_KARAT));
    EXPECT_TRUE(editable(*sale, 0, COL_PRICE));

    auto unknown = make("Purchase");
    // A name without a definition still gets its row, with an empty karat and a price of 0.00.
    prepare(*unknown, "Yeni Urun", 1);
    EXPECT_EQ(text(*unknown, 0, COL_KARAT), "");
    EXPECT_EQ(text(*unknown, 0, COL_PRICE), "0.00");
}

TEST_F(GoldBatchDialogTest, SaleBarcodeChecksAgainstTheSelectedDepotAndProduct) {
    // Five pieces set up the outcomes below: two that can be sold, then one sold out, one in the
    // other depot and one of the other product, each of these three failing for a single reason.
    add_stock("Merkez", "Bilezik 22", 1, "B-1", 10.257);
    add_stock("Merkez", "Bilezik 22", 1, "B-2", 8);
    add_stock("Merkez", "Bilezik 22", 0, "B-SOLD", 5);
    add_stock("Vitrin", "Bilezik 22", 1, "B-VIT", 5);
    add_stock("Merkez", "Alyans 14", 1, "A-1", 3);
    auto d = make("Sale");
    prepare(*d, "Bilezik 22", 10);
    struct Case {
        std::string barcode, gram, karat, status;
        QColor colour;
    };
    const std::vector<Case> cases = {
        {" B-1 ", "10.26", "22", "✔ Stokta", Qt::green},
        {"B-SOLD", "", "", "❌ BULUNAMADI!", Qt::red},  // quantity 0
        {"B-VIT", "", "", "❌ BULUNAMADI!", Qt::red},   // another depot
        {"A-1", "", "", "❌ BULUNAMADI!", Qt::red},     // another product
        {"B-1", "", "", "❌ BARKOD TEKRARI!", Qt::red},  // already in row 0
        {"B-2", "8.00", "22", "✔ Stokta", Qt::green},
    };
    // The order of the cases matters: B-1 in row 4 is a repeat because row 0 already holds it. Row
    // 0 was typed with blanks around the barcode, so the comparison has to work on trimmed text.
    for (int r = 0; r < static_cast<int>(cases.size()); ++r) {
        const auto& c = cases[r];
        type(*d, r, COL_BARCODE, c.barcode);
        EXPECT_EQ(text(*d, r, COL_STATUS), c.status) << c.barcode;
        EXPECT_EQ(d->table->item(r, COL_STATUS)->foreground().color(), c.colour) << c.barcode;
        // Weight and karat are left unchecked for a repeated barcode; for the other outcomes they
        // must be filled from stock or empty.
        if (c.status != "❌ BARKOD TEKRARI!") {
            EXPECT_EQ(text(*d, r, COL_GRAM), c.gram) << c.barcode;
            EXPECT_EQ(text(*d, r, COL_KARAT), c.karat) << c.barcode;
        }
    }
    // Rows in error and rows still empty count as well: 10 rows at 1800 make 18,000.00, while the
    // weight comes from the two found pieces, 10.26 + 8.00.
    EXPECT_EQ(str(d->lbl_summary->text()), "Toplam: 10 Adet | 18.26 Gram | 18,000.00 Tutar");
    // A row in error blocks the save; cleared, it is skipped.
    d->btn_save->click();
    // The row number in the message starts at 1, so table row 1 is reported as 2. Rows 1 to 4 are
    // all in error, but the save stops at the first and gives one message.
    EXPECT_EQ(messages(), std::vector<std::string>{"Hata: 2. satirda hata var."});
    for (int r = 1; r <= 4; ++r) type(*d, r, COL_BARCODE, "");
    // Emptying the barcode leaves the old error text in the status cell. The save that follows
    // must therefore skip the row for its empty barcode before it looks at the status.
    EXPECT_EQ(text(*d, 1, COL_STATUS), "❌ BULUNAMADI!");
    prompter.shown.clear();
    d->btn_save->click();
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(d->result(), QDialog::Accepted);
    const Map& data = d->get_data();
    EXPECT_EQ(data.keys(), (std::vector<std::string>{"items", "total_gram", "total_qty", "action", "depot"}));
    EXPECT_EQ(data.get("total_qty"), Value(std::int64_t{2}));
    // The total is summed from the rounded weights in the cells, 10.26 + 8.00 = 18.26; the stock
    // weights themselves would give 18.257.
    EXPECT_DOUBLE_EQ(data.get("total_gram").as_double(), 18.26);
    EXPECT_EQ(data.get("action"), Value("Sale"));
    EXPECT_EQ(data.get("depot"), Value("Merkez"));
    const Map first = items(*d)[0].as_map();
    EXPECT_EQ(first.keys(), (std::vector<std::string>{"barcode", "gram", "karat", "price", "type"}));
    EXPECT_EQ(first.get("barcode"), Value("B-1"));
    EXPECT_EQ(first.get("type"), Value("Bilezik 22"));
    EXPECT_DOUBLE_EQ(first.get("price").as_double(), 1800.0);
}

TEST_F(GoldBatchDialogTest, SaleOfAPieceWithoutDefinitionShowsUnknownKarat) {
    // The typed name is trimmed, so the piece of "Eski Kolye" (no
    // definition) is found and its karat is unknown.
    add_stock("Merkez", "Eski Kolye", 1, "K-1", 6);
    auto d = make("Sale");
    prepare(*d, " Eski Kolye ", 1);
    type(*d, 0, COL_BARCODE, "K-1");
    EXPECT_EQ(text(*d, 0, COL_STATUS), "✔ Stokta");
    EXPECT_EQ(text(*d, 0, COL_KARAT), "?");
}

TEST_F(GoldBatchDialogTest, SaleWithoutBarcodesChoosesPiecesFromStock) {
    use_barcodes(false);
    add_stock("Merkez", "Bilezik 22", 1, "B-1", 5, "2026-01-01 10:00:00");
    // A stock row without a barcode counts as one piece even with quantity 2. Merkez thus offers
    // two pieces, and since the Vitrin piece is in another depot, asking for 3 fails and asking
    // for 2 succeeds.
    add_stock("Merkez", "Bilezik 22", 2, "", 12.35, "2026-01-02 10:00:00");
    add_stock("Vitrin", "Bilezik 22", 1, "B-V", 5);
    auto d = make("Sale");
    prepare(*d, "Bilezik 22", 3);
    EXPECT_EQ(messages(), std::vector<std::string>{"Yetersiz Stok: Depoda satilabilecek 3 adet urun yok."});
    EXPECT_EQ(d->table->rowCount(), 0);
    EXPECT_FALSE(d->btn_save->isEnabled());

    prompter.shown.clear();
    prepare(*d, "Bilezik 22", 2);
    ASSERT_EQ(d->table->rowCount(), 2);
    // Compared as a set, so the test does not depend on which piece lands in which row. The
    // weights appear here as 5.0 and 12.35, without padding to two decimals.
    std::set<std::string> grams{text(*d, 0, COL_GRAM), text(*d, 1, COL_GRAM)};
    EXPECT_EQ(grams, (std::set<std::string>{"5.0", "12.35"}));
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(text(*d, r, COL_STATUS), "✔ Otomatik Secildi");
        // Rows chosen from stock are locked in full, the price included, unlike sale rows that
        // wait for a barcode.
        for (int c : {COL_GRAM, COL_KARAT, COL_PRICE, COL_STATUS}) EXPECT_FALSE(editable(*d, r, c));
    }
    d->btn_save->click();
    ASSERT_EQ(d->result(), QDialog::Accepted);
    const auto barcodes = saved_barcodes(*d);
    EXPECT_TRUE(barcodes.contains("B-1"));
    EXPECT_EQ(barcodes.size(), 2u);
    // The piece that has a barcode keeps it; the one stored without gets a generated barcode in
    // the saved data.
    for (const auto& b : barcodes) EXPECT_TRUE(b == "B-1" || generated(b)) << b;
}

TEST_F(GoldBatchDialogTest, PurchaseChecksAndSaves) {
    // This barcode belongs to another product in another depot with quantity 0, and a purchase
    // must still refuse it. The check is wider than in a sale, where such a piece would simply not
    // be found.
    add_stock("Vitrin", "Alyans 14", 0, "USED-1", 3);
    auto d = make("Purchase");
    prepare(*d, " Bilezik 22 ", 4);
    type(*d, 0, COL_BARCODE, "USED-1");
    EXPECT_EQ(text(*d, 0, COL_STATUS), "❌ BARKOD KULLANIMDA!");
    type(*d, 0, COL_BARCODE, "N-1");
    EXPECT_EQ(text(*d, 0, COL_STATUS), "✔ Uygun");
    // An accepted purchase barcode is shown in black, not in the green of a sale.
    EXPECT_EQ(d->table->item(0, COL_STATUS)->foreground().color(), QColor(Qt::black));
    type(*d, 1, COL_BARCODE, "N-2");

    // Weight left at 0.00, a price with a group separator, a negative price.
    struct Case {
        std::string gram, price, message;
    };
    // A single comma is read as the decimal mark, so 5,25 is 5.25, but 1,500.00 has both marks and
    // is no number. The message for a negative price carries no row number.
    const std::vector<Case> refused = {
        {"0.00", "10", "Hata: 2. satirda Gramaj veya Fiyat hatali."},
        {"", "10", "Hata: 2. satirda Gramaj veya Fiyat hatali."},
        {"5", "1,500.00", "Hata: 2. satirda Gramaj veya Fiyat hatali."},
        {"5", "-10", "Hata: Fiyat negatif olamaz."},
    };
    // Row 0 is made valid first, with an empty price that counts as 0, so the refusals in the loop
    // can come from row 1 alone.
    type(*d, 0, COL_GRAM, "5,25");
    type(*d, 0, COL_PRICE, "");
    for (const auto& c : refused) {
        type(*d, 1, COL_GRAM, c.gram);
        type(*d, 1, COL_PRICE, c.price);
        prompter.shown.clear();
        d->btn_save->click();
        EXPECT_EQ(messages(), std::vector<std::string>{c.message}) << c.gram << " " << c.price;
        // A refused save must leave nothing behind that a caller could take for a finished batch.
        EXPECT_TRUE(d->get_data().empty());
    }
    // The weight of row 1 is still 5 from the last refused case, so correcting the price is enough
    // for the save to pass.
    type(*d, 1, COL_PRICE, "1500,5");
    prompter.shown.clear();
    d->btn_save->click();
    ASSERT_EQ(d->result(), QDialog::Accepted) << (prompter.shown.empty() ? "" : prompter.shown[0].text);
    const List saved = items(*d);
    ASSERT_EQ(saved.size(), 2u);  // rows without a barcode are skipped
    EXPECT_DOUBLE_EQ(saved[0].as_map().get("gram").as_double(), 5.25);
    EXPECT_DOUBLE_EQ(saved[0].as_map().get("price").as_double(), 0.0);
    EXPECT_DOUBLE_EQ(saved[1].as_map().get("price").as_double(), 1500.5);
    EXPECT_EQ(saved[1].as_map().get("type"), Value("Bilezik 22"));
    EXPECT_EQ(saved[1].as_map().get("karat"), Value("22"));
}

TEST_F(GoldBatchDialogTest, PurchaseWithoutBarcodesGeneratesOnePerRow) {
    use_barcodes(false);
    auto d = make("Purchase");
    prepare(*d, "Bilezik 22", 3);
    type(*d, 0, COL_GRAM, "1");
    type(*d, 1, COL_GRAM, "2");
    d->btn_save->click();
    // Without the barcode column there is no empty barcode by which to skip a row, so the third
    // row, still at 0.00 g, blocks the save.
    EXPECT_EQ(messages(), std::vector<std::string>{"Hata: 3. satirda Gramaj veya Fiyat hatali."});
    type(*d, 2, COL_GRAM, "3");
    d->btn_save->click();
    ASSERT_EQ(d->result(), QDialog::Accepted);
    const auto barcodes = saved_barcodes(*d);
    EXPECT_EQ(barcodes.size(), 3u);
    for (const auto& b : barcodes) EXPECT_TRUE(generated(b)) << b;
    EXPECT_DOUBLE_EQ(d->get_data().get("total_gram").as_double(), 6.0);
}

TEST_F(GoldBatchDialogTest, NothingToSaveAndTheSummaryLine) {
    auto d = make("Sale");
    prepare(*d, "Bilezik 22", 3);
    // No barcode was typed, so the save skips all three rows and has nothing left, although the
    // summary already counts them at 3 x 1800 = 5,400.00.
    d->btn_save->click();
    EXPECT_EQ(messages(), std::vector<std::string>{"Uyari: Islenecek satir yok."});
    EXPECT_EQ(str(d->lbl_summary->text()), "Toplam: 3 Adet | 0.00 Gram | 5,400.00 Tutar");

    auto p = make("Purchase");
    prepare(*p, "Bilezik 22", 3);
    type(*p, 0, COL_GRAM, "2,5");
    type(*p, 1, COL_GRAM, "1.25");
    type(*p, 1, COL_PRICE, "abc");  // its weight stays added, the row is not counted
    // The weight is 2.5 + 1.25 = 3.75 with row 1 included, while count and total take rows 0 and
    // 2: 2 x 1500 = 3,000.00.
    EXPECT_EQ(str(p->lbl_summary->text()), "Toplam: 2 Adet | 3.75 Gram | 3,000.00 Tutar");
}

TEST_F(GoldBatchDialogTest, PhoneScanBehindTheReachabilityProbe) {
    add_stock("Merkez", "Bilezik 22", 1, "B-1", 7);
    varnek::test::HttpsTestServer cloud;
    cloud.start();
    cloud.set_route("/", 404, "not here", "text/plain");  // any answer counts
    // The list of trusted certificates outlives the dialog and the test body, so it is set back to
    // empty at the end; otherwise a later test could start with the test server trusted.
    trust_cloud_probe_certificates(varnek::test::HttpsTestServer::ca_certificates());
    config::set_global_setting(CLOUD_HOST_SETTING, Value(cloud.host_port()));
    EXPECT_EQ(cloud_probe_url(), "https://" + cloud.host_port() + "/");

    // The opener takes the front entry on each call, so a test has to queue an answer for every
    // scan it expects; front on an empty vector is undefined.
    std::vector<std::optional<std::string>> answers;
    int opened = 0;
    set_remote_scan_opener([&](QWidget*) -> std::optional<std::string> {
        ++opened;
        auto a = answers.front();
        answers.erase(answers.begin());
        return a;
    });
    auto d = make("Sale");
    prepare(*d, "Bilezik 22", 2);
    d->table->setCurrentCell(-1, -1);
    d->btn_remote_scan->click();  // no current row
    EXPECT_EQ(opened, 0);
    // The probe runs before the check for a current row: the server saw one request although the
    // scanner was never opened.
    EXPECT_EQ(cloud.request_count("/"), 1);

    d->table->setCurrentCell(1, 0);
    // Three clicks use up these three answers. The barcode fills the cell, while the cancelled and
    // the empty scan must leave it as it is.
    answers = {std::string("B-1"), std::nullopt, std::string("")};
    d->btn_remote_scan->click();
    EXPECT_EQ(text(*d, 1, COL_BARCODE), "B-1");
    EXPECT_EQ(text(*d, 1, COL_STATUS), "✔ Stokta");
    d->btn_remote_scan->click();  // cancelled
    d->btn_remote_scan->click();  // empty scan
    EXPECT_EQ(text(*d, 1, COL_BARCODE), "B-1");
    EXPECT_EQ(opened, 3);

    // Scanning the barcode the row holds runs the check again.
    db().execute("UPDATE stock_items SET quantity = 0 WHERE unique_barcode = 'B-1'");
    answers = {std::string("B-1")};
    d->btn_remote_scan->click();
    EXPECT_EQ(text(*d, 1, COL_STATUS), "❌ BULUNAMADI!");

    // An unreachable service: the scanner is not opened.
    config::set_global_setting(CLOUD_HOST_SETTING,
                               Value("127.0.0.1:" + std::to_string(varnek::test::free_loopback_port())));
    d->btn_remote_scan->click();
    // The count stays at 4, three scans plus the repeat, because the failed probe ends the click
    // before the opener is called.
    EXPECT_EQ(opened, 4);
    trust_cloud_probe_certificates({});
}

TEST_F(GoldBatchDialogTest, ProbeRefusesAnUntrustedCertificate) {
    varnek::test::HttpsTestServer cloud;
    cloud.start();
    cloud.set_route("/", 200, "ok", "text/plain");
    config::set_global_setting(CLOUD_HOST_SETTING, Value(cloud.host_port()));
    trust_cloud_probe_certificates({});
    // The server would answer 200, so the refusal can come from nothing but the certificate. The
    // same server passes below once its issuer is on the list.
    EXPECT_FALSE(cloud_service_reachable());
    trust_cloud_probe_certificates(varnek::test::HttpsTestServer::ca_certificates());
    EXPECT_TRUE(cloud_service_reachable());
    trust_cloud_probe_certificates({});
}

}  // namespace
}  // namespace varnek::ui::payment::test

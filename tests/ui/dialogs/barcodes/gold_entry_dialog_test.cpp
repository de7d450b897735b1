// The per-piece gold entry dialog: its rows in each mode, the piece
// look-up, the confirmation's table of refusals, the generated codes, the
// phone scan and the opener the payment dialog and the counter use.

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <array>
#include <deque>
#include <set>

#include "barcode_fixture.h"
#include "core/config/app_config.h"
#include "support/https_test_server.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui/dialogs/barcodes/gold_entry_dialog.h"
#include "ui/dialogs/payment/neighbour_dialogs.h"

namespace varnek::ui::barcodes::test {
namespace {

using Dialog = AdvancedGoldEntryDialog;

// Types pieces into the gold entry dialog, confirms them and compares the box shown, the dialog's
// result and get_details(). "In" takes new pieces, so their codes must be unknown; "Out" takes
// pieces from stock, so their codes must be found and the weight and karat are looked up. SetUp
// stores pieces for both directions, and each mode is also run with the barcode system off, when
// the dialog supplies the codes itself. The derived fixture adds a phone scanner and a test server
// for the service check that comes before a scan.
class GoldEntry : public BarcodeDbTest {
protected:
    void SetUp() override {
        BarcodeDbTest::SetUp();
        // Bilezik has a karat and Kolye has none, which "Out" refuses and "In" allows.
        add_definition("Bilezik", "22");
        add_definition("Kolye", "");
        // For a Bilezik dialog P1 and P2 are usable and lie in different depots, P0 has no
        // quantity left, and K1 belongs to another product. H1 is known to the history alone.
        add_stock("Merkez", "Bilezik", 1, "P1", 2.456, "2026-01-01 10:00:00");
        add_stock("Vitrin", "Bilezik", 1, "P2", 3, "2026-01-02 10:00:00");
        add_stock("Merkez", "Bilezik", 0, "P0", 4, "2026-01-03 10:00:00");
        add_stock("Merkez", "Kolye", 1, "K1", 4.5, "2026-01-04 10:00:00");
        add_history("H1");
    }
    void TearDown() override {
        // Both openers are global, and the scan tests install one that holds their fixture, so it
        // must not outlive the test.
        payment::set_gold_entry_opener(nullptr);
        payment::set_remote_scan_opener(nullptr);
        BarcodeDbTest::TearDown();
    }
    std::unique_ptr<Dialog> make(const std::string& mode, int n, const std::string& product = "Bilezik",
                                 QWidget* parent = nullptr) {
        return std::make_unique<Dialog>(mode, product, n, &m().stock, &m().products,
                                        parent ? parent : window.get());
    }
    // Types into a cell as a person would (the change signal runs).
    static void type(Dialog& d, int row, int column, const std::string& text) {
        // The item must already exist. Qt sends no change signal when the text stays the same, so
        // typing a value twice triggers nothing the second time.
        d.table->item(row, column)->setText(QString::fromStdString(text));
    }
    // Cells are typed from left to right as barcode, weight, karat. The dialog needs at least as
    // many rows as are given.
    static void fill(Dialog& d, const std::vector<std::array<const char*, 3>>& rows) {
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; c < 3; ++c) type(d, static_cast<int>(r), c, rows[r][static_cast<std::size_t>(c)]);
    }
    static void ok(Dialog& d) { d.buttons->button(QDialogButtonBox::Ok)->click(); }
    // Without any box this gives a pair of empty strings, so a comparison fails cleanly instead of
    // reading the back of an empty list.
    std::pair<std::string, std::string> last_box() const {
        return prompter.shown.empty() ? std::pair<std::string, std::string>{}
                                      : std::pair{prompter.shown.back().title, prompter.shown.back().text};
    }
    // Builds one entry in the form get_details() returns it: the weight as a number, barcode and
    // karat as text.
    static Map line(const std::string& barcode, double gram, const std::string& karat) {
        return Map{{"barcode", barcode}, {"gram", gram}, {"karat", karat}};
    }
    static bool editable(const QTableWidgetItem* item) { return item->flags() & Qt::ItemIsEditable; }
};

TEST_F(GoldEntry, RowsOfEachMode) {
    auto in = make("In", 2);
    EXPECT_EQ(in->windowTitle().toStdString(), "Bilezik Details");
    EXPECT_EQ(in->minimumWidth(), 600);
    EXPECT_EQ(in->minimumHeight(), 400);
    ASSERT_EQ(in->table->rowCount(), 2);
    EXPECT_EQ(in->table->horizontalHeaderItem(0)->text().toStdString(), "Barcode");
    EXPECT_EQ(in->table->horizontalHeaderItem(2)->text().toStdString(), "Karat");
    // New rows start with weight 0.00 and the karat of the product's definition, and the user may
    // change all of it.
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(cell(in->table, r, 0), "");
        EXPECT_EQ(cell(in->table, r, 1), "0.00");
        EXPECT_EQ(cell(in->table, r, 2), "22");
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(editable(in->table->item(r, c)));
    }
    EXPECT_FALSE(in->table->isColumnHidden(0));
    EXPECT_EQ(in->btn_remote_scan->text().toStdString(), "Scan From Phone");
    EXPECT_EQ(in->btn_remote_scan->styleSheet().toStdString(),
              "background-color: #1976D2; color: white; font-weight: bold; padding: 8px;");
    EXPECT_TRUE(in->buttons->button(QDialogButtonBox::Ok)->isDefault());

    auto out = make("Out", 1);
    EXPECT_EQ(cell(out->table, 0, 1), "");
    EXPECT_EQ(cell(out->table, 0, 2), "");
    EXPECT_TRUE(editable(out->table->item(0, 0)));
    // Weight and karat belong to the piece in stock, so they are locked and grey and only the
    // barcode can be typed.
    for (int c : {1, 2}) {
        EXPECT_FALSE(editable(out->table->item(0, c)));
        EXPECT_TRUE(out->table->item(0, c)->flags() & Qt::ItemIsSelectable);  // other flags kept
        EXPECT_EQ(out->table->item(0, c)->background().color(), QColor(Qt::lightGray));
    }

    // The window's texts.
    window->lang_ = config::SafeLangDict(Map{{"stock_entry_details_title", "{product} Giriş Detayı"},
                                             {"stock_exit_details_title", "{product} Çıkış Detayı"},
                                             {"ok", "Tamam"},
                                             {"cancel", "İptal"},
                                             {"scan_from_phone", "Telefondan Okut"}});
    EXPECT_EQ(make("In", 1)->windowTitle().toStdString(), "Bilezik Giriş Detayı");
    auto turkish = make("Out", 1);
    EXPECT_EQ(turkish->windowTitle().toStdString(), "Bilezik Çıkış Detayı");
    EXPECT_EQ(turkish->buttons->button(QDialogButtonBox::Ok)->text().toStdString(), "Tamam");
    EXPECT_EQ(turkish->buttons->button(QDialogButtonBox::Cancel)->text().toStdString(), "İptal");
    EXPECT_EQ(turkish->btn_remote_scan->text().toStdString(), "Telefondan Okut");

    // Nothing to enter: OK accepts at once.
    auto none = make("In", 0);
    // No row means nothing to refuse.
    ok(*none);
    EXPECT_EQ(none->result(), QDialog::Accepted);
    EXPECT_TRUE(none->get_details().empty());
}

TEST_F(GoldEntry, OutLooksEachPieceUp) {
    auto d = make("Out", 2);
    // The spaces are ignored for the look-up, and the stored 2.456 shows as 2.46.
    type(*d, 0, 0, " P1 ");
    EXPECT_EQ(cell(d->table, 0, 1), "2.46");
    EXPECT_EQ(cell(d->table, 0, 2), "22");
    // Another product's piece, a piece no longer in stock, an unknown code.
    for (const char* code : {"K1", "P0", "NOPE"}) {
        SCOPED_TRACE(code);
        // A good code goes in first, so that the emptied cells below prove a failed look-up clears
        // the old values and not that they were never filled.
        type(*d, 1, 0, "P2");
        ASSERT_EQ(cell(d->table, 1, 1), "3.00");
        type(*d, 1, 0, code);
        EXPECT_EQ(cell(d->table, 1, 1), "");
        EXPECT_EQ(cell(d->table, 1, 2), "");
    }
    // Clearing a code keeps what the row shows.
    type(*d, 1, 0, "P2");
    // A blank code is not looked up at all, so it does not count as a failed look-up.
    type(*d, 1, 0, "  ");
    EXPECT_EQ(cell(d->table, 1, 1), "3.00");

    // K1 is in stock, but as a Kolye, so a Bilezik dialog refuses it like an unknown code.
    type(*d, 1, 0, "K1");
    ok(*d);
    EXPECT_EQ(last_box(), (std::pair<std::string, std::string>{
                              "Hata", "Girdiginiz barkod bulunamadi veya bu urune ait degil!"}));
    EXPECT_EQ(d->result(), 0);
    EXPECT_TRUE(d->get_details().empty());

    // Pieces of any depot; the weight as shown.
    type(*d, 1, 0, "P2");
    ok(*d);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // The weight is taken from the cell's text, so P1 comes out as 2.46 and not as the stored
    // 2.456.
    EXPECT_EQ(d->get_details(), (List{line("P1", 2.46, "22"), line("P2", 3.0, "22")}));
}

TEST_F(GoldEntry, OutRefusesAPieceWhoseDefinitionHasNoKarat) {
    auto d = make("Out", 1, "Kolye");
    type(*d, 0, 0, "K1");
    // The piece itself is found, as its weight shows. Only the karat is missing, and that has a
    // message of its own, different from the one for an unknown code.
    EXPECT_EQ(cell(d->table, 0, 1), "4.50");
    EXPECT_EQ(cell(d->table, 0, 2), "");
    ok(*d);
    EXPECT_EQ(last_box(), (std::pair<std::string, std::string>{"Hata", "Bu barkod yoktur!"}));
}

TEST_F(GoldEntry, InConfirmationRefusals) {
    // One confirmation with its typed rows and the box it must raise. Row numbers in the texts
    // start at 1, so the second entry is reported as "2.". P0 and H1 show that a code stays taken
    // when its quantity is 0 or only the history knows it.
    struct Case {
        const char* name;
        std::vector<std::array<const char*, 3>> rows;
        const char* title;
        const char* text;
    } cases[] = {
        {"no barcode", {{"N1", "1", "22"}, {" ", "1", "22"}}, "Eksik", "2. satirda barkod girilmedi."},
        {"bad weight in row 3", {{"N1", "1", ""}, {"N2", "1", ""}, {"N3", "2,5g", ""}}, "Hata",
         "3. satirda gramaj hatali."},
        {"negative weight", {{"N1", "-0.5", "22"}}, "Hata", "1. satirda gramaj hatali."},
        {"duplicate in row 4", {{"N1", "1", ""}, {"N2", "1", ""}, {"N3", "1", ""}, {"N1", "1", ""}}, "Hata",
         "Ayni barkodu birden fazla kez girdiniz!"},
        {"rows 2 and 3 come before the duplicate", {{"N1", "1", ""}, {"N2", "x", ""}, {"N3", "1", ""}, {"N1", "1", ""}},
         "Hata", "2. satirda gramaj hatali."},
        {"in stock", {{"N1", "1", ""}, {"P1", "1", ""}}, "Hata", "Bu barkod (P1) sistemde zaten mevcut!"},
        {"in stock with no quantity", {{"P0", "1", ""}}, "Hata", "Bu barkod (P0) sistemde zaten mevcut!"},
        {"sold earlier", {{"H1", "1", ""}}, "Hata", "Bu barkod (H1) sistemde zaten mevcut!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a dialog with exactly as many rows as it types, so no untouched row can
        // cause the refusal.
        auto d = make("In", static_cast<int>(c.rows.size()));
        fill(*d, c.rows);
        ok(*d);
        EXPECT_EQ(last_box(), (std::pair<std::string, std::string>{c.title, c.text}));
        // A refusal leaves the dialog open for correction and hands out no details.
        EXPECT_EQ(d->result(), 0);
        EXPECT_TRUE(d->get_details().empty());
    }
}

TEST_F(GoldEntry, InAcceptsCommaWeightsZeroAndAnEmptyKarat) {
    auto d = make("In", 3);
    // Spaces are trimmed, a comma counts as the decimal point (2,5 becomes 2.5), and a weight of
    // zero passes where a negative one does not. An empty karat is accepted here, unlike in "Out".
    fill(*d, {{" N1 ", "2,5", " 22 "}, {"N2", "0.00", ""}, {"N3", " 4.125 ", "14"}});
    ok(*d);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(d->get_details(), (List{line("N1", 2.5, "22"), line("N2", 0.0, ""), line("N3", 4.125, "14")}));
    const Map first = d->get_details()[0].as_map();
    std::vector<std::string> keys;
    for (const auto& [k, v] : first) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"barcode", "gram", "karat"}));
}

TEST_F(GoldEntry, InWithoutBarcodesGeneratesCodesNobodyKnows) {
    set_barcode_system(false);
    // The two planted codes are taken in different places, one in the stock and one in the
    // history, so both look-ups have to work.
    add_stock("Merkez", "Bilezik", 1, "SYS-AAAAAAAA", 1);
    add_history("SYS-BBBBBBBB");
    auto d = make("In", 2);
    EXPECT_TRUE(d->table->isColumnHidden(0));
    EXPECT_TRUE(d->btn_remote_scan->isHidden());
    // Known to the stock, to the history, to the row before: drawn again.
    std::deque<std::string> draws = {"SYS-AAAAAAAA", "SYS-BBBBBBBB", "SYS-CCCCCCCC", "SYS-CCCCCCCC", "SYS-DDDDDDDD"};
    // The first row rejects A and B and takes C. The second draws C again, which the first row now
    // holds, and takes D. That uses up all five draws; a sixth would read from an empty queue.
    d->system_code_source = [&] {
        std::string c = draws.front();
        draws.pop_front();
        return c;
    };
    ok(*d);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // The weight was left at its preset 0.00, which is accepted.
    EXPECT_EQ(d->get_details(), (List{line("SYS-CCCCCCCC", 0.0, "22"), line("SYS-DDDDDDDD", 0.0, "22")}));

    // The real draws: 12 characters, upper-case hexadecimal, all distinct.
    auto real = make("In", 3);
    ok(*real);
    ASSERT_EQ(real->get_details().size(), 3u);
    std::set<std::string> codes;
    for (const Value& v : real->get_details()) {
        const std::string code = v.as_map().get("barcode").to_text();
        EXPECT_EQ(code.size(), 12u);
        EXPECT_EQ(code.rfind("SYS-", 0), 0u);
        // "SYS-" and eight digits make the 12 characters. The search starts at position 4 because
        // the prefix itself is not hexadecimal.
        EXPECT_EQ(code.find_first_not_of("0123456789ABCDEF", 4), std::string::npos);
        codes.insert(code);
    }
    EXPECT_EQ(codes.size(), 3u);
}

TEST_F(GoldEntry, OutWithoutBarcodesPicksThePieces) {
    set_barcode_system(false);
    auto d = make("Out", 2);
    EXPECT_TRUE(d->table->isColumnHidden(0));
    // The rows are already filled when the dialog is built, in stock order: P1, then P2. P0 has no
    // quantity and is passed over.
    EXPECT_EQ(cell(d->table, 0, 0), "P1");
    EXPECT_EQ(cell(d->table, 0, 1), "2.456");  // not rounded
    EXPECT_EQ(cell(d->table, 1, 0), "P2");      // any depot
    EXPECT_EQ(cell(d->table, 1, 2), "22");
    EXPECT_FALSE(editable(d->table->item(0, 1)));
    ok(*d);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // These weights keep all their decimals, unlike a typed code, whose looked-up weight is
    // rounded to two.
    EXPECT_EQ(d->get_details(), (List{line("P1", 2.456, "22"), line("P2", 3.0, "22")}));

    auto no_karat = make("Out", 1, "Kolye");
    // A piece the dialog picked itself meets the same karat rule as a typed one.
    ok(*no_karat);
    EXPECT_EQ(last_box().second, "Bu barkod yoktur!");

    // Fewer pieces than rows: nothing filled, and the first row refused.
    auto short_of = make("Out", 3);
    // Three are asked and only P1 and P2 are available, so the cells get no items at all. Code
    // that reads this table has to allow for null items.
    EXPECT_EQ(short_of->table->item(0, 1), nullptr);
    ok(*short_of);
    EXPECT_EQ(last_box().second, "Girdiginiz barkod bulunamadi veya bu urune ait degil!");
    EXPECT_EQ(short_of->result(), 0);
}

TEST_F(GoldEntry, AParentWithoutSettingsKeepsBarcodesOn) {
    set_barcode_system(false);
    // Declared before the dialog, its child, so that the child is destroyed first.
    QWidget stranger;
    auto d = make("In", 1, "Bilezik", &stranger);
    EXPECT_TRUE(d->use_barcode);
    EXPECT_FALSE(d->table->isColumnHidden(0));
    // Such a parent has no history to offer, so the dialog's pointer stays null and any use of it
    // needs a check.
    EXPECT_EQ(d->barcode_history_manager, nullptr);
}

// Puts a local HTTPS server in the place of the cloud service and a queue in the place of the
// phone. A click first checks that the service answers and only then opens the scanner.
// reachable() and unreachable() choose the outcome of the check, and scans holds what the phone
// will deliver.
class GoldEntryScan : public GoldEntry {
protected:
    void SetUp() override {
        GoldEntry::SetUp();
        cloud.start();
        // The server uses certificates of the test support, which the check would not accept
        // without this. TearDown takes them out again.
        payment::trust_cloud_probe_certificates(varnek::test::HttpsTestServer::ca_certificates());
        // Even a 404 counts as reachable: the check asks whether the service answers, not what it
        // says.
        cloud.set_route("/", 404, "", "text/plain");
        reachable();
        // Each call is recorded by its parent widget, also when nothing is delivered. An empty
        // queue behaves like a cancelled scan.
        payment::set_remote_scan_opener([this](QWidget* parent) -> std::optional<std::string> {
            scanner_parents.push_back(parent);
            if (scans.empty()) return std::nullopt;
            auto s = scans.front();
            scans.pop_front();
            return s;
        });
    }
    void TearDown() override {
        payment::trust_cloud_probe_certificates({});
        GoldEntry::TearDown();
    }
    void reachable() { config::set_global_setting(payment::CLOUD_HOST_SETTING, Value(cloud.host_port())); }
    void unreachable() {
        // A free port has no listener, so the connection fails.
        config::set_global_setting(payment::CLOUD_HOST_SETTING,
                                   Value("127.0.0.1:" + std::to_string(varnek::test::free_loopback_port())));
    }
    varnek::test::HttpsTestServer cloud;
    std::deque<std::optional<std::string>> scans;
    std::vector<QWidget*> scanner_parents;
};

TEST_F(GoldEntryScan, FillsTheFirstEmptyRowThenMovesOn) {
    auto d = make("Out", 3);
    type(*d, 0, 0, "P2");
    // Without a current row the scan goes to the first row with an empty barcode. Row 0 holds P2,
    // so that is row 1.
    d->table->setCurrentCell(-1, -1);
    scans = {std::string("P1"), std::string("P2")};
    d->btn_remote_scan->click();
    EXPECT_EQ(scanner_parents, std::vector<QWidget*>{d.get()});
    EXPECT_EQ(cell(d->table, 1, 0), "P1");
    EXPECT_EQ(cell(d->table, 1, 1), "2.46");  // looked up
    // After a scan the next row becomes current, ready for the next piece.
    EXPECT_EQ(d->table->currentRow(), 2);
    // The current row is used, also when filled; the last row keeps the cell.
    d->table->setCurrentCell(2, 0);
    d->btn_remote_scan->click();
    // P2 is already in row 0 and still goes in without a box: scanning does not look for
    // duplicates.
    EXPECT_EQ(cell(d->table, 2, 0), "P2");
    EXPECT_EQ(cell(d->table, 2, 1), "3.00");
    EXPECT_EQ(d->table->currentRow(), 2);
    EXPECT_TRUE(prompter.shown.empty());

    // The same code again is looked up again (a row emptied meanwhile).
    d->table->item(2, 1)->setText("");
    // The cell already holds P2, so setting it again sends no change signal. The scan has to start
    // the look-up itself, or the emptied weight would stay empty.
    scans = {std::string("P2")};
    d->btn_remote_scan->click();
    EXPECT_EQ(cell(d->table, 2, 1), "3.00");
}

TEST_F(GoldEntryScan, NothingChangesWithoutARowAScanOrTheService) {
    auto d = make("In", 1);
    type(*d, 0, 0, "N1");
    d->table->setCurrentCell(-1, -1);
    d->btn_remote_scan->click();  // every barcode filled, no current row
    EXPECT_TRUE(scanner_parents.empty());
    EXPECT_TRUE(prompter.shown.empty());

    d->table->setCurrentCell(0, 0);
    // A cancelled scan and an empty one are different values, and neither may overwrite N1.
    scans = {std::nullopt, std::string("")};
    d->btn_remote_scan->click();  // cancelled
    d->btn_remote_scan->click();  // empty scan
    EXPECT_EQ(cell(d->table, 0, 0), "N1");

    unreachable();
    d->btn_remote_scan->click();
    // Two calls from the clicks above and none from this one: when the service does not answer,
    // the scanner is not opened.
    EXPECT_EQ(scanner_parents.size(), 2u);
    EXPECT_EQ(last_box(), (std::pair<std::string, std::string>{"Baglanti Hatasi", "Internet baglantisi bulunamadi."}));
}

TEST_F(GoldEntry, TheInstalledOpenerRunsTheDialog) {
    install_gold_entry_dialog();
    // The handler stands in for the user. It calls verify() directly, which accepts the dialog,
    // and returns that result to the opener.
    prompter.dialogs.push_back([](QDialog& shown) {
        auto& d = dynamic_cast<Dialog&>(shown);
        d.table->item(0, 0)->setText("N9");
        d.table->item(0, 1)->setText("1,75");
        d.verify();
        return d.result();
    });
    // The values are given by position: mode, product, number of pieces, the two managers and the
    // parent.
    payment::GoldEntryRequest request{"In", "Bilezik", 1, &m().stock, &m().products, window.get()};
    const std::optional<List> pieces = payment::open_gold_entry_dialog(request);
    ASSERT_TRUE(pieces);
    // The karat was not typed; 22 is the preset from the definition of Bilezik.
    EXPECT_EQ(*pieces, (List{line("N9", 1.75, "22")}));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "Bilezik Details");
    // A cancelled dialog: none.
    EXPECT_FALSE(payment::open_gold_entry_dialog(request));
}

}  // namespace
}  // namespace varnek::ui::barcodes::test

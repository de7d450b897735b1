// A picture of the account page as a cashier sees it, for a look at the
// layout under a real X server. Runs only when VARNEK_SCREENSHOT_DIR names
// a folder (outside the repository), e.g. with VARNEK_SCREENSHOT_DIR=/tmp/shots
// and QT_QPA_PLATFORM=xcb under xvfb-run -a, filtered to Screenshots*.

#include <gtest/gtest.h>

#include "core/config/language.h"
#include "statement_fixture.h"
#include "support/screenshots.h"

namespace varnek::crm::test {
namespace {

class Screenshots : public StatementScreenTest {
protected:
    void SetUp() override {
        const auto dir = varnek::test::screenshot_folder();
        if (!dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
        folder = *dir;
        StatementScreenTest::SetUp();
        // The shipped Turkish texts, as a shop's desktop shows them.
        app->lang_ = config::load_language("TR");
    }
    std::string folder;
};

TEST_F(Screenshots, StatementWithMoneyAndGoldBalances) {
    insert_person("Ayşe Kaya", "0532 111 22 33");
    db().execute("UPDATE persons SET address = 'Caferağa Mah. Moda Cad. No: 12, Kadıköy / İstanbul' "
                 "WHERE profile_id = %s",
                 {profile_});
    add_line("Ayşe Kaya", "2026-03-01 10:00:00", "NAKİT GİRİŞ (TAHSİLAT)", "Peşinat", "TRY", 0, 10000, 10000);
    add_line("Ayşe Kaya", "2026-03-02 11:15:00", "Bedelli Altın Çıkışı",
             json::dump(Map{{"main_desc", "2.000 Bilezik"},
                            {"exchange_items", List{Map{{"amount", 25000.0}, {"type", "TRY"}},
                                                    Map{{"amount", 1.0}, {"type", "Çeyrek"}, {"gram", 1.75},
                                                        {"karat", "22"}}}},
                            {"mode", "ProductPaidOut"},
                            {"main_product", "Bilezik"},
                            {"main_qty", 2.0},
                            {"main_depot", "Merkez"},
                            {"main_total_gram", 21.4},
                            {"main_karats", List{"22"}},
                            {"barcodes", List{"B-1001", "B-1002"}}}),
             "TRY", 62000, 0, 62000);
    add_line("Ayşe Kaya", "2026-03-04 16:40:00", "ÇEVİRİ İŞLEMİ (BORÇ)",
             json::dump(Map{{"main_desc", "Dolar borcu"},
                            {"exchange_items",
                             List{Map{{"type", "USD"}, {"amount", 300.0}, {"account", Value()}, {"side", "source"}},
                                  Map{{"type", "TRY"}, {"amount", 10200.0}, {"account", Value()}, {"side", "dest"}}}},
                            {"mode", "ExchangePayable"}}),
             "Karma", 0, 0);
    add_line("Ayşe Kaya", "2026-03-05 09:05:00", "NAKİT ÇIKIŞ (ÖDEME)", "Emanet iadesi", "USD", 450, 0, 450);
    build_page();
    page->resize(1280, 760);
    choose("Ayşe Kaya");
    ASSERT_TRUE(varnek::test::save_screenshot(*page, folder, "customer_statement.png"));
}

}  // namespace
}  // namespace varnek::crm::test

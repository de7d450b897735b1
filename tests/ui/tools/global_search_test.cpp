// The global search: the term's normalisation, screens by name, records by
// their fields, what each permission set shows, and the go buttons.

#include <gtest/gtest.h>

#include "core/db/records.h"
#include "tools_fixture.h"

namespace varnek::ui {
namespace {

using test::ToolsTest;

// The searches run for the fixture's admin unless a test replaces the user, and without
// translations unless it sets them, so labels show up as their keys.
class GlobalSearchTest : public ToolsTest {
protected:

    QTableWidget* table() { return win->w<QTableWidget>("search_results_table"); }

    // "column 0 | column 1 | column 2" of every row.
    std::vector<std::string> search(const std::string& term) {
        // Fills the entry and runs the search directly. The rows are complete when the call
        // returns, so no event loop pass is needed. Column 3 is left out because it holds a button
        // instead of an item.
        win->w<QLineEdit>("search_input")->setText(QString::fromStdString(term));
        tools->_perform_search();
        std::vector<std::string> rows;
        for (int r = 0; r < table()->rowCount(); ++r)
            rows.push_back(table()->item(r, 0)->text().toStdString() + " | " +
                           table()->item(r, 1)->text().toStdString() + " | " +
                           table()->item(r, 2)->text().toStdString());
        return rows;
    }
    // Keeps the rows of the screen kind and cuts out the name between the head and the last
    // separator: "Menü / Ekran | Ayarlar | x" gives "Ayarlar". Record rows are passed over, so it
    // can be used with stored records too.
    std::vector<std::string> screens(const std::string& term) {
        std::vector<std::string> names;
        for (const std::string& row : search(term))
            if (const std::string head = "Menü / Ekran | "; row.rfind(head, 0) == 0)
                names.push_back(row.substr(head.size(), row.rfind(" | ") - head.size()));
        return names;
    }

    // A record id of this test's profile (the schema is shared).
    std::string key(const std::string& short_id) const { return short_id + "-" + profile_.substr(0, 8); }

    // The records the search reads, stored through the profile's managers.
    void add_records() {
        using namespace db::records;
        test::ProfileManagers& m = win->managers;
        // The term "kaya" is in both the name and the phone number, so a search that adds a row
        // per matching field would list this person twice.
        m.persons.add_item(Person().make({{"id", key("p1")}, {"full_name", "Ayşe Kaya"}, {"phone_number", "0532 kaya"}}));
        // The empty phone number makes the search meet a null field on a record that matches
        // nothing.
        m.persons.add_item(Person().make({{"id", key("p2")}, {"full_name", "Mehmet"}, {"phone_number", Value()}}));
        m.products.add_item(
            ProductDefinition().make({{"id", key("g1")}, {"product_name", "Kaya Bilezik"}, {"barcode", "KB01"}}));
        // Matches "kaya" through its barcode alone.
        m.products.add_item(
            ProductDefinition().make({{"id", key("g2")}, {"product_name", "Yüzük"}, {"barcode", "yz-kaya"}}));
        // The purity holds "22 Ayar" but the name does not, so a search for that text shows
        // whether details are tested.
        m.scrap_definitions.add_item(
            ProductDefinition().make({{"id", key("s1")}, {"product_name", "Hurda 22"}, {"karat_purity", "22 Ayar"}}));
        m.ziynet_definitions.add_item(
            ProductDefinition().make({{"id", key("z1")}, {"product_name", "Çeyrek"}, {"karat_purity", "22"}}));
        m.repairs.add_item(RepairRecord().make({{"id", key("r1")}, {"customer_full_name", "Ali Kaya"},
                                                {"product_description", "Kırık zincir"},
                                                {"complaint_request", "x"}, {"receipt_date", "01.01.2026"}}));
        // The person's name is null, so the match has to come from the description and the name
        // column stays blank.
        m.debts.add_item(DebtRecord().make({{"id", key("d1")}, {"record_type", "Receivable"},
                                            {"person_full_name", Value()}, {"transaction_date", "01.01.2026"},
                                            {"debt_type", "Cash"}, {"description", "kaya borcu"}}));
    }
};

TEST_F(GlobalSearchTest, TermTooShortOrBlankEmptiesTheTable) {
    // Fills the table first; otherwise finding it empty below would prove nothing.
    search("kasa");
    ASSERT_GT(table()->rowCount(), 0);
    // Blanks are trimmed before the length is tested: " a " comes down to one character and is
    // refused like "k".
    for (const char* term : {"", "k", "   ", " a "}) {
        EXPECT_TRUE(search(term).empty()) << term;
    }
    // One request for each of the six record kinds. Check this before the searches below, since
    // the list keeps growing.
    EXPECT_TRUE(win->asked_managers.size() == 6u);  // only the first search read the managers
    EXPECT_EQ(screens(" kasa "), (std::vector<std::string>{"Nakit Kasalar"}));
    // One typed "İ" is two characters once lower-cased ("i̇").
    EXPECT_EQ(screens("İ"), (std::vector<std::string>{"Vadeli İşlemler", "Döviz İşlemleri"}));
}

TEST_F(GlobalSearchTest, ScreensByName) {
    struct Case {
        const char* term;
        std::vector<std::string> found;
    };
    // Case is folded but accents are not, so "alis" misses "Alış". A capital "İ" becomes "i" plus
    // a combining dot, so a typed "işlem" does not match "İşlemler", while "şlem" avoids that
    // letter and does. The found names come in a fixed screen order.
    const Case cases[] = {
        {"ekran", {"Ürün Alış Ekranı", "Ürün Satış Ekranı", "Hurda Alış Ekranı", "Hurda Satış Ekranı"}},
        {"ekle", {"Gelir Ekle", "Gider Ekle"}},
        {"alis", {}},
        {"alış", {"Ürün Alış Ekranı", "Hurda Alış Ekranı"}},
        {"işlem", {}},
        {"İşlem", {"Vadeli İşlemler", "Döviz İşlemleri"}},
        {"şlem", {"Vadeli İşlemler", "Döviz İşlemleri"}},
        {"ayar", {"Ayarlar"}},
        {"HESAP", {"Hesaplar Arası Transfer", "Kart Hesapları", "Cari Hesaplar (Detaylı)", "Hesap Makinesi"}},
    };
    for (const Case& c : cases) EXPECT_EQ(screens(c.term), c.found) << c.term;
}

TEST_F(GlobalSearchTest, RecordsByTheirFieldsInKindOrder) {
    add_records();
    // Just two kinds are translated, so the repair and debt rows below show their bare keys.
    win->lang_ = config::SafeLangDict(Map{{"person", "Kişi"}, {"product", "Ürün"}});
    EXPECT_EQ(search("kaya"), (std::vector<std::string>{
                                  "Kişi | Ayşe Kaya | Tel: 0532 kaya",  // name and phone: one row
                                  "Ürün | Kaya Bilezik | Barkod: KB01",
                                  "Ürün | Yüzük | Barkod: yz-kaya",
                                  "repair_record | Ali Kaya | Ürün: Kırık zincir",
                                  "debt_record |  | Açıklama: kaya borcu",
                              }));
    // A barcode is tested as stored, so capitals never match the term.
    EXPECT_TRUE(search("KB01").empty());
    // Details are not searched, and capitals fold by the default mapping.
    EXPECT_TRUE(search("22 ayar").empty());
    // The default mapping turns "I" into "i", not into the dotless "ı". The term becomes "kirik"
    // and misses the stored "Kırık", which the next search finds.
    EXPECT_TRUE(search("KIRIK").empty());
    EXPECT_EQ(search("kırık").size(), 1u);
}

TEST_F(GlobalSearchTest, OnlyWhatThePermissionsShow) {
    add_records();
    // The stock permission opens the stock screen but not the purchase and sale screens, and it
    // does not bring product records into the results: "kaya" finds the person and not "Kaya
    // Bilezik".
    win->user_ = Map{{"role", "employee"}, {"permissions", List{"perm_contacts", "perm_stock_product", "perm_search"}}};
    EXPECT_EQ(screens("ürün"), (std::vector<std::string>{"Ürün Stok Durumu"}));
    EXPECT_TRUE(screens("ayar").empty());  // settings are the admin's
    EXPECT_EQ(search("kaya"), (std::vector<std::string>{"person | Ayşe Kaya | Tel: 0532 kaya"}));
    // Kinds the user may not open are not even read.
    EXPECT_EQ(std::count(win->asked_managers.begin(), win->asked_managers.end(), "repair_manager"), 0);

    // Even the search permission is gone here. The search still runs, but finds no records.
    win->user_ = Map{{"role", "employee"}, {"permissions", List{}}};
    EXPECT_TRUE(search("kaya").empty());
    EXPECT_EQ(screens("genel"), (std::vector<std::string>{"Genel Durum / Özet"}));  // the dashboard is everyone's
}

TEST_F(GlobalSearchTest, AllBranchesViewOffersNoMoneyEntryScreens) {
    win->boss_mode = true;
    // The same admin finds "Gelir Ekle" and "Gider Ekle" outside this view, so the flag alone
    // hides them. The cash screen below remains available.
    EXPECT_TRUE(screens("ekle").empty());
    EXPECT_TRUE(screens("İşlem").empty());
    EXPECT_EQ(screens("kasa"), (std::vector<std::string>{"Nakit Kasalar"}));
}

TEST_F(GlobalSearchTest, GoButtonsNavigateWithTheirRowsData) {
    add_records();
    win->lang_ = config::SafeLangDict(Map{{"go_to_record", "Git"}});
    search("tanım");
    ASSERT_EQ(table()->rowCount(), 2);
    // Takes the second row on purpose: a button bound to the wrong row's data would then navigate
    // to the other definition screen. The cast gives null if the cell holds no button, and the
    // assertion stops before it is used.
    auto* go = qobject_cast<QPushButton*>(table()->cellWidget(1, 3));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->text().toStdString(), "Git");
    go->click();
    ASSERT_EQ(win->navigated.size(), 1u);
    // A screen's target carries both the indexes and the names of the page and its sub page.
    EXPECT_EQ(win->navigated[0], (Map{{"type", "navigation"}, {"main_idx", 3}, {"sub_idx", 3},
                                     {"page", "stocks_tab_widget"}, {"sub_page", "perm_def_scrap"}}));

    // The full name matches the repair alone, as "Ayşe Kaya" does not contain it, so row 0 is
    // certain. A record's target is just its kind and its id, including the profile suffix added
    // by key().
    search("ali kaya");
    qobject_cast<QPushButton*>(table()->cellWidget(0, 3))->click();
    EXPECT_EQ(win->navigated.back(), (Map{{"type", "repair"}, {"id", key("r1")}}));

    search("nakit");
    qobject_cast<QPushButton*>(table()->cellWidget(0, 3))->click();
    // This screen has a page but no sub index, so the lookup gives an empty Value.
    EXPECT_EQ(win->navigated.back().get("sub_idx"), Value());
    EXPECT_EQ(win->navigated.back().get("page").as_string(), "finance_tab_widget");
}

}  // namespace
}  // namespace varnek::ui

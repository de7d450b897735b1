// The definitions table of a kind and the piece list of a product in a
// depot.

#include "definitions_fixture.h"

namespace varnek::ui::test {
namespace {

class DefinitionListTest : public DefinitionsTest {};

// Sorting works on lower-cased names, so the expected order is ayna, bilezik, bilezik, zil,
// zincir, çubuk. A case-sensitive sort would put Ayna, Bilezik and Zil ahead of bilezik and
// zincir.
TEST_F(DefinitionListTest, ListsActiveDefinitionsByLowerCasedCodePoints) {
    for (const char* name : {"Çubuk", "zincir", "Ayna", "bilezik", "Bilezik", "Zil"}) add_definition("Scrap", name);
    // Lower-cased, this name sorts ahead of Ayna, so listing an inactive row would break both the
    // count of six and the check on names[0].
    add_definition("Scrap", "Aaa pasif", {{"is_active", false}});
    // The rows go in before the window opens because the table is filled when its page is built; a
    // row added later needs a refill to show.
    open();
    // "Ç" comes after "z"; names equal when lower-cased keep the read order.
    const auto names = column("Scrap", 0);
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(names[0], "Ayna");
    // Either order passes, because the order in which the two equal names are read back is not
    // fixed by this test.
    EXPECT_TRUE((names[1] == "bilezik" && names[2] == "Bilezik") || (names[1] == "Bilezik" && names[2] == "bilezik"));
    EXPECT_EQ(std::vector<std::string>(names.begin() + 3, names.end()),
              (std::vector<std::string>{"Zil", "zincir", "Çubuk"}));
}

TEST_F(DefinitionListTest, ColumnsAndCellsOfEachKind) {
    const std::string id = add_definition("Product", "Bilezik", {{"barcode", "BLZ"}, {"karat_purity", "22"},
                                                                 {"default_purchase_price", 0.0},
                                                                 {"default_sale_price", 2500.5},
                                                                 {"sale_currency", "USD"}});
    // This row has no barcode prefix and sorts second, so cell (1, 1) checks that a missing prefix
    // reads as empty text.
    add_definition("Product", "Yüzük");
    add_definition("Ziynet", "Çeyrek", {{"karat_purity", "22"}, {"default_sale_price", 1234.0}});
    open();
    QTableWidget* gold = page("Product").table;
    ASSERT_EQ(gold->columnCount(), 6);
    EXPECT_EQ(gold->horizontalHeaderItem(1)->text(), "Barkod ön Eki");
    EXPECT_EQ(gold->horizontalHeaderItem(0)->text().toStdString(), text("product_name_type"));
    // The first cell carries the definition's id as user data. The barcode cell is checked below
    // to carry none, so code that needs the id has to read column 0.
    EXPECT_EQ(gold->item(0, 0)->data(Qt::UserRole).toString().toStdString(), id);
    EXPECT_EQ(gold->item(0, 1)->text(), "BLZ");
    EXPECT_EQ(gold->item(1, 1)->text(), "");
    EXPECT_EQ(gold->item(0, 4)->text(), "0 TRY");
    // Amounts group thousands and show two decimals only when there is a fraction: 2500.5 gives
    // "2,500.50", while 1234.0 below gives "1,234".
    EXPECT_EQ(gold->item(0, 5)->text(), "2,500.50 USD");
    EXPECT_TRUE(gold->item(0, 1)->data(Qt::UserRole).isNull());

    QTableWidget* coins = page("Ziynet").table;
    // The coin table has four columns against six for gold, so the same field sits elsewhere: the
    // karat is in column 1, where gold has the barcode prefix, and the sale price is in column 3
    // instead of 5.
    ASSERT_EQ(coins->columnCount(), 4);
    EXPECT_EQ(coins->item(0, 1)->text(), "22");
    EXPECT_EQ(coins->item(0, 3)->text(), "1,234 TRY");
}

TEST_F(DefinitionListTest, ARefillDropsTheSelection) {
    add_definition("Product", "Bilezik");
    open();
    select("Product", "Bilezik");
    // Running the step refills the table, which must drop the selection made above, so nothing may
    // rely on a selected row surviving an update.
    window->run_step(Step::update_generic_product_definition_list, {"Product"});
    EXPECT_TRUE(page("Product").table->selectedItems().isEmpty());
    // A kind whose page was not built is left alone.
    EXPECT_NO_THROW(screen()._update_generic_product_definition_list("Gümüş"));
}

TEST_F(DefinitionListTest, ThePieceListShowsTheDepotsLivePiecesSorted) {
    // The window comes first here because add_depot works through the window's depot manager.
    open();
    const std::string kasa = add_depot("Kasa"), vitrin = add_depot("Vitrin");
    add_stock("Product", kasa, "Bilezik", 1, "B-2");
    add_stock("Product", kasa, "Bilezik", 1, "B-1");
    add_stock("Product", kasa, "Bilezik", 0, "B-0");      // sold: quantity 0
    add_stock("Product", kasa, "Bilezik", 3);             // a bulk row
    add_stock("Product", vitrin, "Bilezik", 1, "B-9");    // another depot
    add_stock("Product", kasa, "bilezik", 1, "B-5");      // another name
    std::vector<std::vector<std::string>> opened;
    // Replacing the opener keeps a real dialog from showing and records the codes it would have
    // listed.
    screen().barcode_list_opener = [&](const std::string& product, const std::string& depot,
                                       const std::vector<std::string>& codes, QWidget*) {
        opened.push_back(codes);
        EXPECT_EQ(product, "Bilezik");
        EXPECT_EQ(depot, "Kasa");
    };
    screen()._open_stock_barcode_list("Bilezik", "Kasa");
    ASSERT_EQ(opened.size(), 1u);
    // B-2 was written before B-1, so this order comes from sorting and not from the order of
    // insertion.
    EXPECT_EQ(opened[0], (std::vector<std::string>{"B-1", "B-2"}));

    // The first pair names a product without pieces in a known depot, the second a depot that was
    // never added. Both must end in the same information box without reaching the opener, so the
    // count of opened lists stays at one.
    for (const auto& [product, depot] : {std::pair<const char*, const char*>{"Yüzük", "Kasa"}, {"Bilezik", "Depo"}}) {
        prompter.shown.clear();
        screen()._open_stock_barcode_list(product, depot);
        ASSERT_EQ(boxes_of("information").size(), 1u);
        EXPECT_EQ(boxes_of("information")[0].title, "Bilgi");
        EXPECT_EQ(boxes_of("information")[0].text, "Bu kayıt için listelenecek barkod bulunamadı.");
    }
    EXPECT_EQ(opened.size(), 1u);
}

}  // namespace
}  // namespace varnek::ui::test

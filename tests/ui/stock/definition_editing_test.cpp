// Adding, updating, deactivating and deleting definitions from the form,
// against the real window: the rows written, the boxes and texts, and the
// window's product lists following each change.

#include "definitions_fixture.h"

namespace varnek::ui::test {
namespace {

// Types into the real form widgets, clicks the page's buttons and then checks the stored
// definition, the boxes held by the prompter, the status text and the lists. Definitions added
// directly through the fixture serve as the starting state.
class DefinitionEditingTest : public DefinitionsTest {
protected:
    // Sets the name and the two prices as raw text, so tests can pass blanks, comma decimals or
    // bad numbers. The other fields, such as karat, category and workmanship, keep what they had.
    void fill(const std::string& kind, const std::string& name, const std::string& purchase,
              const std::string& sale) {
        DefinitionPage& p = page(kind);
        p.product_name->setText(QString::fromStdString(name));
        p.purchase->setText(QString::fromStdString(purchase));
        p.sale->setText(QString::fromStdString(sale));
    }
    // The trigger must go before the base teardown and even after a failed ASSERT, or later
    // inserts of definitions would still be refused. IF EXISTS is needed because only one test
    // creates it.
    void TearDown() override {
        db().execute("DROP TRIGGER IF EXISTS refuse_definition");
        DefinitionsTest::TearDown();
    }
};

TEST_F(DefinitionEditingTest, AddStoresTheTrimmedFormAndEveryListFollows) {
    open();
    DefinitionPage& p = page("Product");
    // The name has blanks around it and the sale price a decimal comma; they are stored as
    // "Bilezik 22" and 1800.5.
    fill("Product", "  Bilezik 22  ", "1500", "1800,5");
    p.karat->setText(" 22 ");
    p.category->setCurrentText("Gümüş");
    p.workmanship->setText("75");
    p.workmanship_curr->setCurrentText("USD");
    p.sale_curr->setCurrentText("EUR");
    p.add_btn->click();

    // Looked up by the trimmed name, so finding it already proves the trimming.
    const auto d = stored("Product", "Bilezik 22");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->text("karat_purity"), "22");
    EXPECT_EQ(d->text("category"), "Gümüş");
    EXPECT_DOUBLE_EQ(d->real("default_purchase_price"), 1500);
    EXPECT_DOUBLE_EQ(d->real("default_sale_price"), 1800.5);
    EXPECT_EQ(d->text("sale_currency"), "EUR");
    EXPECT_DOUBLE_EQ(d->real("workmanship_fee"), 75);
    EXPECT_EQ(d->text("workmanship_currency"), "USD");
    EXPECT_TRUE(d->flag("is_active"));
    EXPECT_EQ(status(), "Tanım 'Bilezik 22' eklendi.");
    // The form is empty again, the currencies back on TRY.
    EXPECT_TRUE(p.product_name->text().isEmpty());
    EXPECT_EQ(p.sale_curr->currentText(), "TRY");
    EXPECT_EQ(p.category->currentIndex(), 0);
    // The table and the counter's product lists show it at once.
    EXPECT_EQ(column("Product", 0), std::vector<std::string>{"Bilezik 22"});
    EXPECT_TRUE(contains(sale_products("Product"), "Bilezik 22"));
    EXPECT_TRUE(boxes_of("warning").empty());
}

TEST_F(DefinitionEditingTest, OtherKindsStoreNoWorkmanshipAndZiynetItsGramWeight) {
    open();
    // Scrap has no workmanship of its own to store: the fee becomes 0 and the currency is taken
    // from the window's display currency. USD is set so that it differs from the form's usual TRY.
    window->display_currency_ = "USD";
    fill("Scrap", "Hurda 14", "0", "0");
    page("Scrap").add_btn->click();
    const auto scrap = stored("Scrap", "Hurda 14");
    ASSERT_TRUE(scrap);
    EXPECT_DOUBLE_EQ(scrap->real("workmanship_fee"), 0);
    EXPECT_EQ(scrap->text("workmanship_currency"), "USD");
    EXPECT_DOUBLE_EQ(scrap->real("default_weight_gr"), 0);

    fill("Ziynet", "Çeyrek", "4000", "4200");
    // The gram field takes a decimal comma as well: "1,75" is stored as 1.75.
    page("Ziynet").ziynet_gram->setText("1,75");
    page("Ziynet").add_btn->click();
    EXPECT_DOUBLE_EQ(stored("Ziynet", "Çeyrek")->real("default_weight_gr"), 1.75);
    // Each kind keeps its own definitions.
    EXPECT_FALSE(stored("Product", "Hurda 14"));
}

TEST_F(DefinitionEditingTest, AnEmptyCategoryChoiceStoresTheDefaultGoldCategory) {
    open();
    // An emptied combo has an empty current text, which is the case that needs the default.
    page("Scrap").category->clear();
    fill("Scrap", "Hurda 8", "1", "1");
    page("Scrap").add_btn->click();
    EXPECT_EQ(stored("Scrap", "Hurda 8")->text("category"), "Altın");
    // BINARY compares bytes. Without it the column's collation may treat "ı" and "i" as equal, and
    // the proper "Altın" row would be counted as the plain "Altin" that must not be created.
    const auto plain = db().fetch_one("SELECT COUNT(*) AS n FROM categories WHERE profile_id = %s AND BINARY name = 'Altin'",
                                      {profile_id});
    EXPECT_EQ(plain->get("n").as_int(), 0);
}

TEST_F(DefinitionEditingTest, RefusalsWriteNothingAndKeepTheForm) {
    open();
    // One active and one inactive definition. These two are the count that every refusal in the
    // table must leave unchanged.
    add_definition("Product", "Yüzük");
    add_definition("Product", "Eski", {{"is_active", false}});
    // One refused form and the boxes it must raise, in the order they appear.
    struct Case {
        std::string name, purchase, sale;
        std::vector<std::pair<std::string, std::string>> boxes;  // kind, title
    };
    const std::string missing = text("missing_info"), existing = text("existing_item"), error = text("error");
    // A blank name stops at one warning, while two empty prices give a warning each. A negative
    // price is an error box, not a warning, and a name of 151 characters is refused.
    const std::vector<Case> cases = {
        {"   ", "1", "1", {{"warning", missing}}},
        {"Yüzük", "1", "1", {{"warning", existing}}},
        {"Kolye", "", "", {{"warning", missing}, {"warning", missing}}},
        {"Kolye", "-5", "1", {{"critical", error}}},
        {std::string(151, 'a'), "1", "1", {{"warning", "Uyarı"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + "/" + c.purchase);
        // Cleared for each case so that the box count belongs to this case alone.
        prompter.shown.clear();
        fill("Product", c.name, c.purchase, c.sale);
        page("Product").add_btn->click();
        // Must be an ASSERT: the loop below indexes the shown boxes by the expected count.
        ASSERT_EQ(prompter.shown.size(), c.boxes.size());
        for (std::size_t i = 0; i < c.boxes.size(); ++i) {
            EXPECT_EQ(prompter.shown[i].kind, c.boxes[i].first);
            EXPECT_EQ(prompter.shown[i].title, c.boxes[i].second);
        }
        // Compared with the untrimmed input: the three blanks of the first case must still be
        // there as typed.
        EXPECT_EQ(page("Product").product_name->text().toStdString(), c.name);
        EXPECT_EQ(definitions("Product").get_all().size(), 2u);
    }
    // Both empty prices are reported, purchase first.
    fill("Product", "Kolye", "", "");
    prompter.shown.clear();
    page("Product").add_btn->click();
    EXPECT_NE(prompter.shown[0].text.find(text("default_purchase_price")), std::string::npos);
    EXPECT_NE(prompter.shown[1].text.find(text("default_sale_price")), std::string::npos);
    // An inactive definition of that name does not block a new one.
    fill("Product", "Eski", "1", "1");
    page("Product").add_btn->click();
    // The inactive definition stays and the new one is added beside it, which makes two of the
    // same name.
    EXPECT_EQ(definitions("Product").find_all_by_name("Eski").size(), 2u);
}

TEST_F(DefinitionEditingTest, AnEmptyWorkmanshipIsReportedAndStoredAsZero) {
    open();
    // Workmanship is left empty. Unlike an empty price, this only warns: the definition is still
    // written, with a fee of 0.
    fill("Product", "Künye", "10", "20");
    page("Product").add_btn->click();
    ASSERT_EQ(boxes_of("warning").size(), 1u);
    EXPECT_NE(boxes_of("warning")[0].text.find(text("product_workmanship")), std::string::npos);
    ASSERT_TRUE(stored("Product", "Künye"));
    EXPECT_DOUBLE_EQ(stored("Product", "Künye")->real("workmanship_fee"), 0);
}

TEST_F(DefinitionEditingTest, AFailedWriteShowsTheErrorAndNothingElse) {
    open();
    // The trigger makes the server refuse the insert, so the form passes its own checks and the
    // failure comes from the write. The message text is what must turn up in the error box.
    db().execute(
        "CREATE TRIGGER refuse_definition BEFORE INSERT ON product_definitions FOR EACH ROW "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'disk dolu'");
    fill("Scrap", "Hurda 18", "1", "1");
    page("Scrap").add_btn->click();
    const auto errors = boxes_of("critical");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, "Hata");
    EXPECT_NE(errors[0].text.find("disk dolu"), std::string::npos);
    // A failed write must not report success in the status, and the form keeps its input so that
    // the user can try again.
    EXPECT_TRUE(status().empty());
    EXPECT_EQ(page("Scrap").product_name->text(), "Hurda 18");
    EXPECT_FALSE(stored("Scrap", "Hurda 18"));
}

TEST_F(DefinitionEditingTest, SelectingLoadsTheDefinitionIntoTheForm) {
    // Stored before open(), so the page's first load already lists it.
    add_definition("Ziynet", "Yarım", {{"default_purchase_price", 12.5}, {"default_weight_gr", 1.75},
                                       {"sale_currency", "USD"}, {"karat_purity", "22"}});
    open();
    DefinitionPage& p = page("Ziynet");
    select("Ziynet", "Yarım");
    EXPECT_EQ(p.product_name->text(), "Yarım");
    // The two fields are formatted differently: 12.5 is shown as "12.50" with a point, 1.75 grams
    // as "1,750" with a comma and three decimals.
    EXPECT_EQ(p.purchase->text(), "12.50");
    EXPECT_EQ(p.ziynet_gram->text(), "1,750");
    EXPECT_EQ(p.sale_curr->currentText(), "USD");
    EXPECT_TRUE(p.update_btn->isEnabled());
    EXPECT_TRUE(p.delete_btn->isEnabled());
    // Dropping the selection reverses the load: the form is emptied and the update button is
    // disabled again.
    p.table->clearSelection();
    EXPECT_TRUE(p.product_name->text().isEmpty());
    EXPECT_FALSE(p.update_btn->isEnabled());
}

TEST_F(DefinitionEditingTest, UpdateWritesTheFormOverTheSelectedDefinition) {
    // The weight is set although this is a product, so that an update which overwrote it with 0
    // would be noticed.
    add_definition("Product", "Bilezik", {{"workmanship_fee", 10.0}, {"default_weight_gr", 5.0}});
    add_definition("Product", "Kolye");
    open();
    DefinitionPage& p = page("Product");
    select("Product", "Bilezik");
    // Its own name passes; another active name does not.
    p.product_name->setText("Kolye");
    p.update_btn->click();
    ASSERT_EQ(boxes_of("warning").size(), 1u);
    EXPECT_EQ(boxes_of("warning")[0].title, text("existing_item"));

    prompter.shown.clear();
    // The rename goes through because no stock or sale refers to "Bilezik"; names in use are
    // covered by the next test.
    p.product_name->setText("Bilezik 22");
    p.sale->setText("2500");
    p.workmanship->setText("12,5");
    p.update_btn->click();
    EXPECT_TRUE(prompter.shown.empty());
    const auto d = stored("Product", "Bilezik 22");
    ASSERT_TRUE(d);
    EXPECT_DOUBLE_EQ(d->real("default_sale_price"), 2500);
    EXPECT_DOUBLE_EQ(d->real("workmanship_fee"), 12.5);
    EXPECT_DOUBLE_EQ(d->real("default_weight_gr"), 5.0);  // not a Ziynet: kept
    EXPECT_EQ(status(), "Tanım güncellendi.");
    // The reload drops the selection, which empties the form.
    EXPECT_TRUE(p.table->selectedItems().isEmpty());
    EXPECT_TRUE(p.product_name->text().isEmpty());
    // The sale list must replace the old name, not show both.
    EXPECT_TRUE(contains(sale_products(), "Bilezik 22"));
    EXPECT_FALSE(contains(sale_products(), "Bilezik"));

    // An update that changes nothing is no failure.
    select("Product", "Kolye");
    // MySQL by default reports no affected rows when an UPDATE writes the values already there, so
    // a count of 0 must not be taken for a missing row.
    p.update_btn->click();
    EXPECT_TRUE(boxes_of("critical").empty());
    EXPECT_EQ(status(), "Tanım güncellendi.");
}

TEST_F(DefinitionEditingTest, ADefinitionInUseKeepsItsNameWhileItsOtherFieldsUpdate) {
    add_definition("Scrap", "Hurda 22");
    add_definition("Scrap", "Hurda 14");
    open();
    // The two names are in use in different ways: "Hurda 22" through a stock row, even one with
    // quantity 0, and "Hurda 14" through a line of a past sale.
    const std::string depot = add_depot("Kasa");
    add_stock("Scrap", depot, "Hurda 22", 0);  // an emptied bulk row
    add_sale(List{Map{{"type", "Hurda 14"}, {"quantity", 1}}});
    for (const char* name : {"Hurda 22", "Hurda 14"}) {
        SCOPED_TRACE(name);
        prompter.shown.clear();
        select("Scrap", name);
        // Name and price are changed together. The warning concerns the name alone, and the rest
        // is still saved: the old name stays and the purchase price becomes 77.
        page("Scrap").product_name->setText("Yeni Ad");
        page("Scrap").purchase->setText("77");
        page("Scrap").update_btn->click();
        ASSERT_EQ(boxes_of("warning").size(), 1u);
        EXPECT_EQ(boxes_of("warning")[0].text,
                  std::string("'") + name + "' tanımı stokta veya geçmiş kayıtlarda kullanılıyor; adı değiştirilemez.");
        ASSERT_TRUE(stored("Scrap", name));
        EXPECT_DOUBLE_EQ(stored("Scrap", name)->real("default_purchase_price"), 77);
        EXPECT_FALSE(stored("Scrap", "Yeni Ad"));
    }
}

// Deleting a definition that is in use keeps its row and clears its active flag, after a question
// with its own title.
TEST_F(DefinitionEditingTest, ADefinitionInUseIsOnlyDeactivated) {
    add_definition("Scrap", "Hurda 22");
    add_definition("Ziynet", "Çeyrek");
    open();
    add_stock("Scrap", add_depot("Kasa"), "Hurda 22", 0);
    // The sales part ignores the kind: a sold line of that name counts.
    add_sale(List{Map{{"type", "Başka"}}, Map{{"type", "Çeyrek"}}});
    for (const char* kind : {"Scrap", "Ziynet"}) {
        SCOPED_TRACE(kind);
        const std::string name = kind == std::string("Scrap") ? "Hurda 22" : "Çeyrek";
        prompter.shown.clear();
        select(kind, name);
        // Answering no must leave the definition active. The row also stays selected, which lets
        // the second click below work without selecting it again.
        prompter.answers = {false};
        page(kind).delete_btn->click();
        ASSERT_EQ(boxes_of("question").size(), 1u);
        EXPECT_EQ(boxes_of("question")[0].title, "Tanımı Devre Dışı Bırak");
        EXPECT_TRUE(stored(kind, name)->flag("is_active"));

        prompter.answers = {true};
        page(kind).delete_btn->click();
        const auto d = stored(kind, name);
        ASSERT_TRUE(d);  // still there, inactive
        EXPECT_FALSE(d->flag("is_active"));
        EXPECT_EQ(status(), "Definition '" + name + "' disabled (Soft Delete).");
        // It was the only definition of its kind, so the table is empty although the row still
        // exists.
        EXPECT_TRUE(column(kind, 0).empty());
        EXPECT_FALSE(contains(sale_products(kind), name));
    }
}

TEST_F(DefinitionEditingTest, AnUnusedDefinitionIsDeletedAfterTheQuestion) {
    add_definition("Product", "Kolye");
    // Another case of the name in stock does not count.
    open();
    // The lowercase "kolye" must not count as use of "Kolye"; otherwise the question would offer
    // to deactivate it and the row would remain.
    add_stock("Product", add_depot("Kasa"), "kolye", 1);
    select("Product", "Kolye");
    prompter.answers = {true};
    page("Product").delete_btn->click();
    ASSERT_EQ(boxes_of("question").size(), 1u);
    EXPECT_EQ(boxes_of("question")[0].title, text("delete"));
    EXPECT_EQ(boxes_of("question")[0].text, "'Kolye' - " + text("confirm_delete_prompt"));
    // Here the row itself is gone, unlike a definition in use, which is kept as inactive.
    EXPECT_FALSE(stored("Product", "Kolye"));
    EXPECT_EQ(status(), "Definition 'Kolye' deleted permanently.");
    EXPECT_TRUE(column("Product", 0).empty());
}

TEST_F(DefinitionEditingTest, DeletingNeedsTheRightBeforeAnything) {
    add_definition("Product", "Kolye");
    // The employee may open all three kinds of definition pages but has no right to delete.
    Map user{{"username", "ayse"}, {"role", "employee"}, {"name", "Ayşe"},
             {"permissions", List{"perm_def_product", "perm_def_scrap", "perm_def_ziynet"}}};
    open(user);
    // Even with nothing selected, the refusal comes first.
    page("Product").delete_btn->click();
    select("Product", "Kolye");
    page("Product").delete_btn->click();
    const auto refusals = boxes_of("critical");
    // One refusal for each click, with and without a selection, so the right is checked before the
    // selection is looked at.
    ASSERT_EQ(refusals.size(), 2u);
    EXPECT_EQ(refusals[0].title, "Yetki Hatası");
    EXPECT_EQ(refusals[0].text, "Bu kaydı silmeye yetkiniz yok.\n(Yönetici onayı gerekir)");
    // The refusal also comes before the question, so the user is not asked to confirm something
    // that would be denied.
    EXPECT_TRUE(boxes_of("question").empty());
    EXPECT_TRUE(stored("Product", "Kolye"));
}

}  // namespace
}  // namespace varnek::ui::test

// The depots page against the real window: the contents of the selected
// depot and their total, adding, renaming and deleting depots, and the
// manual transfers with their refusals, all-or-nothing.

#include "depots_fixture.h"

namespace varnek::ui::test {
namespace {

// Drives the depots page and checks what it shows, what the fake prompter recorded and what the
// database holds. The tests open the window first, then add depots and rows through the fixture
// and refresh, so that the page picks them up. Typed names and yes/no answers are queued on the
// prompter before the action that uses them. A transfer runs from the selected depot to the one
// named in the call, so choosing the source comes first.
TEST_F(DepotsTest, ContentsOfTheSelectedDepotWithTheirTotal) {
    open();
    // The first and last names differ in case and a trailing space alone. Choosing one must not
    // bring up the stock of the other, or Kolye would end up in Ana's list and total.
    const std::string ana = add_depot("Ana"), bos = add_depot("Boş"), other = add_depot("ana ");
    row("Ziynet", ana, "Çeyrek", 3, 1500);
    row("Scrap", ana, "Hurda 22", 12.5, 1000);
    row("Product", ana, "Bilezik", 2, 1500);
    row("Product", ana, "Yüzük", 1, 725.5, "Y-1");
    // Ziynet is listed in whole pieces while its value keeps the fraction: 2.5 at 100 shows as 2
    // Pieces and 250 TRY.
    row("Ziynet", ana, "Yarım", 2.5, 100);
    row("Scrap", ana, "Hurda 14", 0, 900);  // emptied: not listed
    row("Scrap", bos, "Hurda 14", 0, 900);
    row("Product", other, "Kolye", 1, 5000);
    refresh();
    choose("Ana");
    const auto shown = contents();
    ASSERT_EQ(shown.size(), 5u);
    // Kind by kind: gold, scrap, Ziynet.
    EXPECT_EQ(shown[0][0], "Altın");
    // Two gold lines come first, so the scrap line sits at index 2 and the Ziynet lines at 3 and
    // 4.
    EXPECT_EQ(shown[2], (std::vector<std::string>{"Hurda", "Hurda 22", "(Yığın)", "12.500 gr", "12,500 TRY"}));
    // Within a kind the ledger's order.
    std::map<std::string, std::vector<std::string>> by_name;
    // Looking lines up by product name avoids relying on the order within a kind. It works because
    // no name occurs twice here; a repeated one would overwrite the earlier line.
    for (const auto& r : shown) by_name[r[1]] = r;
    EXPECT_EQ(by_name["Bilezik"], (std::vector<std::string>{"Altın", "Bilezik", "(Yığın)", "2 Pieces", "3,000 TRY"}));
    EXPECT_EQ(by_name["Yüzük"], (std::vector<std::string>{"Altın", "Yüzük", "Y-1", "1 Pieces", "725.50 TRY"}));
    EXPECT_EQ(by_name["Çeyrek"], (std::vector<std::string>{"Ziynet", "Çeyrek", "(Adet)", "3 Pieces", "4,500 TRY"}));
    EXPECT_EQ(by_name["Yarım"], (std::vector<std::string>{"Ziynet", "Yarım", "(Adet)", "2 Pieces", "250 TRY"}));
    EXPECT_EQ(shown[1][0], "Altın");
    EXPECT_EQ(shown[4][0], "Ziynet");
    // 3,000 + 725.50 + 12,500 + 4,500 + 250 = 20,975.50, so the half piece of Yarım counts.
    EXPECT_EQ(total(), "Total Value: 20,975.50 TRY");
    EXPECT_EQ(stock().depot_content_table->item(2, 0)->data(Qt::UserRole).toMap().value("manager").toString(), "scrap");

    // The selector leads; a depot of emptied rows shows nothing.
    choose("Boş");
    EXPECT_TRUE(contents().empty());
    EXPECT_EQ(total(), "Total Value: 0 TRY");
    choose("ana ");
    ASSERT_EQ(contents().size(), 1u);
    EXPECT_EQ(contents()[0][1], "Kolye");
}

TEST_F(DepotsTest, AddingAndRenamingKeepNamesApartAndEveryPickerFollows) {
    open();
    prompter.inputs = {std::string("  Vitrin  ")};
    depots()._add_depot();
    EXPECT_TRUE(contains(items(stock().depot_selector_combo), "Vitrin"));
    EXPECT_TRUE(contains(items(stock().depot_trans_dest_combo), "Vitrin"));
    EXPECT_EQ(status(), varnek::text::replace_all(text("depot_saved_success"), "{name}", "Vitrin"));

    // The same name in another case is the same depot to the database.
    prompter.inputs = {std::string("vitrin")};
    depots()._add_depot();
    ASSERT_EQ(boxes_of("warning").size(), 1u);
    EXPECT_EQ(boxes_of("warning")[0].text, text("depot_exists"));

    // A deleted depot's name can be used again.
    const std::string kasa = add_depot("Kasa");
    // Sets the flag directly, so the page's own delete checks play no part. The add that follows
    // must look for a clash among live depots alone, or a second warning would appear.
    db().execute("UPDATE depots SET is_deleted = 1 WHERE id = %s", {kasa});
    prompter.inputs = {std::string("Kasa")};
    depots()._add_depot();
    EXPECT_EQ(boxes_of("warning").size(), 1u);
    refresh();
    EXPECT_TRUE(contains(items(stock().depot_selector_combo), "Kasa"));

    // Renaming to another live depot's name is refused; to a new one works
    // and keeps the stock.
    const std::string vitrin = window->depot_manager_->find_by_attribute("name", "Vitrin")->text("id");
    // The row is tied to the depot's id and not to its name, which is why it is still listed after
    // the rename.
    row("Scrap", vitrin, "Hurda 22", 4, 10);
    choose("Vitrin");
    prompter.inputs = {std::string("Kasa")};
    depots()._edit_depot();
    EXPECT_EQ(boxes_of("warning").size(), 2u);
    // The blanks around the name are trimmed before saving, and the selector stays on the renamed
    // depot, so the contents read below still belong to it.
    prompter.inputs = {std::string(" Ön Vitrin ")};
    depots()._edit_depot();
    EXPECT_EQ(window->depot_manager_->find_by_id(vitrin)->text("name"), "Ön Vitrin");
    EXPECT_EQ(stock().depot_selector_combo->currentText(), "Ön Vitrin");
    EXPECT_EQ(contents().size(), 1u);
}

TEST_F(DepotsTest, DeletingNeedsTheRightAnEmptyDepotAndAYes) {
    open();
    const std::string full = add_depot("Dolu"), empty = add_depot("Boş");
    row("Scrap", full, "Hurda", 0, 10);  // an emptied row still keeps it
    refresh();
    choose("Dolu");
    // The button is enabled although this depot cannot be deleted; the check for rows runs when
    // the delete is requested.
    EXPECT_TRUE(stock().delete_depot_btn->isEnabled());
    depots()._delete_depot();
    ASSERT_EQ(boxes_of("warning").size(), 1u);
    EXPECT_EQ(boxes_of("warning")[0].text, "içinde stok bulunan depo silinemez.");
    EXPECT_TRUE(live(full));

    choose("Boş");
    prompter.answers = {false};
    depots()._delete_depot();
    EXPECT_TRUE(live(empty));
    prompter.answers = {true};
    depots()._delete_depot();
    EXPECT_FALSE(live(empty));
    EXPECT_FALSE(contains(items(stock().depot_selector_combo), "Boş"));
    EXPECT_FALSE(contains(items(stock().depot_trans_dest_combo), "Boş"));
    EXPECT_EQ(status(), varnek::text::replace_all(text("depot_deleted_success"), "{name}", "Boş"));
}

TEST_F(DepotsTest, DeletingIsRefusedWithoutTheRight) {
    // This user holds perm_depots, which does not cover deletion. The depot has no rows, so the
    // missing right is what causes the refusal.
    Map user{{"username", "ayse"}, {"role", "employee"}, {"name", "Ayşe"}, {"permissions", List{"perm_depots"}}};
    open(user);
    add_depot("Boş");
    refresh();
    depots()._delete_depot();
    ASSERT_EQ(boxes_of("critical").size(), 1u);
    EXPECT_EQ(boxes_of("critical")[0].title, "Yetki Hatası");
}

TEST_F(DepotsTest, TransferRefusalsWriteNothing) {
    open();
    const std::string ana = add_depot("Ana");
    add_depot("Vitrin");
    row("Scrap", ana, "Hurda 22", 1, 100);
    row("Product", ana, "Bilezik", 1, 100, "B-1");
    refresh();
    choose("Ana");
    struct Case {
        int kind;
        std::string product, qty, dest, title, text;
    };
    // The first field is the kind: 0 gold, 1 scrap, 2 Ziynet. Çeyrek is not in stock and 2.5
    // Bilezik is more than the one held, yet both get the whole-number message, so fractions are
    // rejected before stock is compared. An empty text skips the comparison of the wording.
    const std::vector<Case> cases = {
        {1, "Hurda 22", "", "Vitrin", "Uyarı", "Lütfen tüm alanları doldurun (ürün ve Miktar)."},
        {1, "Hurda 22", "1", "Ana", "Uyarı", "Kaynak ve hedef depolar farklı olmalıdır."},
        {1, "Hurda 22", "0,000", "Vitrin", "Hata", "Geçersiz miktar."},
        {0, "Bilezik", "2,5", "Vitrin", "Hata", "Altın transferi tam sayı (Adet) olmalıdır."},
        {2, "Çeyrek", "2.5", "Vitrin", "Hata", "Ziynet transferi tam sayı (Adet) olmalıdır."},
        {0, "Bilezik", "2", "Vitrin", "Yetersiz Stok", "'Ana' deposunda yeterli 'Bilezik' yok.\nMevcut: 1 Adet"},
        {1, "Hurda 22", "1.5", "Vitrin", "Yetersiz Stok", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product + " " + c.qty + " " + c.dest);
        // Boxes add up on the prompter, so without this the size check would count those of
        // earlier cases.
        prompter.shown.clear();
        transfer(c.kind, c.product, c.qty, c.dest);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].kind, "warning");
        EXPECT_EQ(prompter.shown[0].title, c.title);
        if (!c.text.empty()) {
            EXPECT_EQ(prompter.shown[0].text, c.text);
        }
    }
    EXPECT_EQ(movement_lines(), 0);
    EXPECT_DOUBLE_EQ(held("Scrap", ana, "Hurda 22"), 1);
}

TEST_F(DepotsTest, BulkTransfersMoveAtTheirFirstInFirstOutCost) {
    open();
    const std::string ana = add_depot("Ana"), vitrin = add_depot("Vitrin");
    row("Scrap", ana, "Hurda 22", 1, 100, "", "2026-01-01 10:00:00");
    row("Scrap", ana, "Hurda 22", 2, 400, "", "2026-01-02 10:00:00");
    row("Ziynet", ana, "Çeyrek", 5, 4000);
    refresh();
    choose("Ana");
    // The comma is read as a decimal point. The older row of 1 goes whole and 1.5 comes from the
    // newer row of 2, which leaves 0.5.
    transfer(1, "Hurda 22", "2,5", "Vitrin");
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(status(), "Transfer Başarılı.");
    EXPECT_TRUE(stock().depot_trans_qty_entry->text().isEmpty());
    EXPECT_DOUBLE_EQ(held("Scrap", ana, "Hurda 22"), 0.5);
    EXPECT_DOUBLE_EQ(held("Scrap", vitrin, "Hurda 22"), 2.5);
    // 1 at 100 and 1.5 at 400: 700 for 2.5.
    const auto moved = db().fetch_one("SELECT purchase_price_base AS c FROM stock_items WHERE depot_id = %s",
                                      {vitrin});
    // Read before the Çeyrek transfer, while scrap is the only stock in Vitrin. Later the filter
    // on the depot alone could return either row.
    EXPECT_NEAR(moved->get("c").to_number().value_or(0), 280, 1e-6);
    transfer(2, "Çeyrek", "3", "Vitrin");
    EXPECT_DOUBLE_EQ(held("Ziynet", vitrin, "Çeyrek"), 3);
    // Sorting by item type keeps the order fixed even if both lines are written within the same
    // second. The scrap transfer wrote one line although it drew on two rows.
    const auto lines = db().fetch_all(
        "SELECT item_type, operation_type, quantity, source, destination, description FROM stock_movements WHERE "
        "profile_id = %s ORDER BY item_type DESC",
        {profile_id});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].get("operation_type").to_text(), "Transfer");
    EXPECT_EQ(lines[0].get("description").to_text(), "Yığın Transferi");
    EXPECT_EQ(lines[0].get("destination").to_text(), "Vitrin");
}

TEST_F(DepotsTest, GoldPiecesMoveTogetherOrNotAtAll) {
    open();
    const std::string ana = add_depot("Ana"), vitrin = add_depot("Vitrin");
    for (const char* code : {"P1", "P2", "P3"}) {
        row("Product", ana, "Bilezik", 1, 1000, code);
        // Gives each piece a history with one movement, the purchase. A count of 1 for P1 later
        // proves that the failed transfer left nothing there.
        window->services().barcode_history_manager.register_buy(code, "Bilezik", 5, "22", "Toptancı", 1000, "Alış");
    }
    refresh();
    choose("Ana");
    std::vector<std::pair<std::string, long long>> asked;
    // Takes the place of the dialog in which pieces are picked, and records the product and number
    // it is asked for.
    depots().piece_chooser = [&](const std::string& product, long long n, const std::string&,
                                 QWidget*) -> std::optional<std::vector<std::string>> {
        asked.emplace_back(product, n);
        return std::vector<std::string>{"P1", "P2", "P3"};
    };
    // A failure forced at the third piece leaves all three where they were.
    db().execute("CREATE TRIGGER refuse_piece BEFORE UPDATE ON stock_items FOR EACH ROW BEGIN "
                 "IF NEW.unique_barcode = 'P3' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kilitli'; END IF; END");
    // The trigger lets P1 and P2 through, so only undoing the whole transfer can leave three
    // pieces in Ana. Movement lines and barcode histories have to be undone with the rows.
    transfer(0, "Bilezik", "3", "Vitrin");
    ASSERT_EQ(boxes_of("critical").size(), 1u);
    EXPECT_EQ(boxes_of("critical")[0].text.rfind("Transfer başarısız:\n", 0), 0u);
    EXPECT_DOUBLE_EQ(held("Product", ana, "Bilezik"), 3);
    EXPECT_EQ(movement_lines(), 0);
    EXPECT_EQ(window->services().barcode_history_manager.get_history("P1")->get("movements").as_list().size(), 1u);

    db().execute("DROP TRIGGER refuse_piece");
    prompter.shown.clear();
    transfer(0, "Bilezik", "3", "Vitrin");
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(status(), "Transfer Başarılı: 3 adet altın taşındı.");
    EXPECT_DOUBLE_EQ(held("Product", vitrin, "Bilezik"), 3);
    // One movement line covers all three pieces, while P2's own barcode history gains an entry as
    // well.
    EXPECT_EQ(movement_lines(), 1);
    const auto moves = window->services().barcode_history_manager.get_history("P2")->get("movements").as_list();
    EXPECT_EQ(moves.back().as_map().get("desc").to_text(), "Depo Transferi (Bilezik)");
    // Both attempts reached the chooser, so the first one failed after the pieces had been picked.
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, long long>>{{"Bilezik", 3}, {"Bilezik", 3}}));
    // The source no longer holds them: the product list empties.
    EXPECT_TRUE(items(stock().depot_trans_product_combo).empty());

    // A chosen piece no longer in the source fails the whole transfer.
    choose("Vitrin");
    depots().piece_chooser = [](const std::string&, long long, const std::string&, QWidget*) {
        return std::optional<std::vector<std::string>>(std::vector<std::string>{"P1", "YOK"});
    };
    // P1 is in Vitrin and YOK is not. P1 must stay as well, so the count remains 3. The single
    // critical box is new, because the prompter was cleared before the successful transfer.
    transfer(0, "Bilezik", "2", "Ana");
    EXPECT_EQ(boxes_of("critical").size(), 1u);
    EXPECT_DOUBLE_EQ(held("Product", vitrin, "Bilezik"), 3);
}

}  // namespace
}  // namespace varnek::ui::test

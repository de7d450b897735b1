// The stock page's list read: which rows, in which order, with which
// total, the group sums of the grouped kinds, the depot scope of a staff
// user and the all-branches view.

#include "core/db/aggregate_data_manager.h"
#include "modules/stock/row_values.h"
#include "modules/stock/stock_list.h"
#include "modules/stock/stock_manager.h"
#include "stock_fixture.h"

namespace varnek::stock::test {
namespace {

// Checks read_stock_list, which takes a manager, a page number, a page size, a filter and a flag
// for group sums, and returns rows, a total and groups. The manager decides the kind of stock and
// whether one profile or several branches are read. The filter narrows by depot name, by item and
// by the depots a staff user may see. Rows cover one page, while the total and the group sums
// cover everything the filter admits. The tests write rows directly and compare ids, counts and
// sums.
class StockListTest : public StockDbTest {
protected:
    // Keeps the order of the page, so that positions can be compared.
    std::vector<std::string> ids(const StockListPage& page) {
        std::vector<std::string> out;
        for (const auto& r : page.rows) out.push_back(r.text("id"));
        return out;
    }
};

// Seven rows are written and three must not show: the emptied one, the one of another kind and the
// deleted one.
TEST_F(StockListTest, ListsStockedRowsInItemDepotAndCreationOrderWithTheirDepotNames) {
    const std::string a = add_depot("A"), b = add_depot("B");
    const std::string late = add_row(b, "Bilezik", 1, 100, "2026-03-01 10:00:00", "B-2");
    // Written after the March row but created before it, so the order of insertion cannot pass for
    // the order of creation.
    const std::string early = add_row(b, "Bilezik", 1, 100, "2026-01-01 10:00:00", "B-1");
    // Older than every listed Bilezik row and still expected last, because the item name ranks
    // before the creation time.
    const std::string other = add_row(a, "Yuzuk", 2, 50, "2025-01-01 10:00:00");
    add_row(a, "Bilezik", 0, 90, "2025-01-01 10:00:00");               // emptied batch
    add_row(a, "Bilezik", 3, 80, "2025-01-01 10:00:00", "", "Scrap");  // another kind
    add_row(a, "Bilezik", 4, 70, "2025-01-01 10:00:00", "", "Product", 0, /*deleted=*/true);
    const std::string first = add_row(a, "Bilezik", 5, 60, "2026-06-01 10:00:00");

    StockManager gold(*data_, "Product");
    const StockListPage page = read_stock_list(gold, 1, 50, {}, false);
    EXPECT_EQ(page.total, 4);
    // The depot order is that of the depots' ids: compare within an item.
    const std::vector<std::string> got = ids(page);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[3], other);
    // An id that is not listed gets the position 4, one past the last row.
    const auto pos = [&](const std::string& id) { return std::find(got.begin(), got.end(), id) - got.begin(); };
    EXPECT_LT(pos(early), pos(late));
    // Rows of one depot stay together, so the row in A stands before or after this pair and never
    // between the two.
    EXPECT_EQ(std::abs(pos(early) - pos(late)), 1);
    EXPECT_NE(pos(first), 3);
    EXPECT_EQ(page.rows[static_cast<std::size_t>(pos(early))].text("depot_name"), "B");
    // The last argument was false, and without it no groups are built.
    EXPECT_TRUE(page.groups.empty());
}

TEST_F(StockListTest, PagesAreFiftyRowsWithTheExactTotalAndFilters) {
    const std::string a = add_depot("A"), b = add_depot("B");
    // 51 rows in A and 2 in B make 53, so that a page of 50 leaves 3 over, and depot A alone
    // leaves 1.
    for (int i = 0; i < 51; ++i) add_row(a, "Kolye", 1, 10, "2026-01-01 10:00:00", "K-" + std::to_string(i));
    add_row(b, "Kolye", 1, 10, "2026-01-01 10:00:00", "K-B");
    add_row(b, "Yuzuk", 1, 10, "2026-01-01 10:00:00", "Y-B");
    StockManager gold(*data_, "Product");

    // The filter holds a depot name, an item and a staff user's depots. For the last, nullopt
    // means no restriction while an empty list admits nothing. An unknown name also differs by
    // place: as the chosen depot it is ignored, as the only depot of the scope it yields no rows.
    struct Case {
        const char* name;
        StockListFilter filter;
        int page;
        std::size_t rows;
        std::int64_t total;
    } cases[] = {
        {"everything, first page", {}, 1, 50, 53},
        {"everything, last page", {}, 2, 3, 53},
        {"a page below 1 is the first", {}, 0, 50, 53},
        {"depot A", {"A", std::nullopt, std::nullopt}, 2, 1, 51},
        {"depot B and one item", {"B", "Yuzuk", std::nullopt}, 1, 1, 1},
        {"an unknown depot name sets no depot condition", {"Yok", std::nullopt, std::nullopt}, 1, 50, 53},
        {"a staff user's depots only", {std::nullopt, std::nullopt, std::vector<std::string>{"B"}}, 1, 2, 2},
        {"a staff user's depots with a depot chosen", {"B", "Kolye", std::vector<std::string>{"B"}}, 1, 1, 1},
        {"a staff user without depots", {std::nullopt, std::nullopt, std::vector<std::string>{}}, 1, 0, 0},
        {"a scope naming no depot", {std::nullopt, std::nullopt, std::vector<std::string>{"Yok"}}, 1, 0, 0},
    };
    for (const auto& c : cases) {
        // Names the case in a failure message, since all cases share the same two checks.
        SCOPED_TRACE(c.name);
        const StockListPage page = read_stock_list(gold, c.page, 50, c.filter, false);
        EXPECT_EQ(page.rows.size(), c.rows);
        // The total belongs to the filter and not to the page: page 2 of everything has 3 rows but
        // still reports 53.
        EXPECT_EQ(page.total, c.total);
    }
}

TEST_F(StockListTest, GroupsSumEveryRowOfTheirItemAndDepotNotOnlyThoseOnThePage) {
    const std::string a = add_depot("A"), b = add_depot("B");
    // 49 rows of Ayar in A and 3 of Bilezik in A, ordered by item: the page
    // of 50 holds one Bilezik row, the sums all three.
    for (int i = 0; i < 49; ++i) add_row(a, "Ayar", 1, 10 + i, "2026-01-01 10:00:00", "", "Scrap", 0);
    // The 50th row in order, and so the only Bilezik row that fits on the page.
    const std::string b1 = add_row(a, "Bilezik", 10, 2000, "2026-01-01 10:00:00", "", "Scrap");
    add_row(a, "Bilezik", 30, 2400, "2026-01-02 10:00:00", "", "Scrap");
    // With grams given, the weight takes the place of the 5 pieces wherever cost is involved.
    add_row(a, "Bilezik", 5, 100, "2026-01-03 10:00:00", "", "Scrap", /*grams=*/2.0);
    // Same item in another depot: the filter on A must keep it out of the sums.
    add_row(b, "Bilezik", 7, 1, "2026-01-03 10:00:00", "", "Scrap");

    StockManager scrap(*data_, "Scrap");
    StockListFilter in_a{"A", std::nullopt, std::nullopt};
    const StockListPage page = read_stock_list(scrap, 1, 50, in_a, true);
    // 49 + 3 rows in A, two of which fall on the second page.
    EXPECT_EQ(page.total, 52);
    ASSERT_EQ(page.groups.size(), 2u);
    const StockListGroup& ayar = page.groups[0];
    EXPECT_EQ(ayar.item, "Ayar");
    EXPECT_EQ(ayar.ids.size(), 49u);
    EXPECT_DOUBLE_EQ(ayar.qty, 49);
    const StockListGroup& bilezik = page.groups[1];
    EXPECT_EQ(bilezik.item, "Bilezik");
    EXPECT_EQ(bilezik.depot, "A");
    // The ids name only the rows on this page, while the sums below also take in the two that are
    // not.
    EXPECT_EQ(bilezik.ids, std::vector<std::string>{b1});
    // Pieces count here whatever their weight: 10 + 30 + 5.
    EXPECT_DOUBLE_EQ(bilezik.qty, 45);
    EXPECT_DOUBLE_EQ(bilezik.basis_qty, 42);  // 10 + 30 + 2 grams
    // Each row's cost times its basis quantity: 20000 + 72000 + 200 = 92200.
    EXPECT_DOUBLE_EQ(bilezik.val, 10 * 2000 + 30 * 2400 + 2 * 100);
    // A manager of a single profile sets no branch on its groups.
    EXPECT_FALSE(bilezik.branch);
}

TEST_F(StockListTest, AllBranchesViewMatchesTheDepotNameInEveryBranchAndNamesTheBranch) {
    const std::string second = new_profile();
    // Two depots with one name but different ids, in different profiles: only a match by name
    // finds both.
    const std::string here = add_depot("Merkez"), there = add_depot("Merkez", false, second);
    const std::string other = add_depot("Vitrin", false, second);
    add_row(here, "Ayar", 2, 10, "2026-01-01 10:00:00", "", "Ziynet");
    // Written with SQL because the rows belong to the second profile, and add_row takes no
    // profile.
    db().execute(
        "INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, "
        "purchase_price_base, unique_barcode, created_at) VALUES (UUID(), %s, %s, 'Ziynet', 'Ayar', 3, 20, '', "
        "'2026-01-01'), (UUID(), %s, %s, 'Ziynet', 'Ayar', 4, 30, '', '2026-01-01')",
        {second, there, second, other});

    // The second argument gives each profile the branch name that the list shows.
    db::AggregateDataManager all({profile_, second}, {{profile_, "Bir"}, {second, "Iki"}}, &db());
    StockManager ziynet(all, "Ziynet");
    const StockListPage page = read_stock_list(ziynet, 1, 50, {"Merkez", std::nullopt, std::nullopt}, true);
    // The 4 pieces in the second branch's Vitrin fall to the depot filter, which leaves one row
    // per branch.
    EXPECT_EQ(page.total, 2);
    // Item and depot name are the same in both rows, so it is the branch that keeps the two groups
    // apart.
    ASSERT_EQ(page.groups.size(), 2u);
    std::set<std::string> branches;
    for (const auto& g : page.groups) {
        EXPECT_EQ(g.depot, "Merkez");
        // Asserted, not just expected, because the next line dereferences it.
        ASSERT_TRUE(g.branch);
        branches.insert(*g.branch);
    }
    // Compared as a set, so the order of the two groups is left open.
    EXPECT_EQ(branches, (std::set<std::string>{"Bir", "Iki"}));
    for (const auto& r : page.rows) EXPECT_TRUE(r.has_attr("_branch_name"));
}

}  // namespace
}  // namespace varnek::stock::test

// Categories, depots and product definitions: default rows under every
// installed language, name lists, depot look-up, and the definitions'
// kind filter and category references.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/config/app_config.h"
#include "core/db/aggregate_data_manager.h"
#include "core/db/records.h"
#include "modules/stock/category_manager.h"
#include "modules/stock/depot_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "stock_fixture.h"
#include "support/test_env.h"

namespace varnek::stock::test {
namespace {

using Names = std::vector<std::string>;

// Builds depot, category and product definition managers over the test database and checks the
// rows, names and events they leave. Constructing a depot or category manager for a single profile
// already writes the default rows that profile lacks, so a test must put its own rows and language
// settings in place first. Definitions adds a product manager bound to one stock kind, which turns
// category names into rows of the same categories table. Contexts over several profiles are
// checked for reading only, since building managers on them must create nothing.
class Catalogue : public StockDbTest {
protected:
    Names names(const std::string& table) {
        Names out;
        // Depots are removed by a flag and would still be listed without this condition; the
        // category removed below is deleted outright, so that table needs no filter.
        const std::string live = table == "depots" ? " AND is_deleted = 0" : "";
        for (const auto& r : rows("SELECT name FROM " + table + " WHERE profile_id = %s" + live + " ORDER BY name",
                                  {profile_}))
            out.push_back(r.get("name").to_text());
        return out;
    }
};

// Translation files installed for one test and removed after it.
class Translations {
public:
    // Each pair is a language code and the JSON body of its file. Create the object before the
    // managers whose defaults should see these languages.
    explicit Translations(std::initializer_list<std::pair<const char*, const char*>> files) {
        std::filesystem::create_directories(config::paths().lang_dir);
        for (auto [code, body] : files) {
            const std::string path = config::paths().lang_dir + "/" + code + ".json";
            varnek::test::write_file(path, body);
            paths_.push_back(path);
        }
    }
    // Runs on an early return from a failed ASSERT too, so neither the files nor a changed
    // language reach the next test.
    ~Translations() {
        for (const auto& p : paths_) std::filesystem::remove(p);
        config::set_global_setting("language", "TR");
    }

private:
    Names paths_;
};

db::Record category(const std::string& name) { return db::records::Category().make({{"name", name}}); }

TEST_F(Catalogue, DefaultRowsAreMadeOnce) {
    // The constructors do the work. The second pair finds the rows of the first and adds nothing,
    // which leaves three events: one depot and two categories.
    DepotManager depots(*data_);
    CategoryManager categories(*data_);
    DepotManager again(*data_);
    CategoryManager again_categories(*data_);
    EXPECT_EQ(names("depots"), (Names{"Merkez"}));
    EXPECT_EQ(names("categories"), (Names{"Altın", "Gümüş"}));
    EXPECT_EQ(events().size(), 3u);

    // A removed default comes back at the next build.
    db().execute("UPDATE depots SET is_deleted = 1 WHERE profile_id = %s", {profile_});
    // The category row is really deleted, while the depot above is only flagged, so both ways of
    // losing a default are covered.
    db().execute("DELETE FROM categories WHERE name = 'Gümüş' AND profile_id = %s", {profile_});
    DepotManager rebuilt(*data_);
    CategoryManager rebuilt_categories(*data_);
    EXPECT_EQ(names("depots"), (Names{"Merkez"}));
    // The flagged depot is not revived: a new Merkez is inserted beside it, giving two rows of
    // which one is live.
    EXPECT_EQ(rows("SELECT id FROM depots WHERE profile_id = %s", {profile_}).size(), 2u);
    EXPECT_EQ(names("categories"), (Names{"Altın", "Gümüş"}));
}

TEST_F(Catalogue, DefaultsAreKnownUnderEveryInstalledLanguage) {
    Translations files{{"TR", R"({"default_depot_name": "Merkez"})"},
                       {"EN", R"({"default_depot_name": "Main Store", "default_category_gold": "Gold"})"}};
    // Set before the managers are built, because they pick the default names in their
    // constructors.
    config::set_global_setting("language", "EN");
    add_depot("Merkez");
    db().execute("INSERT INTO categories (id, profile_id, name) VALUES (UUID(), %s, 'Altın')", {profile_});
    DepotManager depots(*data_);
    CategoryManager categories(*data_);
    // The active language calls the depot Main Store, but Merkez is its name in the TR file, so
    // the existing row counts as the default and no second depot is added.
    EXPECT_EQ(names("depots"), (Names{"Merkez"}));
    EXPECT_EQ(names("categories"), (Names{"Altın", "Gümüş"}));  // silver has no English text: its fallback

    // A profile without them gets the active language's names.
    const std::string other = add_profile();
    db::DataManager other_dm(other, &db());
    DepotManager other_depots(other_dm);
    CategoryManager other_categories(other_dm);
    EXPECT_EQ(other_depots.get_depot_names(), (Names{"Main Store"}));
    EXPECT_EQ(other_categories.get_category_names(), (Names{"Gold", "Gümüş"}));
}

TEST_F(Catalogue, NamesAndDepotLookUp) {
    add_depot("Şube");
    add_depot("depo");
    // Two depots share the name Kasa, this one already deleted, so the look-up has to choose by
    // the flag.
    const std::string old_id = add_depot("Kasa", true);
    const std::string live_id = add_depot("Kasa");
    DepotManager depots(*data_);
    // Names sort by character code, not by the Turkish alphabet: capitals, then small letters,
    // then Ş. Merkez comes from the constructor.
    EXPECT_EQ(depots.get_depot_names(), (Names{"Kasa", "Merkez", "depo", "Şube"}));
    EXPECT_EQ(depots.get_id_by_name("Kasa"), live_id);
    db().execute("UPDATE depots SET is_deleted = 0 WHERE id = %s", {old_id});
    db().execute("UPDATE depots SET is_deleted = 1 WHERE id = %s", {live_id});
    // With the flags swapped the answer swaps too, so it depends on neither age nor insertion
    // order.
    EXPECT_EQ(depots.get_id_by_name("Kasa"), old_id);
    db().execute("UPDATE depots SET is_deleted = 1 WHERE id = %s", {old_id});
    // With both rows deleted there is no fallback to a deleted one.
    EXPECT_EQ(depots.get_id_by_name("Kasa"), std::nullopt);
    EXPECT_EQ(depots.get_id_by_name(""), std::nullopt);

    CategoryManager categories(*data_);
    categories.add_item(category("Çeyrek"));
    categories.add_item(category("Zincir"));
    categories.add_item(category("bilezik"));
    // The same ordering as for depots, which puts Çeyrek after bilezik.
    EXPECT_EQ(categories.get_category_names(), (Names{"Altın", "Gümüş", "Zincir", "bilezik", "Çeyrek"}));
}

TEST_F(Catalogue, AllBranchesContextListsEveryBranchAndCreatesNothing) {
    const std::string other = add_profile();
    add_depot("Merkez");
    add_depot("Merkez", false, other);
    add_depot("Depo B", false, other);
    const std::string bare = add_profile();  // no defaults at all
    // The profile without defaults is listed first, so a manager that filled in defaults for the
    // leading profile would be caught by the two emptiness checks below.
    db::AggregateDataManager all({bare, profile_, other}, {{profile_, "A"}, {other, "B"}}, &db());
    DepotManager depots(all);
    CategoryManager categories(all);
    // Merkez appears once per branch that has it; equal names are not merged.
    EXPECT_EQ(depots.get_depot_names(), (Names{"Depo B", "Merkez", "Merkez"}));
    EXPECT_TRUE(rows("SELECT id FROM depots WHERE profile_id = %s", {bare}).empty());
    EXPECT_TRUE(rows("SELECT id FROM categories WHERE profile_id = %s", {bare}).empty());
    EXPECT_TRUE(events(std::string()).empty());
}

class Definitions : public Catalogue {
protected:
    // The category manager is built only for its effect: Altın and Gümüş exist, with their two
    // events, before a test starts. The base SetUp must run first because data_ is used here.
    void SetUp() override {
        Catalogue::SetUp();
        CategoryManager categories(*data_);
        products_ = std::make_unique<ProductDefinitionManager>(*data_, "Ziynet");
    }
    // The map is taken by value, so the caller's copy stays unchanged, and the name is set last
    // and wins over a product_name in it. The record's product_name is the table's name column.
    db::Record definition(const std::string& name, Map more = {}) {
        more.set("product_name", name);
        return db::records::ProductDefinition().make(more);
    }
    // The result is dereferenced unchecked, so the row must exist. The query ignores the stock
    // kind; use it for names that a single definition of the profile holds.
    Row stored(const std::string& name) {
        return *db().fetch_one("SELECT * FROM product_definitions WHERE name = %s AND profile_id = %s",
                               {name, profile_});
    }
    // An empty text means that no such category exists, which the rollback test uses as its check.
    std::string category_id(const std::string& name) {
        auto row = db().fetch_one("SELECT id FROM categories WHERE name = %s AND profile_id = %s", {name, profile_});
        return row ? row->get("id").to_text() : "";
    }
    std::unique_ptr<ProductDefinitionManager> products_;
};

TEST_F(Definitions, CategoriesAreFoundByNameOrCreated) {
    // The padded name is trimmed before the look-up: it creates Sikke, and the next definition
    // finds that row instead of adding another.
    products_->add_item(definition("Çeyrek", {{"category", "  Sikke "}}));
    products_->add_item(definition("Yarım", {{"category", "Sikke"}}));
    EXPECT_EQ(rows("SELECT id FROM categories WHERE name = 'Sikke' AND profile_id = %s", {profile_}).size(), 1u);
    EXPECT_EQ(stored("Çeyrek").get("category_id").to_text(), category_id("Sikke"));
    EXPECT_EQ(stored("Yarım").get("category_id").to_text(), category_id("Sikke"));
    const Rows created = events("categories");
    ASSERT_EQ(created.size(), 3u);  // the two defaults and Sikke
    // The category's event names the mapping step as its source, since the row is created while a
    // definition is being turned into columns.
    EXPECT_EQ(created[2].get("payload")["meta"]["source"].to_text(), "ProductDefinitionManager._custom_map_to_sql");
    EXPECT_EQ(created[2].get("payload")["after"]["name"].to_text(), "Sikke");

    // Blank: no category; a category id naming nothing reads as the default.
    products_->add_item(definition("Tam", {{"category", "  "}}));
    products_->add_item(definition("Gremse", {{"category", ""}, {"category_id", "no-such-category"}}));
    // The default is applied on reading only: the column stays NULL while the record says Altın.
    EXPECT_TRUE(stored("Tam").get("category_id").is_null());
    EXPECT_EQ(products_->find_by_attribute("product_name", "Tam")->text("category"), "Altın");
    EXPECT_EQ(products_->find_by_attribute("product_name", "Gremse")->text("category"), "Altın");

    // Moving to another category by name, whatever id the record carried.
    auto tam = products_->find_by_attribute("product_name", "Çeyrek");
    // The update passes just the category name; the stored id still points at Sikke and has to
    // give way to it.
    ASSERT_TRUE(products_->update_item(tam->text("id"), {{"category", "Gümüş"}}));
    EXPECT_EQ(stored("Çeyrek").get("category_id").to_text(), category_id("Gümüş"));
    EXPECT_EQ(products_->find_by_id(tam->text("id"))->text("category"), "Gümüş");
}

TEST_F(Definitions, ACreatedCategoryRollsBackWithTheCallersTransaction) {
    // The category is created on the cursor passed to add_item. Created outside that transaction,
    // Antika would outlive the failed step.
    EXPECT_THROW(db().transaction_scope([&](db::Cursor& c) {
        products_->add_item(definition("Reşat", {{"category", "Antika"}}), &c);
        throw std::runtime_error("later step failed");
    }),
                 std::runtime_error);
    EXPECT_EQ(category_id("Antika"), "");
    // Just the two defaults' events are left; the one for Antika went with its row.
    EXPECT_EQ(events("categories").size(), 2u);
    EXPECT_TRUE(events("product_definitions").empty());

    // Within one transaction a second definition reuses the uncommitted category.
    db().transaction_scope([&](db::Cursor& c) {
        products_->add_item(definition("Reşat", {{"category", "Antika"}}), &c);
        // The look-up has to use the same cursor: elsewhere the uncommitted Antika would be
        // invisible and a second one would be made.
        products_->add_item(definition("Hamit", {{"category", "Antika"}}), &c);
    });
    EXPECT_EQ(rows("SELECT id FROM categories WHERE name = 'Antika' AND profile_id = %s", {profile_}).size(), 1u);
}

TEST_F(Definitions, EveryReadKeepsToTheKindAndLiveRows) {
    // The manager's kind overrides the record's, so Scrap is stored as Ziynet, and the blank
    // currency reads back as TRY.
    products_->add_item(definition("Çeyrek", {{"stock_type", "Scrap"}, {"workmanship_currency", ""}}));
    ProductDefinitionManager gold(*data_, StockType::PRODUCT);
    gold.add_item(definition("Bilezik"));
    // The same name in another kind is allowed, which makes the look-up below prove that it
    // filters by kind.
    gold.add_item(definition("Çeyrek"));
    EXPECT_EQ(stored("Bilezik").get("stock_type").to_text(), "Product");
    auto ceyrek = products_->find_by_attribute("product_name", "Çeyrek");
    ASSERT_TRUE(ceyrek);
    EXPECT_EQ(ceyrek->text("stock_type"), "Ziynet");
    EXPECT_EQ(ceyrek->text("workmanship_currency"), "TRY");
    EXPECT_FALSE(products_->find_by_attribute("product_name", "Bilezik"));
    EXPECT_EQ(products_->get_all().size(), 1u);
    EXPECT_EQ(gold.get_all().size(), 2u);
    // An attribute name outside the accepted ones raises an error instead of finding nothing, and
    // is_deleted is refused as well.
    EXPECT_THROW(products_->find_by_attribute("name; DROP TABLE x", "a"), InvalidValueError);
    EXPECT_THROW(products_->find_by_attribute("is_deleted", 0), InvalidValueError);

    const std::string id = ceyrek->text("id");
    ASSERT_TRUE(products_->delete_item(id));
    EXPECT_TRUE(products_->get_all().empty());
    EXPECT_FALSE(products_->find_by_id(id));
    EXPECT_FALSE(products_->find_by_attribute("barcode", ""));
    // Updating a deleted definition reports false and does not throw.
    EXPECT_FALSE(products_->update_item(id, {{"karat_purity", "22"}}));

    // Reads over the all-branches context see the first listed profile only.
    db::AggregateDataManager all({profile_, add_profile()}, {}, &db());
    ProductDefinitionManager branches(all, StockType::PRODUCT);
    EXPECT_EQ(branches.get_all().size(), 2u);
}

TEST_F(Definitions, NamesAndTolerantRows) {
    for (const char* n : {"Çeyrek", "bilezik", "Zincir", "Ata"})
        products_->add_item(definition(n, {{"is_active", std::string(n) != "Ata"}}));
    // The inactive Ata is left out, and the rest follow character codes, so bilezik comes after
    // Zincir.
    EXPECT_EQ(products_->get_product_names(), (Names{"Zincir", "bilezik", "Çeyrek"}));

    // The mapping is called on a handmade row, so null, blank and unreadable columns can be tried
    // without storing them.
    const auto r = products_->_custom_map_from_sql(
        Row{{"name", "X"}, {"is_active", Value()}, {"workmanship_fee", Value()}, {"stock_type", ""},
            {"default_sale_price", "12.5"}, {"default_weight_gr", "abc"}, {"workmanship_currency", Value()}});
    EXPECT_FALSE(r->flag("is_active"));
    EXPECT_DOUBLE_EQ(r->real("workmanship_fee"), 0.0);
    // A blank kind reads as Product even though this manager is bound to Ziynet.
    EXPECT_EQ(r->text("stock_type"), "Product");
    EXPECT_DOUBLE_EQ(r->real("default_sale_price"), 12.5);
    EXPECT_DOUBLE_EQ(r->real("default_weight_gr"), 0.0);
    EXPECT_EQ(r->text("workmanship_currency"), "TRY");
    // The row has no id, so the mapping supplies one of 36 characters, the length of a UUID text.
    EXPECT_EQ(r->text("id").size(), 36u);
    // A missing is_active column means active, whereas the null one above means inactive; keep the
    // two cases apart when changing the mapping.
    EXPECT_TRUE(products_->_custom_map_from_sql(Row{{"name", "Y"}})->flag("is_active"));
}

}  // namespace
}  // namespace varnek::stock::test

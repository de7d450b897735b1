// Names of one operation asked together: one statement answers every
// look-up as it would answer alone, and the memo keeps the answers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/db/name_memo.h"
#include "core/db_mysql/random_id.h"
#include "db_fixture.h"
#include "support/counting_cursor.h"

namespace varnek::test {
namespace {

class NameLookups : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        vitrin_ = add_depot("Vitrin", false);
        add_depot("Kasa", true);
    }

    std::string add_depot(const std::string& name, bool deleted) {
        const std::string id = db::new_uuid4();
        adapter().execute("INSERT INTO depots (id, profile_id, name, is_deleted) VALUES (%s, %s, %s, %s)",
                          {id, profile_id_, name, deleted ? 1 : 0});
        return id;
    }

    db::NameLookup depot(const std::string& name) const {
        return {"depots", profile_id_, name,
                "SELECT id FROM depots WHERE name=%s AND profile_id=%s AND is_deleted=0 LIMIT 1", {name, profile_id_}};
    }

    // The memo's answer; a look-up the memo has to make itself fails.
    std::optional<std::string> remembered(const std::string& name) {
        return db::remembered_id("depots", profile_id_, name, [&]() -> std::optional<std::string> {
            ADD_FAILURE() << "asked again: " << name;
            return std::nullopt;
        });
    }

    std::string vitrin_;
};

TEST_F(NameLookups, OneStatementAnswersEachNameAsItsOwnLookUpWould) {
    const db::NameMemo memo;
    adapter().transaction_scope([&](db::Cursor& real) {
        CountingCursor cursor(real);
        // A live depot, a deleted one, one of another case (the database's
        // comparison decides, as for a single look-up), one that is not
        // there, and a name given twice.
        db::remember_ids(cursor, {depot("Vitrin"), depot("Kasa"), depot("vitrin"), depot("Yok"),
                                  depot("Vitrin")});
        EXPECT_EQ(cursor.statements.size(), 1u);

        EXPECT_EQ(remembered("Vitrin"), vitrin_);
        EXPECT_EQ(remembered("vitrin"), vitrin_);
        EXPECT_EQ(remembered("Kasa"), std::nullopt);
        EXPECT_EQ(remembered("Yok"), std::nullopt);

        // Names already answered are not asked again.
        db::remember_ids(cursor, {depot("Vitrin"), depot("Kasa")});
        EXPECT_EQ(cursor.statements.size(), 1u);
    });
}

TEST_F(NameLookups, OutsideAnOperationNothingIsAskedOrKept) {
    adapter().transaction_scope([&](db::Cursor& real) {
        CountingCursor cursor(real);
        db::remember_ids(cursor, {depot("Vitrin")});
        EXPECT_TRUE(cursor.statements.empty());
    });
    bool asked = false;
    const auto id = db::remembered_id("depots", profile_id_, "Vitrin", [&]() -> std::optional<std::string> {
        asked = true;
        return "fresh";
    });
    EXPECT_TRUE(asked);
    EXPECT_EQ(id, "fresh");
}

}  // namespace
}  // namespace varnek::test

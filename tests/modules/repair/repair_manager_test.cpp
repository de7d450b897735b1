// Repair records against the real server: the person reference never
// reaches the table (it has no such column), and deletion is soft.

#include <gtest/gtest.h>

#include <memory>

#include "core/db/data_manager.h"
#include "core/db/records.h"
#include "modules/repair/repair_manager.h"
#include "support/profile_db.h"

namespace varnek::repair::test {
namespace {

class RepairManagerTest : public varnek::test::ProfileDbTest {
protected:
    // The base class goes first, because the manager is built on the data_ it provides.
    void SetUp() override {
        ProfileDbTest::SetUp();
        manager_ = std::make_unique<RepairManager>(*data_);
    }
    std::unique_ptr<RepairManager> manager_;
};

TEST_F(RepairManagerTest, PersonReferenceIsDroppedOnAddAndUpdateAndReadsBackEmpty) {
    // Guards the test itself: with such a column in the table, the checks below would say nothing
    // about dropping the value.
    ASSERT_FALSE(db().has_column("repair_records", "person_id"));
    // Neither an id nor a status is given here; the id is read from the record later, and the
    // status comes back as "Received".
    db::Record repair = db::records::RepairRecord().make({{"customer_full_name", "Ayşe Çelik"},
                                                          {"product_description", "Bileklik"},
                                                          {"complaint_request", "Kilit kırık"},
                                                          {"receipt_date", "05.03.2026"},
                                                          {"estimated_fee", 250.5},
                                                          {"person_id", "p-123"}});
    // An insert that named person_id would be refused by the server, as the table has no such
    // column.
    ASSERT_NO_THROW(manager_->add_item(repair));
    auto read = manager_->find_by_id(repair.text("id"));
    ASSERT_TRUE(read);
    // The dropped field reads as an empty text, not as an error.
    EXPECT_EQ(read->text("person_id"), "");
    EXPECT_EQ(read->text("customer_full_name"), "Ayşe Çelik");
    EXPECT_EQ(read->text("receipt_date"), "05.03.2026");
    EXPECT_DOUBLE_EQ(read->real("estimated_fee"), 250.5);
    EXPECT_EQ(read->text("status"), "Received");

    // The unknown field must not spoil the update: the status beside it is still saved.
    EXPECT_TRUE(manager_->update_item(repair.text("id"), {{"status", "Ready"}, {"person_id", "p-456"}}));
    EXPECT_EQ(manager_->find_by_id(repair.text("id"))->text("status"), "Ready");
    // Still one record, so the update changed the row and did not add another.
    EXPECT_EQ(manager_->get_all().size(), 1u);
}

TEST_F(RepairManagerTest, DeletionIsSoft) {
    db::Record repair = db::records::RepairRecord().make({{"customer_full_name", "Ali"},
                                                          {"product_description", "Saat"},
                                                          {"complaint_request", "Pil"},
                                                          {"receipt_date", "01.01.2026"}});
    manager_->add_item(repair);
    EXPECT_TRUE(manager_->delete_item(repair.text("id")));
    // Asks the table directly, because the manager no longer returns a deleted record. The row
    // itself must still be there, with its flag set.
    auto row = db().fetch_one("SELECT is_deleted FROM repair_records WHERE id = %s", {repair.text("id")});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->get("is_deleted").to_text(), "1");
    EXPECT_TRUE(manager_->get_all().empty());
    // Gone for a reader and a writer that still hold its id.
    EXPECT_FALSE(manager_->find_by_id(repair.text("id")));
    // Returns false, so a deleted repair cannot be changed through an id kept from before.
    EXPECT_FALSE(manager_->update_item(repair.text("id"), {{"status", "Ready"}}));
}

}  // namespace
}  // namespace varnek::repair::test

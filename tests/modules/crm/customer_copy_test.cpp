// Copying one profile's customers into another over the real server: the
// target profiles offered, the names skipped by Unicode case, the four
// fields copied, and a failed insert copying nobody.

#include <gtest/gtest.h>

#include <set>

#include "crm_db_fixture.h"
#include "modules/crm/customer_copy.h"

namespace varnek::crm::test {
namespace {

// Runs the customer copy against a real database and reads the outcome back with plain SQL, so the
// checks do not lean on the code under test. The base class supplies the source profile and its
// persons_ manager, while this fixture adds a second profile and a DataManager for it as the
// destination. Each test seeds persons on one or both sides, runs the copy, then compares the
// returned counts with the names now live in the target.
class CustomerCopyTest : public CrmDbTest {
protected:
    void SetUp() override {
        CrmDbTest::SetUp();
        // Profiles already in the table would show up in the target list, which is compared as a
        // whole. This has to run before the target is added, or the target would be switched off
        // too.
        db().execute("UPDATE profiles SET is_active = 0 WHERE id <> %s", {profile_});
        target_name_ = "Hedef " + new_id();
        target_ = add_profile(target_name_);
        target_data_ = std::make_unique<db::DataManager>(target_name_, &db());
    }
    std::set<std::string> target_names() {
        std::set<std::string> out;
        for (const Row& r :
             db().fetch_all("SELECT full_name FROM persons WHERE profile_id = %s AND is_deleted = 0", {target_}))
            out.insert(r.get("full_name").to_text());
        return out;
    }
    std::string target_name_, target_;
    std::unique_ptr<db::DataManager> target_data_;
};

TEST_F(CustomerCopyTest, TargetsAreTheOtherLiveProfilesTrimmedInNameOrder) {
    const std::string tag = new_id().substr(0, 8);
    add_profile("Zeta " + tag + " \xC2\xA0");  // a no-break space is white space too
    add_profile("Alfa " + tag);
    add_profile("Pasif " + tag, 0);
    add_profile("Silinmiş " + tag, 1, 1);
    // Trimmed, this name is empty, and the expected list below has no entry for it.
    db().execute("INSERT INTO profiles (id, name) VALUES (%s, '   ')", {new_id()});
    // The source's own name is passed in and is missing from the result. The target's name starts
    // with "Hedef", so it sorts between Alfa and Zeta.
    EXPECT_EQ(customer_copy_targets(db(), profile_name_),
              (std::vector<std::string>{"Alfa " + tag, target_name_, "Zeta " + tag}));
}

TEST_F(CustomerCopyTest, CopiesOnlyNamesTheTargetLacksWithTheirFourFields) {
    for (const char* n : {"ali veli", "ışık", "ipek"}) insert_person(n, "", false, target_);
    // A deleted person in the target does not hold the name: the live "Silinmiş" of the source is
    // still copied.
    insert_person("Silinmiş", "", true, target_);
    const std::string can = insert_person("Can", "0532");
    db().execute("UPDATE persons SET address = 'Satır 1\nSatır 2', notes = 'Not' WHERE id = %s", {can});
    for (const char* n : {"ALI VELI", "IŞIK", "İpek", "Silinmiş"}) insert_person(n);
    insert_person("Gizli", "", true);

    const CustomerCopyResult r = copy_customers_to_profile(*persons_, *target_data_);
    // Six persons were added to the source, but the deleted "Gizli" is not counted, leaving 5 = 4
    // added + 1 skipped.
    EXPECT_EQ(r.sources, 5u);
    EXPECT_EQ(r.added, 4);  // Can, IŞIK and İpek (other letters by the Unicode rules), Silinmiş
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(target_names(),
              (std::set<std::string>{"ali veli", "ışık", "ipek", "Can", "IŞIK", "İpek", "Silinmiş"}));
    const auto copy = db().fetch_one("SELECT * FROM persons WHERE profile_id = %s AND full_name = 'Can'", {target_});
    ASSERT_TRUE(copy.has_value());
    EXPECT_NE(copy->get("id").to_text(), can);
    EXPECT_EQ(copy->get("phone_number").to_text(), "0532");
    EXPECT_EQ(copy->get("address").to_text(), "Satır 1\nSatır 2");
    EXPECT_EQ(copy->get("notes").to_text(), "Not");

    const CustomerCopyResult again = copy_customers_to_profile(*persons_, *target_data_);
    EXPECT_EQ(again.added, 0);
    // The four names copied by the first run now exist in the target and join "ALI VELI", so all
    // five are skipped.
    EXPECT_EQ(again.skipped, 5);
}

// A person stored without a name, from before names were required, is
// passed over; the others are copied.
TEST_F(CustomerCopyTest, APersonWithoutANameIsSkipped) {
    insert_person("Can");
    insert_person("   ");
    const CustomerCopyResult r = copy_customers_to_profile(*persons_, *target_data_);
    EXPECT_EQ(r.sources, 2u);
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(target_names(), (std::set<std::string>{"Can"}));
}

TEST_F(CustomerCopyTest, NothingToCopyOrAFailedInsertWritesNothing) {
    insert_person("Gizli", "", true);
    EXPECT_EQ(copy_customers_to_profile(*persons_, *target_data_).sources, 0u);
    EXPECT_TRUE(target_names().empty());

    for (const char* n : {"A", "B", "C"}) insert_person(n);
    // Only the row for C in the target is refused, so the empty target afterwards shows that no
    // insert of A or B outlived the failure.
    db().execute("CREATE TRIGGER refuse_copy BEFORE INSERT ON persons FOR EACH ROW BEGIN IF NEW.full_name = 'C' AND "
                 "NEW.profile_id = '" + target_ + "' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'write refused'; "
                 "END IF; END");
    EXPECT_THROW(copy_customers_to_profile(*persons_, *target_data_), DatabaseError);
    // The trigger sits on the shared persons table and has to go. EXPECT_THROW, unlike
    // ASSERT_THROW, lets the test reach this line even when the check fails.
    db().execute("DROP TRIGGER refuse_copy");
    EXPECT_TRUE(target_names().empty());
    EXPECT_TRUE(events(target_).empty());
}

}  // namespace
}  // namespace varnek::crm::test

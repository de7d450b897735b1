// The person directory: name lists, the literal search, and the generic
// look-ups the screens rely on (deleted persons, letter case, all-branches).

#include <gtest/gtest.h>

#include <map>

#include "core/db/aggregate_data_manager.h"
#include "core/db/records.h"
#include "core/errors.h"
#include "crm_db_fixture.h"

namespace varnek::crm::test {
namespace {

using PersonManagerTest = CrmDbTest;

TEST_F(PersonManagerTest, NamesAreTheLivePersonsOfTheProfileInNameOrder) {
    EXPECT_TRUE(persons_->get_person_names().empty());
    insert_person("Zeynep Kaya");
    insert_person("ahmet Yılmaz");
    insert_person("Burak Demir");
    insert_person("Deleted Person", "", true);
    const std::string other = add_profile("Diğer " + new_id());
    insert_person("Another Branch", "", false, other);

    EXPECT_EQ(persons_->get_person_names(),
              (std::vector<std::string>{"ahmet Yılmaz", "Burak Demir", "Zeynep Kaya"}));
}

TEST_F(PersonManagerTest, SearchMatchesNameOrPhoneLiterally) {
    insert_person("Ali Veli", "0532 111 22 33");
    insert_person("Ayşe Çelik", "0212 999");
    insert_person("100% Altın", "");
    insert_person("Can_Er", "");
    insert_person("CanXEr", "");
    insert_person("Gizli", "0532", true);

    struct Case {
        std::string typed;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"ali", {"Ali Veli"}},          // letter case ignored by the collation
        {"0532", {"Ali Veli"}},         // by phone; the deleted person is not found
        {"%", {"100% Altın"}},          // a percent sign is no wildcard
        {"Can_", {"Can_Er"}},           // nor is an underscore
        {"n_E", {"Can_Er"}},
        {"!", {}},                      // the escape character itself is literal
        {"zzz", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.typed + "'");
        EXPECT_EQ(texts(persons_->search_persons(c.typed), "full_name"), c.names);
    }
}

TEST_F(PersonManagerTest, SearchReturnsAtMostFiftyByName) {
    for (int i = 0; i < 55; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Kişi %02d", 54 - i);
        insert_person(name, "555");
    }
    const auto found = persons_->search_persons("555");
    ASSERT_EQ(found.size(), 50u);
    EXPECT_EQ(found.front().text("full_name"), "Kişi 00");
    EXPECT_EQ(found.back().text("full_name"), "Kişi 49");
    EXPECT_EQ(found.front().text("profile_id"), profile_);
}

TEST_F(PersonManagerTest, NameLookUpIgnoresCaseAndSkipsDeletedPersons) {
    const std::string gone = insert_person("Mehmet Öz", "", true);
    EXPECT_FALSE(persons_->find_by_attribute("full_name", "Mehmet Öz").has_value());
    EXPECT_TRUE(persons_->find_by_id(gone).has_value());  // by id, deleted rows are found

    // The name is free again once its person is deleted.
    persons_->add_item(db::records::Person().make({{"full_name", "Mehmet Öz"}, {"phone_number", "1"}}));
    auto found = persons_->find_by_attribute("full_name", "MEHMET öz");
    ASSERT_TRUE(found.has_value());
    EXPECT_NE(found->text("id"), gone);
    EXPECT_EQ(found->text("phone_number"), "1");
}

// The full name is every ledger's key to the person: a name that is empty
// or blanks only is refused before any statement, on adding and on
// renaming; other changes and sound names go through.
TEST_F(PersonManagerTest, NameOfBlanksOnlyIsRefused) {
    const std::string kept = insert_person("Ayşe Yılmaz", "111");
    const std::size_t events_before = events().size();
    for (const Value& blank : {Value(""), Value("   "), Value(" \t\n "), Value()}) {
        SCOPED_TRACE(blank.to_text());
        try {
            persons_->add_item(db::records::Person().make({{"full_name", blank}, {"phone_number", "222"}}));
            ADD_FAILURE() << "added";
        } catch (const InvalidValueError& e) {
            EXPECT_EQ(std::string(e.what()), "Kişinin adı soyadı boş olamaz.");
        }
        EXPECT_THROW(persons_->update_item(kept, {{"full_name", blank}}), InvalidValueError);
    }
    EXPECT_EQ(persons_->get_person_names(), (std::vector<std::string>{"Ayşe Yılmaz"}));
    EXPECT_EQ(events().size(), events_before);

    EXPECT_TRUE(persons_->update_item(kept, {{"phone_number", "333"}}));
    EXPECT_TRUE(persons_->update_item(kept, {{"full_name", " Ayşe Kaya "}}));
    persons_->add_item(db::records::Person().make({{"full_name", "Mehmet"}}));
    EXPECT_EQ(persons_->get_person_names().size(), 2u);
}

TEST_F(PersonManagerTest, AllBranchesViewListsEveryBranchAndRefusesWrites) {
    insert_person("Şube Müşterisi", "777");
    const std::string other_name = "Diğer " + new_id();
    const std::string other = add_profile(other_name);
    insert_person("Öbür Şube", "", false, other);
    db::AggregateDataManager all({profile_, other}, {{profile_, profile_name_}, {other, other_name}}, &db());
    PersonManager persons(all);
    std::map<std::string, std::string> branch_of;
    for (const auto& p : persons.get_all()) branch_of[p.text("full_name")] = p.attr("_branch_name").to_text();
    EXPECT_EQ(branch_of, (std::map<std::string, std::string>{{"Şube Müşterisi", profile_name_},
                                                             {"Öbür Şube", other_name}}));
    EXPECT_THROW(persons.add_item(db::records::Person().make({{"full_name", "X"}})), PermissionError);
}

}  // namespace
}  // namespace varnek::crm::test

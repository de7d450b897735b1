// Copying the open profile's customers into another live profile.

#include <gtest/gtest.h>

#include <set>

#include "core/auth/auth_repository.h"
#include "crm_fixture.h"
#include "support/log_capture.h"

namespace varnek::crm::test {
namespace {

// Runs the controller's customer copy from the open profile into a second live one and judges it
// by the boxes shown, the pick-list offered and the rows left in the database. SetUp switches off
// the other profiles first and adds target_ afterwards, so each test starts with one possible
// target. A test queues its answers in app->choices and prompter.inputs, calls the transfer
// method, then reads last() and target_names(). A picker that finds no queued choice counts as
// cancelled, so answers go in before the call.
class CopyTest : public CrmScreenTest {
protected:
    void SetUp() override {
        CrmScreenTest::SetUp();
        // Only this test's profiles are live targets.
        db().execute("UPDATE profiles SET is_active = 0 WHERE id <> %s", {profile_});
        target_name_ = "Hedef " + new_id();
        target_ = add_profile(target_name_);
    }
    // Deleted rows are left out. Strings in the set compare byte by byte, so "Can" and "CAN" count
    // as two names.
    std::set<std::string> target_names() {
        std::set<std::string> out;
        for (const Row& r :
             db().fetch_all("SELECT full_name FROM persons WHERE profile_id = %s AND is_deleted = 0", {target_}))
            out.insert(r.get("full_name").to_text());
        return out;
    }
    const varnek::test::FakePrompter::Shown& last() { return shown().back(); }
    // A live profile whose name is white space only (one per schema: such
    // names all compare equal).
    void blank_profile() {
        // IGNORE lets the insert pass when such a row is already there. The update then revives
        // whichever row exists, including one that SetUp has just switched off.
        db().execute("INSERT IGNORE INTO profiles (id, name) VALUES (%s, '   ')", {new_id()});
        db().execute("UPDATE profiles SET is_active = 1 WHERE TRIM(name) = ''");
    }
    std::string target_name_;
    std::string target_;
};

TEST_F(CopyTest, OffersTheOtherLiveProfilesTrimmedInNameOrder) {
    // The tag keeps these names apart from profiles already in the schema, while the first letters
    // A, H and Z still fix the expected order.
    const std::string tag = new_id().substr(0, 8);
    add_profile("Zeta " + tag + "  ");
    add_profile("Alfa " + tag);
    blank_profile();
    add_profile("Pasif " + tag, 0);
    add_profile("Silinmiş " + tag, 1, 1);
    // The source needs a live person, or the second call below would end in the nothing-to-copy
    // warning instead of a copy.
    insert_person("Ali");
    crm->_transfer_customers_to_another_profile();  // cancelled: nothing shown
    ASSERT_EQ(app->offered.size(), 1u);
    EXPECT_EQ(app->offered[0], (std::vector<std::string>{"Alfa " + tag, target_name_, "Zeta " + tag}));
    EXPECT_EQ(app->pickers[0], "Profil Seç | Müşterilerin kopyalanacağı hedef profili seçin:");
    EXPECT_TRUE(shown().empty());

    // A trimmed name still opens its profile.
    app->choices.push_back("Zeta " + tag);
    // The stored name ends in two blanks and the chosen text has none, so the choice has to be
    // matched against the trimmed name.
    crm->_transfer_customers_to_another_profile();
    EXPECT_EQ(last().kind, "information");
}

TEST_F(CopyTest, WarnsWhenThereIsNoTargetOrNothingToCopy) {
    db().execute("UPDATE profiles SET is_active = 0 WHERE id = %s", {target_});
    // With the target switched off, the blank-named profile is the only other live one. It must
    // not count as a target, so the warning comes before any picker.
    blank_profile();
    crm->_transfer_customers_to_another_profile();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(last().title, "Uyarı");
    EXPECT_EQ(last().text, "Aktarım yapılacak başka bir profil bulunamadı.");
    EXPECT_TRUE(app->offered.empty());

    db().execute("UPDATE profiles SET is_active = 1 WHERE id = %s", {target_});
    // The only person in the source is deleted, which has to count as having nobody to copy.
    insert_person("Silinen", "", true);
    app->choices.push_back(target_name_);
    crm->_transfer_customers_to_another_profile();
    EXPECT_EQ(last().text, "Bu profilde kopyalanacak müşteri yok.");
    EXPECT_TRUE(target_names().empty());
}

TEST_F(CopyTest, OnlyAnAdminMayCopy) {
    insert_person("Ali");
    app->user_ = Map{{"username", "kasa"}, {"role", "employee"}};
    // The choice is queued so that a missing role check would really copy Ali. The refusal has to
    // come before the picker, hence the empty offer below.
    app->choices.push_back(target_name_);
    crm->_transfer_customers_to_another_profile();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(last().kind, "warning");
    EXPECT_EQ(last().text, "Bu işlem için yönetici yetkisi gerekir.");
    EXPECT_TRUE(app->offered.empty());
    EXPECT_TRUE(target_names().empty());
}

TEST_F(CopyTest, SkipsNamesTheTargetHasIgnoringCaseByDefaultUnicodeRules) {
    for (const char* n : {"ali veli", "ışık", "ipek", "Boşluklu", "Hepsi Var"}) insert_person(n, "", false, target_);
    // A deleted namesake in the target does not block a copy, so the live "Silinmiş" of the source
    // is added.
    insert_person("Silinmiş", "", true, target_);
    const std::string ali = insert_person("ALI VELI", "0532");
    db().execute("UPDATE persons SET address = 'Adres', notes = 'Not' WHERE id = %s", {ali});
    // Default lower-casing turns "IŞIK" into "işik", not "ışık", and "İpek" keeps a combining dot,
    // so both are new. The leading blank makes " Boşluklu" new as well. "Can" and "CAN" both go in
    // because names are not checked against others copied in the same run.
    for (const char* n : {"IŞIK", "İpek", " Boşluklu", "Can", "CAN", "Silinmiş", "hepsi var"}) insert_person(n);
    insert_person("Gizli", "", true);
    const std::size_t events_before = events(target_).size();

    app->choices.push_back(target_name_);
    crm->_transfer_customers_to_another_profile();

    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(last().kind, "information");
    EXPECT_EQ(last().title, "Başarılı");
    // Of eight live source persons, "ALI VELI" and "hepsi var" are skipped and the other six are
    // added.
    EXPECT_EQ(last().text, "İşlem Tamamlandı.\n\nHedef Profil: " + target_name_ +
                               "\nEklenen Müşteri: 6\nAtlanan (Zaten Var): 2");
    EXPECT_EQ(target_names(), (std::set<std::string>{"ali veli", "ışık", "ipek", "Boşluklu", "Hepsi Var", "IŞIK",
                                                     "İpek", " Boşluklu", "Can", "CAN", "Silinmiş"}));
    // Each added person brings one event in the target profile; the skipped ones bring none.
    EXPECT_EQ(events(target_).size(), events_before + 6);
    // The source rows stay; copies are new rows with new ids.
    EXPECT_EQ(db().fetch_all("SELECT id FROM persons WHERE profile_id = %s", {profile_}).size(), 9u);

    // A second run finds every name there already.
    shown().clear();
    // Now "Can" and "CAN" both match a name in the target, so all eight are skipped.
    app->choices.push_back(target_name_);
    crm->_transfer_customers_to_another_profile();
    EXPECT_EQ(last().text, "İşlem Tamamlandı.\n\nHedef Profil: " + target_name_ +
                               "\nEklenen Müşteri: 0\nAtlanan (Zaten Var): 8");
}

TEST_F(CopyTest, CopiesTheFourFieldsAsTheyAre) {
    const std::string id = insert_person("Ali", "0532 000");
    // A line break inside the address must survive, and a NULL note must read back as empty text.
    db().execute("UPDATE persons SET address = 'Satır 1\nSatır 2', notes = NULL WHERE id = %s", {id});
    app->choices.push_back(target_name_);
    crm->_transfer_customers_to_another_profile();
    auto row = db().fetch_one("SELECT * FROM persons WHERE profile_id = %s", {target_});
    ASSERT_TRUE(row.has_value());
    EXPECT_NE(row->get("id").to_text(), id);
    EXPECT_EQ(row->get("full_name").to_text(), "Ali");
    EXPECT_EQ(row->get("phone_number").to_text(), "0532 000");
    EXPECT_EQ(row->get("address").to_text(), "Satır 1\nSatır 2");
    EXPECT_EQ(row->get("notes").to_text(), "");
}

TEST_F(CopyTest, AskForAndCheckTheTargetProfilePassword) {
    insert_person("Ali");
    auth::AuthRepository(db(), target_).set_profile_password("gizli-123");
    struct Case {
        std::optional<std::string> typed;
        std::string outcome;  // the last box's kind, or "" for none
    };
    // The order matters: the right password comes last because it copies Ali, and the two cases
    // before it expect an empty target.
    const std::vector<Case> cases = {{std::nullopt, ""}, {"yanlış", "warning"}, {"gizli-123", "information"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.value_or("<cancel>"));
        shown().clear();
        app->choices.push_back(target_name_);
        prompter.inputs.push_back(c.typed);
        crm->_transfer_customers_to_another_profile();
        ASSERT_FALSE(shown().empty());
        EXPECT_EQ(shown()[0].kind, "text_input");
        EXPECT_TRUE(shown()[0].password);
        // The password prompt is itself recorded in shown(), so a size of one means that no
        // message box followed it.
        EXPECT_EQ(shown().size() == 1 ? "" : last().kind, c.outcome);
        if (c.outcome == "warning") {
            EXPECT_EQ(last().text, "Hedef profilin şifresi hatalı.");
        }
        EXPECT_EQ(target_names().size(), c.outcome == "information" ? 1u : 0u);
    }
}

TEST_F(CopyTest, AFailedInsertCopiesNobodyAndShowsTheError) {
    for (const char* n : {"A", "B", "C", "D", "E"}) insert_person(n);
    // The condition names the target profile and one person, so the other four inserts are
    // accepted and only C's is refused.
    FailingWrites refuse("persons", "INSERT", "NEW.full_name = 'C' AND NEW.profile_id = '" + target_ + "'");
    varnek::test::LogCapture log;
    app->choices.push_back(target_name_);
    crm->_transfer_customers_to_another_profile();

    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(last().kind, "critical");
    EXPECT_EQ(last().title, "Hata");
    EXPECT_EQ(last().text.rfind("İşlem sırasında hata oluştu: ", 0), 0u);
    EXPECT_NE(last().text.find("write refused"), std::string::npos);
    // Persons and events written before the refusal must be gone too, so the whole copy has to be
    // undone as one unit.
    EXPECT_TRUE(target_names().empty());
    EXPECT_TRUE(events(target_).empty());
    bool logged = false;
    for (const auto& r : log.records())
        logged = logged || (r.logger == "modules.crm" && r.level == LogLevel::Error &&
                            r.message.rfind("Müşteri aktarım hatası: ", 0) == 0);
    EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace varnek::crm::test

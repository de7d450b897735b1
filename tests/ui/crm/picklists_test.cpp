// Person pick-lists refilled without disturbing their selection, the
// statement tab's navigation and current person, and the refresh order
// after a posting.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QStringListModel>

#include "crm_fixture.h"
#include "support/log_capture.h"

namespace varnek::crm::test {
namespace {

// Three persons are stored, but the lists stay empty until a test calls
// update_person_comboboxes(), which allows the empty state to be tested too. The counter stands in
// for the statement: it goes up whenever the index of acc_search_combo changes, so a test can tell
// a silent refill from a choice that rebuilds the statement.
class PickListTest : public CrmScreenTest {
protected:
    void SetUp() override {
        CrmScreenTest::SetUp();
        // Stored out of order on purpose, so that the sorted NAMES below prove the lists do the
        // sorting.
        for (const char* n : {"Veli", "Ali", "Zeki"}) insert_person(n);
        QObject::connect(app->combo("acc_search_combo"), &QComboBox::currentIndexChanged, app->window(),
                         [this] { ++statement_rebuilds; });
    }
    int statement_rebuilds = 0;
};

// Index 0 is the empty entry that means no person, so Ali is 1, Veli 2 and Zeki 3.
const std::vector<std::string> NAMES{"", "Ali", "Veli", "Zeki"};

TEST_F(PickListTest, RefillRunsOnlyOnTheCategoryPagesUnlessForced) {
    struct Case {
        std::optional<int> page;
        bool force;
        bool refilled;
    };
    // Pages 1, 4 and 5 refill without force, and so does having no page at all. Pages 0, 6 and 8
    // don't, but force overrides that, as page 0 shows.
    const std::vector<Case> cases = {
        {0, false, false}, {6, false, false}, {8, false, false}, {1, false, true},
        {4, false, true},  {5, false, true},  {0, true, true},   {std::nullopt, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.page.value_or(-1)) + (c.force ? " forced" : ""));
        // Emptied first, so a count of 0 means the list was left alone and 4 means the empty entry
        // plus three names.
        app->combo("st_person_combo")->clear();
        app->page_index = c.page;
        crm->update_person_comboboxes(c.force);
        EXPECT_EQ(app->combo("st_person_combo")->count(), c.refilled ? 4 : 0);
    }
}

TEST_F(PickListTest, EveryPickListGetsTheNamesAndKeepsItsChoiceSilently) {
    crm->update_person_comboboxes();
    for (const char* name : {"acc_search_combo", "repair_customer_combo", "report_customer_combo", "st_person_combo",
                             "transfer_customer_select_combo"})
        EXPECT_EQ(items_of(app->combo(name)), NAMES) << name;
    EXPECT_EQ(items_of(pos_combo()), NAMES);  // reached twice, filled once
    // The filter list opens with an entry for showing everyone where the other lists have the
    // empty one.
    EXPECT_EQ(items_of(app->combo("repair_filter_combo")),
              (std::vector<std::string>{"Tümünü Göster", "Ali", "Veli", "Zeki"}));

    app->combo("acc_search_combo")->setCurrentIndex(2);
    app->combo("repair_filter_combo")->setCurrentIndex(0);
    pos_combo()->setCurrentIndex(3);
    // The choices made just above raise the signal themselves, so counting starts after them.
    statement_rebuilds = 0;
    // Burak sorts between Ali and Veli and moves Veli from index 2 to 3 and Zeki from 3 to 4. A
    // refill that restored the index instead of the name would now select the wrong person.
    insert_person("Burak");
    crm->update_person_comboboxes();
    EXPECT_EQ(app->combo("acc_search_combo")->currentText(), "Veli");
    EXPECT_EQ(app->combo("repair_filter_combo")->currentText(), "Tümünü Göster");
    EXPECT_EQ(pos_combo()->currentText(), "Zeki");
    EXPECT_EQ(pos_combo()->count(), 5);
    // The index of Veli did move, so the refill has to hold back the signal; otherwise each refill
    // would rebuild the statement.
    EXPECT_EQ(statement_rebuilds, 0);
}

TEST_F(PickListTest, ALostNameStaysTypedInAnEditableListOnly) {
    crm->update_person_comboboxes();
    app->combo("acc_search_combo")->setCurrentText("Veli");
    app->combo("st_person_combo")->setCurrentText("Veli");
    // The person is only marked deleted, and the next refill must leave the name out.
    db().execute("UPDATE persons SET is_deleted = 1 WHERE profile_id = %s AND full_name = 'Veli'", {profile_});
    crm->update_person_comboboxes();
    // The index falls back to the empty entry, but the typed text is put back, so index and text
    // disagree here.
    EXPECT_EQ(app->combo("acc_search_combo")->currentIndex(), 0);
    EXPECT_EQ(app->combo("acc_search_combo")->currentText(), "Veli");
    EXPECT_EQ(app->combo("st_person_combo")->currentIndex(), 0);
    // This list can't hold free text, so it shows entry 0, which is empty.
    EXPECT_EQ(app->combo("st_person_combo")->currentText(), "");

    // Exact, case-sensitive: "ali" is not "Ali".
    app->combo("acc_search_combo")->setEditText("ali");
    crm->update_person_comboboxes();
    EXPECT_EQ(app->combo("acc_search_combo")->currentIndex(), 0);
    EXPECT_EQ(app->combo("acc_search_combo")->currentText(), "ali");
}

TEST_F(PickListTest, EditableListCompletesByAnyPartRegardlessOfCase) {
    crm->update_person_comboboxes();
    QCompleter* completer = app->combo("acc_search_combo")->completer();
    ASSERT_NE(completer, nullptr);
    EXPECT_EQ(completer->caseSensitivity(), Qt::CaseInsensitive);
    EXPECT_EQ(completer->filterMode(), Qt::MatchContains);
    auto* model = qobject_cast<QStringListModel*>(completer->model());
    ASSERT_NE(model, nullptr);
    // The completer has its own list of names without the empty entry, which is no useful
    // suggestion.
    EXPECT_EQ(model->stringList(), (QStringList{"Ali", "Veli", "Zeki"}));
    // "EL" occurs inside "Veli" only, in another case and not at the start, so one match proves
    // both settings at work.
    completer->setCompletionPrefix("EL");
    EXPECT_EQ(completer->completionCount(), 1);
    EXPECT_EQ(completer->currentCompletion(), "Veli");
}

TEST_F(PickListTest, NavigationWrapsThroughTheEmptyFirstEntry) {
    QComboBox* acc = app->combo("acc_search_combo");
    // With no entries there is nothing to wrap to, and both calls must return without changing the
    // list.
    crm->_select_next_person();  // empty list: nothing
    crm->_select_previous_person();
    EXPECT_EQ(acc->count(), 0);

    crm->update_person_comboboxes();
    struct Step {
        int from;
        bool next;
        int to;
    };
    // With four entries, going back from 0 lands on 3 and going on from 3 lands on 0. An index of
    // -1, nothing selected, goes back to 3 and on to 0.
    const std::vector<Step> steps = {
        {0, false, 3}, {-1, false, 3}, {2, false, 1}, {3, true, 0}, {-1, true, 0}, {1, true, 2},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.from) + (s.next ? " next" : " previous"));
        acc->setCurrentIndex(s.from);
        // Setting the start index may raise the signal too, so the counter is reset between it and
        // the step.
        statement_rebuilds = 0;
        s.next ? crm->_select_next_person() : crm->_select_previous_person();
        EXPECT_EQ(acc->currentIndex(), s.to);
        EXPECT_EQ(statement_rebuilds, 1);  // the statement follows the choice
    }
}

TEST_F(PickListTest, CurrentPersonIsTheTrimmedTextOrAWarning) {
    crm->update_person_comboboxes();
    QComboBox* acc = app->combo("acc_search_combo");
    // Blanks alone are trimmed to nothing and count as no person, which brings up the warning.
    acc->setEditText("   ");
    EXPECT_EQ(crm->_get_current_person(), std::nullopt);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].title, "Uyarı");
    EXPECT_EQ(shown()[0].text, "Lütfen önce listeden bir kişi seçin.");
    // The name is in no list and is still returned, trimmed: the text is taken as typed, without a
    // lookup.
    acc->setEditText("  Yeni Müşteri ");
    EXPECT_EQ(crm->_get_current_person(), "Yeni Müşteri");
    acc->setCurrentIndex(1);
    EXPECT_EQ(crm->_get_current_person(), "Ali");
    // Still the one warning from the blank text; the two valid names added none.
    EXPECT_EQ(shown().size(), 1u);
}

TEST_F(PickListTest, RefreshAfterAPostingRunsInItsFixedOrder) {
    crm->_refresh_cari_views_after_transaction();
    EXPECT_EQ(app->calls, (std::vector<std::string>{"refresh_current_account_table", "refresh_cash_table",
                                                    "refresh_account_balances", "refresh_dashboard_cards"}));
    app->calls.clear();
    // Passing false leaves out the cash table alone; the other three keep their order.
    crm->_refresh_cari_views_after_transaction(false);
    EXPECT_EQ(app->calls, (std::vector<std::string>{"refresh_current_account_table", "refresh_account_balances",
                                                    "refresh_dashboard_cards"}));
}

}  // namespace
}  // namespace varnek::crm::test

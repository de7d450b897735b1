// The services page (one page per service type, defining and deleting
// types, the window's services steps) and the service type dialog.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include "core/db/aggregate_data_manager.h"
#include "services_screen_fixture.h"
#include "ui/services/service_def_dialog.h"

namespace varnek::services::test {
namespace {

using ui::ServiceDefDialog;
using ui::ServicesWidget;

// The texts are returned as stored in the tab bar, so an "&" in a type name appears here as "&&".
std::vector<std::string> tab_titles(const ServicesWidget& page) {
    std::vector<std::string> out;
    for (int i = 0; i < page.tabs->count(); ++i) out.push_back(page.tabs->tabText(i).toStdString());
    return out;
}

// Gives the entries in list order, which the stage tests rely on because the closing stage has to
// be last.
std::vector<std::string> items(const QListWidget& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i) out.push_back(list.item(i)->text().toStdString());
    return out;
}

// The stages a new dialog starts with. The last one, "Teslim Edildi", closes a job; added stages
// go in before it and it cannot be removed.
const std::vector<std::string> kDefaultStages{"Alindi", "Islemde", "Hazir", "Teslim Edildi"};

// Builds the page on the host's screen and queues scripted answers for the type dialog. The page
// reads the types when it is built, so types added later need a refresh step to appear.
class ServicesPageTest : public ServicesScreenTest {
protected:
    std::unique_ptr<ServicesWidget> page() { return std::make_unique<ServicesWidget>(host_->screen); }

    // The dialog answered as a person would: `fill` sets it up, then OK.
    void answer_dialog(std::function<void(ServiceDefDialog&)> fill, int result = QDialog::Accepted) {
        // Nothing runs yet: the answer waits in the queue until the page opens its dialog. That is
        // why `fill` and `result` are captured by value, as they must outlive this call.
        prompter_->dialogs.push_back([fill, result](QDialog& d) {
            // The cast is unchecked, so the next dialog opened after queueing must be a
            // ServiceDefDialog.
            fill(static_cast<ServiceDefDialog&>(d));
            return result;
        });
    }
};

// With no type stored there is no current tab, and a delete then ends in a warning.
TEST_F(ServicesPageTest, AnEmptyProfileShowsTheHeadingButtonsAndNoTabs) {
    auto p = page();
    const auto labels = p->findChildren<QLabel*>();
    // Guards the front() call below, which needs at least one label.
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.front()->text().toStdString(), "<h2>Services & Workshop Operations</h2>");
    EXPECT_EQ(qobject_cast<QPushButton*>(p->define_btn.data())->text().toStdString(), "Define New Service Type");
    EXPECT_EQ(qobject_cast<QPushButton*>(p->delete_btn.data())->text().toStdString(), "Delete Service Type");
    EXPECT_EQ(p->delete_btn->objectName().toStdString(), "dangerButton");
    EXPECT_EQ(p->tabs->count(), 0);
    p->_delete_current_service_type();
    EXPECT_EQ(shown_of(*prompter_, "warning"), std::vector<std::string>{"Uyari | Silinecek bir hizmet turu yok."});
}

// The steps run through the host's page set, the way the window reaches the page, and each has its
// own effect: one rebuilds the tabs, one reloads the jobs, one repaints.
TEST_F(ServicesPageTest, OneTabPerTypeInNameOrderAndTheWindowsStepsRebuildThem) {
    const std::string tamir = add_type("Tamir");
    add_type("Cila");
    add_type("Tamir");  // two types may share a name
    add_type("Zincir & Kilit");
    auto p = page();
    // Tab texts show an "&" as typed, not as a shortcut mark.
    EXPECT_EQ(tab_titles(*p), (std::vector<std::string>{"Cila", "Tamir", "Tamir", "Zincir && Kilit"}));
    EXPECT_EQ(p->tabs->currentIndex(), 0);
    // Index 2 is now the second "Tamir".
    p->tabs->setCurrentIndex(2);

    add_type("Ayar");
    host_->page_set.run(ui::Step::services_refresh_tabs);
    EXPECT_EQ(tab_titles(*p), (std::vector<std::string>{"Ayar", "Cila", "Tamir", "Tamir", "Zincir && Kilit"}));
    // It is the position that is kept, not the type: with "Ayar" put in front, index 2 now holds
    // the first "Tamir".
    EXPECT_EQ(p->tabs->currentIndex(), 2);  // the index survives the rebuild

    // The other steps reload every page's jobs and repaint the current one.
    ui::ServiceTabWidget* first_tamir = nullptr;
    // Searched by id, since two tabs carry the title "Tamir". The pointer is taken after the
    // rebuild because that step replaces the pages.
    for (ui::ServiceTabWidget* t : p->service_tabs())
        if (t->service_def.text("id") == tamir) first_tamir = t;
    ASSERT_NE(first_tamir, nullptr);
    add_job(tamir, "Ali");
    // The job is stored, but an open page does not see it before the reload step.
    EXPECT_EQ(first_tamir->table->rowCount(), 0);
    host_->page_set.run(ui::Step::services_refresh_pages);
    EXPECT_EQ(first_tamir->table->rowCount(), 1);
    EXPECT_NO_THROW(host_->page_set.run(ui::Step::services_repaint_current));

    // Pages of an earlier build go on the next turn of the event loop.
    QPointer<ui::ServiceTabWidget> old = first_tamir;
    p->_refresh_tabs();
    EXPECT_TRUE(old);
    // No event loop runs in the test, so the pending deletions are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(old);
}

// The user is replaced between the two calls, and the permission is looked at on each call. A
// refusal returns null and leaves the category without a tab.
TEST_F(ServicesPageTest, TheCategoryGetsThePageOnlyWithTheServicesPermission) {
    host_->user_ = Map{{"username", "x"}, {"role", "employee"}, {"permissions", List{"perm_repair"}}};
    EXPECT_EQ(ui::add_services_widget(host_->screen), nullptr);
    EXPECT_EQ(host_->page_set.services->count(), 0);
    host_->user_ = staff_user();
    ServicesWidget* added = ui::add_services_widget(host_->screen);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(&added->manager, &host_->managers.workshop);  // the profile's own, not a second one
    EXPECT_EQ(host_->page_set.services->count(), 1);
    EXPECT_EQ(host_->page_set.services->tabText(0).toStdString(), "Services && Operations");
}

// The new type takes the same way as in the window: the dialog is filled and accepted, the record
// is stored, the tabs are rebuilt and the new one is made current.
TEST_F(ServicesPageTest, DefiningATypeStoresItTrimmedAndShowsItsOwnTab) {
    add_type("Tamir");
    add_type("Cila");
    auto p = page();
    p->tabs->setCurrentIndex(1);
    // This runs inside _add_service_type further down. Each text is queued right before the call
    // that asks for it.
    answer_dialog([this](ServiceDefDialog& d) {
        d.name_edit->setText("  Ayar  ");
        prompter_->inputs = {"Model No"};
        d._add_column();
        prompter_->inputs = {"Cilada"};
        d._add_stage();
    });
    p->_add_service_type();

    const auto defs = manager_->definitions();
    ASSERT_EQ(defs.size(), 3u);
    EXPECT_EQ(defs[0].text("name"), "Ayar");
    EXPECT_EQ(services::text_list(defs[0].get("custom_columns")), std::vector<std::string>{"Model No"});
    // "Cilada" lands before "Teslim Edildi", not at the end.
    EXPECT_EQ(services::text_list(defs[0].get("stages")),
              (std::vector<std::string>{"Alindi", "Islemde", "Hazir", "Cilada", "Teslim Edildi"}));
    EXPECT_EQ(tab_titles(*p), (std::vector<std::string>{"Ayar", "Cila", "Tamir"}));
    // Tab 1 was current before; "Ayar" sorts first, so the page had to move to index 0.
    EXPECT_EQ(p->tabs->currentIndex(), 0);  // its own tab, wherever the order puts it
    EXPECT_EQ(host_->calls, std::vector<std::string>{"reload_definition_tables"});
    EXPECT_TRUE(shown_of(*prompter_, "critical").empty());

    // A name of spaces, or a cancelled dialog, stores nothing and says nothing.
    p->tabs->setCurrentIndex(2);
    // The dialog is accepted, but nothing is left of the name after trimming, so it ends like a
    // cancelled one.
    answer_dialog([](ServiceDefDialog& d) { d.name_edit->setText("   "); });
    p->_add_service_type();
    answer_dialog([](ServiceDefDialog& d) { d.name_edit->setText("Boşa"); }, QDialog::Rejected);
    p->_add_service_type();
    EXPECT_EQ(manager_->definitions().size(), 3u);
    EXPECT_EQ(p->tabs->count(), 3);
    EXPECT_EQ(p->tabs->currentIndex(), 2);
    // Still the single call from the type that was stored; the two attempts without a result did
    // not notify the window.
    EXPECT_EQ(host_->calls.size(), 1u);
}

// The index stays if a tab still exists there, otherwise the first tab is shown. Deleting "C" at
// index 2 leaves two tabs and goes to 0; deleting "B" at index 1 leaves "C" at index 1.
TEST_F(ServicesPageTest, DeletingTheCurrentTypeLeavesThePageTheRuleNames) {
    struct Case {
        int current;
        std::vector<std::string> titles_after;
        int current_after;
    };
    for (const Case& c : {Case{2, {"A", "B"}, 0}, Case{1, {"A", "C"}, 1}}) {
        SCOPED_TRACE(c.current);
        // Both passes share one database, so the types left by the first are removed before the
        // second.
        for (const auto& d : manager_->definitions()) manager_->delete_definition(d.text("id"));
        add_type("A");
        const std::string b = add_type("B");
        const std::string c_id = add_type("C");
        const std::string doomed = c.current == 2 ? c_id : b;
        add_job(doomed, "Ali");
        add_job(doomed, "Veli");
        auto p = page();
        p->tabs->setCurrentIndex(c.current);
        // The question boxes and status texts pile up over the passes, and the checks below
        // compare the whole lists.
        prompter_->shown.clear();
        host_->statuses.clear();
        prompter_->answers = {true};
        p->_delete_current_service_type();

        const std::string name = c.current == 2 ? "C" : "B";
        EXPECT_EQ(shown_of(*prompter_, "question"),
                  std::vector<std::string>{"Hizmet Turunu Sil | '" + name +
                                           "' hizmet turunu ve icindeki TUM kayitlari silmek istediginize emin "
                                           "misiniz?\n\n(Not: Bu hizmete ait gecmis finansal kasa/stok hareketleri "
                                           "korunacaktir.)"});
        EXPECT_EQ(tab_titles(*p), c.titles_after);
        EXPECT_EQ(p->tabs->currentIndex(), c.current_after);
        // The jobs of the type go with it.
        EXPECT_TRUE(manager_->get_jobs_by_def_id(doomed).empty());
        EXPECT_EQ(host_->statuses, std::vector<std::string>{"'" + name + "' hizmeti silindi."});
    }
}

// Three attempts end in three ways: no right to delete, the answer no, and an error from the
// database. The type and its jobs must survive them all.
TEST_F(ServicesPageTest, TypeDeletionRefusedAnsweredNoOrFailedLeavesEverything) {
    const std::string def_id = add_type("Tamir");
    std::vector<std::string> jobs{add_job(def_id, "Ali"), add_job(def_id, "Veli"), add_job(def_id, "Ayşe")};
    // Sorted so that jobs[2] has the highest id. If the rows are deleted in id order, two are
    // already gone when the third fails, and finding all three afterwards shows that the deletion
    // was undone.
    std::sort(jobs.begin(), jobs.end());
    auto p = page();

    host_->user_ = staff_user();
    p->_delete_current_service_type();
    EXPECT_EQ(shown_of(*prompter_, "warning"),
              std::vector<std::string>{"Yetki Hatası | Bu kaydı silmeye yetkiniz yok.\n(Yönetici onayı gerekir)"});
    // The right is checked before the question, so a user without it is not asked.
    EXPECT_TRUE(shown_of(*prompter_, "question").empty());

    host_->user_ = staff_user({"delete_all"});
    prompter_->answers = {false};
    p->_delete_current_service_type();
    EXPECT_EQ(shown_of(*prompter_, "question").size(), 1u);

    // The trigger raises an error for this one job, which makes the failure a real one from the
    // database with a message the box can be checked for.
    db().execute_non_query("CREATE TRIGGER services_page_block BEFORE DELETE ON service_jobs FOR EACH ROW "
                           "IF OLD.id = '" + jobs[2] + "' THEN "
                           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Silme engellendi'; END IF");
    prompter_->answers = {true};
    QPointer<ui::ServiceTabWidget> shown = p->service_tab(0);
    p->_delete_current_service_type();
    // Dropped before the first ASSERT, as a failed one leaves the test and would leave the trigger
    // behind.
    db().execute_non_query("DROP TRIGGER services_page_block");

    const auto errors = shown_of(*prompter_, "critical");
    ASSERT_EQ(errors.size(), 1u);
    // Finding the prefix with rfind at position 0 means that the text starts with it.
    EXPECT_EQ(errors[0].rfind("Hata | ", 0), 0u);
    EXPECT_NE(errors[0].find("Silme engellendi"), std::string::npos);
    // A rebuild would have put a new page object here, so the same address shows that the tabs
    // were left alone.
    EXPECT_EQ(p->service_tab(0), shown.data());  // the tabs were not rebuilt
    EXPECT_EQ(manager_->definitions().size(), 1u);
    EXPECT_EQ(manager_->get_jobs_by_def_id(def_id).size(), 3u);
    EXPECT_TRUE(host_->statuses.empty());
    EXPECT_TRUE(host_->calls.empty());
}

// The combined view can read the type but not change it. The refusal comes after the dialog or
// question has been answered, and it is shown as an error box carrying the manager's own message.
TEST_F(ServicesPageTest, TheAllBranchesViewRefusesTypeChangesWithABox) {
    add_type("Tamir");
    db::AggregateDataManager boss({profile_}, {{profile_, profile_name_}}, &db());
    // A second host with its own screen, while the boxes still arrive at the shared prompter. It
    // is declared after the manager and before the page, so the page is destroyed first.
    FakeHost boss_host(boss);
    ServicesWidget p(boss_host.screen);
    ASSERT_EQ(p.tabs->count(), 1);
    answer_dialog([](ServiceDefDialog& d) { d.name_edit->setText("Yeni"); });
    p._add_service_type();
    prompter_->answers = {true};
    p._delete_current_service_type();
    EXPECT_EQ(shown_of(*prompter_, "critical"),
              (std::vector<std::string>{std::string("Hata | ") + db::READ_ONLY_ADD_MESSAGE,
                                        std::string("Hata | ") + db::READ_ONLY_DELETE_MESSAGE}));
    EXPECT_EQ(p.tabs->count(), 1);
    EXPECT_EQ(manager_->definitions().size(), 1u);
}

// --- the dialog ------------------------------------------------------------------

TEST_F(ServicesPageTest, DialogKeepsTheClosingStageLastAndUndeletable) {
    // No event loop is needed: the dialog's methods are called directly and its lists read after
    // each step.
    ServiceDefDialog d(host_.get());
    EXPECT_EQ(d.windowTitle().toStdString(), "Define New Service Type");
    EXPECT_EQ(items(*d.stage_list), kDefaultStages);
    EXPECT_TRUE(items(*d.col_list).empty());

    // The empty text and the missing answer, a cancelled prompt, add nothing. Three of the five go
    // in, each before the last entry, so four stages become seven, and "Teslim Edildi" is accepted
    // a second time.
    prompter_->inputs = {"Cilada", "Atölyede", "", std::nullopt, "Teslim Edildi"};
    for (int i = 0; i < 5; ++i) d._add_stage();
    EXPECT_EQ(prompter_->shown[0].title, "Asama Ekle");
    EXPECT_EQ(prompter_->shown[0].text, "Asama Adi (Orn: Cilada, Atolyeye Gonderildi):");
    EXPECT_EQ(items(*d.stage_list), (std::vector<std::string>{"Alindi", "Islemde", "Hazir", "Cilada", "Atölyede",
                                                              "Teslim Edildi", "Teslim Edildi"}));
    prompter_->shown.clear();

    d.stage_list->setCurrentRow(2);  // "Hazir" goes without a question
    d._del_stage();
    // With "Hazir" gone the list has six entries, and the two closing stages are at rows 4 and 5.
    // A refusal removes nothing, so both indexes hold for both passes.
    for (int row : {4, 5}) {  // neither closing stage goes
        d.stage_list->setCurrentRow(row);
        d._del_stage();
    }
    EXPECT_EQ(shown_of(*prompter_, "warning"),
              std::vector<std::string>(
                  2, "Uyari | 'Teslim Edildi' asamasi sistemin ana kapatma mekanizmasidir, silinemez!"));
    EXPECT_EQ(items(*d.stage_list),
              (std::vector<std::string>{"Alindi", "Islemde", "Cilada", "Atölyede", "Teslim Edildi", "Teslim Edildi"}));

    prompter_->inputs = {"Model No", "  ", "Model No"};
    for (int i = 0; i < 3; ++i) d._add_column();
    EXPECT_EQ(prompter_->shown.back().title, "Alan Ekle");
    EXPECT_EQ(prompter_->shown.back().text, "Kolon Adi (Orn: Model No, Renk, Boyut):");
    // Unlike the type name, a field name is kept as typed: spaces alone and a repeated name both
    // go in.
    EXPECT_EQ(items(*d.col_list), (std::vector<std::string>{"Model No", "  ", "Model No"}));
    d.col_list->setCurrentRow(1);
    d._del_column();
    // Row -1 means that no entry is current.
    d.col_list->setCurrentRow(-1);
    d.stage_list->setCurrentRow(-1);
    d._del_column();  // no current row: nothing
    d._del_stage();
    EXPECT_EQ(items(*d.col_list), (std::vector<std::string>{"Model No", "Model No"}));

    d.name_edit->setText("  Taş Mıhlama ");
    const db::Record def = d.get_data();
    // The name is trimmed here, while the fields and stages are passed on as they stand in the
    // lists.
    EXPECT_EQ(def.text("name"), "Taş Mıhlama");
    EXPECT_EQ(services::text_list(def.get("custom_columns")), (std::vector<std::string>{"Model No", "Model No"}));
    EXPECT_EQ(services::text_list(def.get("stages")), items(*d.stage_list));
    // The length of a UUID written as text with its hyphens; the record has an id before it is
    // stored.
    EXPECT_EQ(def.text("id").size(), 36u);
}

TEST_F(ServicesPageTest, DialogAcceptsOnReturnInTheNameAndReadsTheWindowsTexts) {
    // Just two texts are given, so "Add Field" below shows that a missing key falls back to its
    // default.
    host_->lang_ =
        config::SafeLangDict(Map{{"define_new_service", "Yeni Hizmet Türü"}, {"add_stage", "Aşama Ekle"}});
    ServiceDefDialog d(host_.get());
    EXPECT_EQ(d.windowTitle().toStdString(), "Yeni Hizmet Türü");
    EXPECT_EQ(qobject_cast<QPushButton*>(d.add_stage_btn.data())->text().toStdString(), "Aşama Ekle");
    EXPECT_EQ(qobject_cast<QPushButton*>(d.add_field_btn.data())->text().toStdString(), "Add Field");
    // The signal is sent directly, without showing the dialog or giving it the focus. Accepting
    // sets the result that the next line reads.
    emit d.name_edit->returnPressed();
    EXPECT_EQ(d.result(), QDialog::Accepted);

    ServiceDefDialog orphan(nullptr);  // no window: the default texts
    EXPECT_EQ(orphan.windowTitle().toStdString(), "Define New Service Type");
}

}  // namespace
}  // namespace varnek::services::test

// Recording jobs from the form, stage changes and deletion on a type page,
// with the refusals and failures each write can meet.

#include <gtest/gtest.h>

#include <QDate>

#include "core/db/aggregate_data_manager.h"
#include "core/datetime.h"
#include "services_screen_fixture.h"

namespace varnek::services::test {
namespace {

using ServiceActionsTest = ServicesScreenTest;

// Calls a service type page's own save, stage change and delete methods, then compares three
// places: the job as the manager reads it from the database, the boxes kept by the prompter, and
// the status lines kept by the host. A successful write leaves a status line and no box, while a
// refused or failed one leaves a box, no status line and the form as it was. Whether a save adds
// or updates depends on `current_job_id`, which selecting a job sets and a successful save clears.
// `today` gives the day-first text expected as the delivery date.
std::string today() { return Date::today().format("%d.%m.%Y"); }

TEST_F(ServiceActionsTest, ABlankCustomerIsRefusedAndNothingIsWritten) {
    const std::string def_id = add_type("Tamir");
    auto tab = tab_of(def_id);
    // Spaces instead of an empty text: the name has to be trimmed before it is checked, or this
    // would pass as a customer.
    tab->customer_combo->setEditText("   ");
    tab->desc_edit->setText("Zincir");
    tab->_save_record();
    EXPECT_EQ(shown_of(*prompter_, "warning"), std::vector<std::string>{"Eksik Bilgi | Musteri adi zorunludur."});
    EXPECT_TRUE(manager_->get_jobs_by_def_id(def_id).empty());
    // The refusal leaves the rest of the form alone, so only the name has to be typed again.
    EXPECT_EQ(tab->desc_edit->text().toStdString(), "Zincir");
    EXPECT_TRUE(host_->statuses.empty());
}

TEST_F(ServiceActionsTest, ANewJobTakesItsTypesFirstStageAndTheFormsValues) {
    struct Case {
        std::vector<std::string> stages;
        std::string first;
    };
    // A type without stages of its own starts its jobs at "Alindi"; a type with stages starts them
    // at the first one, here "Hazir".
    for (const Case& c : {Case{{}, "Alindi"}, Case{{"Hazir", "Teslim Edildi"}, "Hazir"}}) {
        SCOPED_TRACE(c.first);
        // Each pass adds its own type, so the job of the first pass does not count in the second.
        const std::string def_id = add_type_with_stages("Sipariş", {"Model No", "Teslim Tarihi", "Renk"}, c.stages);
        auto tab = tab_of(def_id);
        // The spaces around the name, the description and the model number are there to be
        // trimmed: "  Ayşe Çelik " is stored as "Ayşe Çelik".
        tab->customer_combo->setEditText("  Ayşe Çelik ");
        tab->desc_edit->setText(" Yüzük ");
        tab->fee_spin->setValue(1250.75);
        tab->currency_combo->setCurrentText("USD");
        tab->date_edit->setDate(QDate(2026, 2, 1));
        // `dynamic_inputs` follows the order of the type's fields: index 0 is "Model No", a text
        // box, and index 1 is "Teslim Tarihi", a date box. Index 2, "Renk", is left untouched to
        // see what an empty field stores.
        qobject_cast<QLineEdit*>(tab->dynamic_inputs[0].second.data())->setText(" Ç-1 ");
        qobject_cast<QDateEdit*>(tab->dynamic_inputs[1].second.data())->setDate(QDate(2026, 2, 9));
        tab->_save_record();

        const auto jobs = manager_->get_jobs_by_def_id(def_id);
        ASSERT_EQ(jobs.size(), 1u);
        const db::Record& job = jobs[0];
        EXPECT_EQ(job.text("status"), c.first);
        EXPECT_EQ(job.text("customer_name"), "Ayşe Çelik");
        EXPECT_EQ(job.text("description"), "Yüzük");
        EXPECT_DOUBLE_EQ(job.real("fee"), 1250.75);
        EXPECT_EQ(job.text("currency"), "USD");
        // Dates are stored as text, day first and with zeros: 1 February 2026 becomes
        // "01.02.2026".
        EXPECT_EQ(job.text("start_date"), "01.02.2026");
        // The delivery date of the job stays empty even though its own field "Teslim Tarihi" holds
        // a date; the two are separate values.
        EXPECT_EQ(job.text("delivery_date"), "");
        // Every field gets its entry, an empty text included.
        EXPECT_EQ(job.get("dynamic_data"),
                  Value(Map{{"Model No", "Ç-1"}, {"Teslim Tarihi", "09.02.2026"}, {"Renk", ""}}));
        EXPECT_EQ(host_->statuses.back(), "Yeni kayit eklendi.");
        // A successful save clears the form and reloads the table, so the new job shows at once.
        EXPECT_EQ(tab->customer_combo->currentText().toStdString(), "");
        EXPECT_EQ(tab->table->rowCount(), 1);
    }
}

TEST_F(ServiceActionsTest, SavingAnEditedJobKeepsItsStatusAndDeliveryDate) {
    const std::string def_id = add_type("Tamir", {"Renk"});
    const std::string job_id = add_full_job(def_id, "Ali", "05.03.2024", 100, "TRY", "Hazir", Map{{"Renk", "Sarı"}});
    // The delivery date is written through the manager, before the page is opened, so there is a
    // value that the later save could lose.
    manager_->update_job(job_id, {{"delivery_date", "10.03.2024"}});
    auto tab = tab_of(def_id);
    // Selecting the job makes the next save an update of it instead of a new job.
    select_job(*tab, job_id);
    tab->customer_combo->setEditText("Ali Veli");
    tab->desc_edit->setText("Kolye");
    tab->fee_spin->setValue(75);
    tab->currency_combo->setCurrentText("EUR");
    tab->date_edit->setDate(QDate(2024, 3, 6));
    qobject_cast<QLineEdit*>(tab->dynamic_inputs[0].second.data())->setText("Beyaz");
    tab->_save_record();

    auto job = manager_->find_job(job_id);
    EXPECT_EQ(job->text("customer_name"), "Ali Veli");
    EXPECT_EQ(job->text("description"), "Kolye");
    EXPECT_DOUBLE_EQ(job->real("fee"), 75);
    EXPECT_EQ(job->text("currency"), "EUR");
    EXPECT_EQ(job->text("start_date"), "06.03.2024");
    EXPECT_EQ(job->get("dynamic_data"), Value(Map{{"Renk", "Beyaz"}}));
    // The stage and the delivery date are not part of the form, so saving it must leave both as
    // they were.
    EXPECT_EQ(job->text("status"), "Hazir");
    EXPECT_EQ(job->text("delivery_date"), "10.03.2024");
    EXPECT_EQ(host_->statuses.back(), "Kayit guncellendi.");
    EXPECT_FALSE(tab->current_job_id);
    EXPECT_TRUE(prompter_->shown.empty());

    // Selected and saved unchanged: no failure is reported.
    select_job(*tab, job_id);
    // MySQL by default counts only rows whose values really change, so an unchanged save may
    // report zero rows although the job exists. That must not be shown as a failure.
    tab->_save_record();
    EXPECT_TRUE(prompter_->shown.empty());
    EXPECT_EQ(host_->statuses.back(), "Kayit guncellendi.");

    // The form was cleared, so the next save adds a job.
    tab->customer_combo->setEditText("Can");
    tab->_save_record();
    // The edited job and the one for "Can": the two saves before this one added nothing.
    EXPECT_EQ(manager_->get_jobs_by_def_id(def_id).size(), 2u);
}

TEST_F(ServiceActionsTest, AnEditOfAJobDeletedMeanwhileShowsTheFailureAndKeepsTheForm) {
    const std::string def_id = add_type("Tamir");
    const std::string job_id = add_full_job(def_id, "Ali", "05.03.2024", 100, "TRY", "Alindi");
    auto tab = tab_of(def_id);
    select_job(*tab, job_id);
    // Deletes the row behind the page's back, after the selection, so the page still holds the id
    // of a job that is gone.
    db().execute("DELETE FROM service_jobs WHERE id = %s", {job_id});
    tab->desc_edit->setText("Yarım kalan");
    tab->_save_record();
    EXPECT_EQ(shown_of(*prompter_, "critical"), std::vector<std::string>{"Hata | Kayit guncellenemedi."});
    EXPECT_TRUE(host_->statuses.empty());
    // The id and the typed text both stay after the failure, so the user's work is not lost.
    EXPECT_EQ(tab->current_job_id, job_id);
    EXPECT_EQ(tab->desc_edit->text().toStdString(), "Yarım kalan");
    EXPECT_EQ(tab->table->rowCount(), 1);  // not reloaded
}

TEST_F(ServiceActionsTest, StatusChanges) {
    const std::string def_id = add_type("Tamir");
    const std::string job_id = add_full_job(def_id, "Ali", "05.03.2024", 100, "TRY", "Islemde");
    auto tab = tab_of(def_id);
    select_job(*tab, job_id);
    // Counted beforehand because writing the same stage again would leave the job looking
    // unchanged; only the number of events can show that nothing was written.
    const std::size_t events_before = events().size();

    tab->status_action_combo->setCurrentText("Islemde");  // the current stage: nothing
    tab->_change_status();
    EXPECT_EQ(events().size(), events_before);
    EXPECT_TRUE(host_->statuses.empty());

    tab->status_action_combo->setCurrentText("Hazir");
    tab->_change_status();
    EXPECT_EQ(manager_->find_job(job_id)->text("status"), "Hazir");
    // "Hazir" is not the delivery stage, so no date is set.
    EXPECT_EQ(manager_->find_job(job_id)->text("delivery_date"), "");
    EXPECT_EQ(host_->statuses.back(), "Durum guncellendi: Hazir");
    EXPECT_EQ(tab->table->item(0, 4)->text().toStdString(), "Hazir");

    // The page acts on the selected row, and a reload after a change may drop the selection, so
    // the job is selected again before each further change.
    select_job(*tab, job_id);
    tab->status_action_combo->setCurrentText("Teslim Edildi");
    tab->_change_status();
    EXPECT_EQ(manager_->find_job(job_id)->text("status"), "Teslim Edildi");
    // Moving to "Teslim Edildi" is what sets the delivery date, to today.
    EXPECT_EQ(manager_->find_job(job_id)->text("delivery_date"), today());
    EXPECT_EQ(host_->statuses.back(), "Durum guncellendi: Teslim Edildi");

    // Another stage afterwards keeps the delivery date.
    select_job(*tab, job_id);
    tab->status_action_combo->setCurrentText("Alindi");
    tab->_change_status();
    EXPECT_EQ(manager_->find_job(job_id)->text("delivery_date"), today());

    // Without a selection nothing happens.
    tab->table->clearSelection();
    tab->status_action_combo->setCurrentText("Hazir");
    tab->_change_status();
    // The stage is still "Alindi" although the list says "Hazir", and no box tells the user about
    // it.
    EXPECT_EQ(manager_->find_job(job_id)->text("status"), "Alindi");
    EXPECT_TRUE(prompter_->shown.empty());
}

TEST_F(ServiceActionsTest, DeletionAsksFirstAndFollowsTheDeleteRule) {
    const std::string def_id = add_type("Tamir");
    const std::string job_id = add_full_job(def_id, "Ali", "05.03.2024", 100, "TRY", "Teslim Edildi");
    auto tab = tab_of(def_id);

    // A staff user without delete_all is refused before any question.
    host_->user_ = staff_user();
    select_job(*tab, job_id);
    tab->_delete_record();
    EXPECT_EQ(shown_of(*prompter_, "warning"),
              std::vector<std::string>{"Yetki Hatası | Bu kaydı silmeye yetkiniz yok.\n(Yönetici onayı gerekir)"});
    EXPECT_TRUE(shown_of(*prompter_, "question").empty());
    EXPECT_TRUE(manager_->find_job(job_id));

    host_->user_ = staff_user({"delete_all"});
    // Clears the earlier refusal, so the next checks see only the boxes of this attempt.
    prompter_->shown.clear();
    prompter_->answers = {false};
    tab->_delete_record();
    EXPECT_EQ(shown_of(*prompter_, "question"),
              std::vector<std::string>{"Sil | Bu kaydi silmek istediginize emin misiniz?"});
    EXPECT_TRUE(manager_->find_job(job_id));
    // Answering No keeps the job selected, which is why the next attempt needs no new
    // `select_job`.
    EXPECT_EQ(tab->current_job_id, job_id);
    EXPECT_TRUE(host_->statuses.empty());

    prompter_->answers = {true};
    tab->_delete_record();
    EXPECT_FALSE(manager_->find_job(job_id));
    EXPECT_EQ(tab->table->rowCount(), 0);
    EXPECT_FALSE(tab->current_job_id);
    EXPECT_EQ(host_->statuses.back(), "Kayit silindi.");
}

TEST_F(ServiceActionsTest, InTheAllBranchesViewEveryWriteShowsItsRefusalAndTheFormStays) {
    const std::string def_id = add_type("Tamir");
    const std::string job_id = add_full_job(def_id, "Ali", "05.03.2024", 100, "TRY", "Alindi");
    // A view over several branches is read-only even when it holds a single one, so every write
    // below is refused by the data layer. The three objects build on each other and are destroyed
    // in reverse order, the page first.
    db::AggregateDataManager boss({profile_}, {{profile_, profile_name_}}, &db());
    ServiceManager view(boss);
    ui::ServiceTabWidget tab(host_->screen, definition(def_id), view);
    // Yes to the delete question, so that the job survives because of the refusal and not because
    // of a No.
    prompter_->answers = {true};

    // The new job is saved first, while nothing is selected; after `select_job` the same method
    // becomes an edit.
    tab.customer_combo->setEditText("Yeni");
    tab._save_record();  // a new job
    select_job(tab, job_id);
    tab.desc_edit->setText("Düzeltme");
    tab._save_record();  // an edit
    tab.status_action_combo->setCurrentText("Hazir");
    tab._change_status();
    tab._delete_record();

    // One box for each of the four writes, in the order they were made. The edit and the stage
    // change are both updates and share a message.
    EXPECT_EQ(shown_of(*prompter_, "critical"),
              (std::vector<std::string>{std::string("Hata | ") + db::READ_ONLY_ADD_MESSAGE,
                                        std::string("Hata | ") + db::READ_ONLY_UPDATE_MESSAGE,
                                        std::string("Hata | ") + db::READ_ONLY_UPDATE_MESSAGE,
                                        std::string("Hata | ") + db::READ_ONLY_DELETE_MESSAGE}));
    EXPECT_TRUE(host_->statuses.empty());
    EXPECT_EQ(tab.current_job_id, job_id);
    EXPECT_EQ(tab.desc_edit->text().toStdString(), "Düzeltme");
    // Read through the profile's own manager and not through the view, so this is what the
    // database really holds.
    auto job = manager_->find_job(job_id);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->text("status"), "Alindi");
    EXPECT_EQ(manager_->get_jobs_by_def_id(def_id).size(), 1u);
}

}  // namespace
}  // namespace varnek::services::test

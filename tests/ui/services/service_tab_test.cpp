// The page of one service type: its form rows and list columns, the list's
// order, colours and fee texts, the person filter, selecting a job into the
// form and clearing it, and the person refresh.

#include <gtest/gtest.h>

#include <QBrush>
#include <QCompleter>
#include <QDate>

#include "core/datetime.h"
#include "services_screen_fixture.h"

namespace varnek::services::test {
namespace {

using ServiceTabTest = ServicesScreenTest;

// Extra fields sit between the fixed ones and, in the list, before "Status". The field named
// exactly "Tarih" is left out, a name that merely contains it is kept, and a repeated name counts
// once.
TEST_F(ServiceTabTest, FieldsGiveFormRowsAndListColumns) {
    // `rows` and `columns` hold just what the extra fields add; the loop puts the fixed labels and
    // headers around them.
    struct Case {
        Value fields;  // the stored list, or text that is not JSON
        std::vector<std::string> rows;
        std::vector<std::string> columns;
    };
    const std::vector<Case> cases = {
        {List{}, {}, {}},
        {List{"Tarih", "Model No", "Teslim Tarihi"}, {"Model No:", "Teslim Tarihi:"}, {"Model No", "Teslim Tarihi"}},
        {List{"tarih"}, {"tarih:"}, {"tarih"}},  // the test is case-sensitive
        {List{"Renk", "Renk"}, {"Renk:"}, {"Renk"}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        db::Record def =
            db::records::ServiceDefinition().make({{"name", "Tamir"}, {"custom_columns", cases[i].fields}});
        // The page is built straight from a record, so a field list can be tried in any form
        // without storing a type first.
        ui::ServiceTabWidget tab(host_->screen, def, *manager_);
        std::vector<std::string> rows{"Customer Name:", "Description:", "Date:", "Estimated Fee:"};
        rows.insert(rows.end(), cases[i].rows.begin(), cases[i].rows.end());
        EXPECT_EQ(form_labels(tab), rows);
        std::vector<std::string> cols{"Customer Name", "Description", "Date", "Estimated Fee"};
        cols.insert(cols.end(), cases[i].columns.begin(), cases[i].columns.end());
        // "Status" closes the list whatever the number of extra fields, so its column index is
        // four plus that number. Tests that read the status cell depend on this.
        cols.push_back("Status");
        EXPECT_EQ(headers(*tab.table), cols);
    }

    // The inputs: a date for a name holding "Tarih", text for the others.
    db::Record def = db::records::ServiceDefinition().make(
        {{"name", "Tamir"}, {"custom_columns", List{"Tarih", "Model No", "Teslim Tarihi", "tarih"}}});
    ui::ServiceTabWidget tab(host_->screen, def, *manager_);
    // Four names give three inputs because "Tarih" is dropped. The indexes below therefore start
    // at "Model No", followed by "Teslim Tarihi" and "tarih".
    ASSERT_EQ(tab.dynamic_inputs.size(), 3u);
    auto* model = qobject_cast<QLineEdit*>(tab.dynamic_inputs[0].second.data());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->placeholderText().toStdString(), "Model No giriniz...");
    auto* delivery = qobject_cast<QDateEdit*>(tab.dynamic_inputs[1].second.data());
    ASSERT_NE(delivery, nullptr);
    EXPECT_EQ(delivery->date(), QDate::currentDate());
    // The lower-case "tarih" does not count as holding "Tarih", so it gets a text input and no
    // date input.
    EXPECT_NE(qobject_cast<QLineEdit*>(tab.dynamic_inputs[2].second.data()), nullptr);

    // A field list stored as broken JSON shows no extra rows.
    db::Record broken = db::records::ServiceDefinition().make({{"name", "Tamir"}, {"custom_columns", "[broken"}});
    // Five columns are the four fixed ones and "Status".
    EXPECT_EQ(ui::ServiceTabWidget(host_->screen, broken, *manager_).table->columnCount(), 5);
}

// The jobs are added out of date order, so the order of the rows can come neither from the order
// of insertion nor from its reverse. A job without a date goes to the end.
TEST_F(ServiceTabTest, ListIsNewestFirstWithStageColoursAndFeeTexts) {
    const std::string def_id = add_type("Tamir", {"Model No"});
    add_full_job(def_id, "Undated", "", 0, "TRY", "Islemde");
    add_full_job(def_id, "Older", "17.11.2023", 12.5, "EUR", "Teslim Edildi");
    add_full_job(def_id, "Newer", "05.03.2024", 1500, "TRY", "Hazir", Map{{"Model No", "Ç-1"}});
    add_full_job(def_id, "Newest", "06.03.2024", 1234567.891, "USD", "Alindi");
    const std::string other = add_type("Cila");
    // Dated later than all the others, this job would head the list if jobs of another type
    // slipped in.
    add_full_job(other, "Elsewhere", "01.01.2026", 1, "TRY", "Alindi");

    auto tab = tab_of(def_id);
    EXPECT_EQ(column(*tab->table, 0), (std::vector<std::string>{"Newest", "Newer", "Older", "Undated"}));
    EXPECT_EQ(column(*tab->table, 2), (std::vector<std::string>{"06.03.2024", "05.03.2024", "17.11.2023", ""}));
    // Thousands are grouped and fractions cut to two places: 1234567.891 shows as "1,234,567.89",
    // while 1500 and 0 show no decimals.
    EXPECT_EQ(column(*tab->table, 3),
              (std::vector<std::string>{"1,234,567.89 USD", "1,500 TRY", "12.50 EUR", "0 TRY"}));
    EXPECT_EQ(column(*tab->table, 4), (std::vector<std::string>{"", "Ç-1", "", ""}));
    // The colours follow the rows: "Alindi" is blue, "Hazir" green, "Teslim Edildi" gray, and
    // "Islemde" blue again.
    const char* colours[] = {"blue", "green", "gray", "blue"};
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        // Column 5, because this type has one extra field. The type further down has none, so its
        // status is in column 4.
        QTableWidgetItem* status = tab->table->item(r, 5);
        EXPECT_TRUE(status->font().bold());
        EXPECT_EQ(status->foreground().color(), QColor(colours[r]));
        EXPECT_FALSE(status->flags() & Qt::ItemIsEditable);
    }

    // With one stage, "Hazir" is the ready stage.
    const std::string single = add_type_with_stages("Tek", {}, {"Teslim Edildi"});
    add_full_job(single, "Ali", "01.01.2026", 1, "TRY", "Hazir");
    // The temporary page lives until the end of this statement, which keeps the item valid while
    // its colour is read.
    EXPECT_EQ(tab_of(single)->table->item(0, 4)->foreground().color(), QColor("green"));
}

// The three names differ by a suffix or by case alone, so a filter that matched parts of a name or
// ignored case would show more than one row for "Ali".
TEST_F(ServiceTabTest, FilterShowsOnePersonsJobsExactly) {
    add_person("Ali Kaya");
    add_person("Ali");
    const std::string def_id = add_type("Tamir");
    add_full_job(def_id, "Ali Kaya", "01.01.2026", 1, "TRY", "Alindi");
    add_full_job(def_id, "Ali", "02.01.2026", 1, "TRY", "Alindi");
    // No person "ali" is added; a job carries its own name text and needs no matching entry.
    add_full_job(def_id, "ali", "03.01.2026", 1, "TRY", "Alindi");
    auto tab = tab_of(def_id);
    EXPECT_EQ(tab->filter_combo->itemText(0).toStdString(), "Show All");
    EXPECT_EQ(tab->table->rowCount(), 3);

    tab->filter_combo->setCurrentIndex(tab->filter_combo->findText("Ali"));  // choosing an entry reloads the list
    EXPECT_EQ(column(*tab->table, 0), std::vector<std::string>{"Ali"});
    // The first entry, "Show All", lifts the filter.
    tab->filter_combo->setCurrentIndex(0);
    EXPECT_EQ(tab->table->rowCount(), 3);
}

// The steps build on each other: the second selection must find the values of the first in the
// form, and the reload must find the second job still being edited.
TEST_F(ServiceTabTest, SelectingAJobEditsItAndClearingReturnsToANewRecord) {
    const std::string def_id = add_type("Tamir", {"Model No", "Teslim Tarihi"});
    // Every field differs from what an empty form shows, so a value that was not loaded would be
    // noticed.
    const std::string dated = add_full_job(def_id, "Ayşe", "05.03.2024", 250.5, "EUR", "Hazir",
                                           Map{{"Model No", "M-7"}, {"Teslim Tarihi", "20.03.2024"}});
    // The empty date and the currency "XAU" are there for the second selection, where neither can
    // be put into its field.
    const std::string undated = add_full_job(def_id, "Veli", "", 10, "XAU", "Alindi");
    auto tab = tab_of(def_id);
    EXPECT_EQ(tab->form_group->title().toStdString(), "New Tamir Record");
    EXPECT_EQ(tab->add_update_btn->text().toStdString(), "Add");
    EXPECT_EQ(tab->deliver_btn->text().toStdString(), "Deliver && Collect");  // shows its "&"
    EXPECT_FALSE(tab->delete_btn->isEnabled());

    select_job(*tab, dated);
    EXPECT_EQ(tab->current_job_id, dated);
    EXPECT_EQ(tab->customer_combo->currentText().toStdString(), "Ayşe");
    EXPECT_EQ(tab->desc_edit->text().toStdString(), "İş Ayşe");
    EXPECT_DOUBLE_EQ(tab->fee_spin->value(), 250.5);
    EXPECT_EQ(tab->currency_combo->currentText().toStdString(), "EUR");
    EXPECT_EQ(tab->date_edit->date(), QDate(2024, 3, 5));
    EXPECT_EQ(qobject_cast<QLineEdit*>(tab->dynamic_inputs[0].second.data())->text().toStdString(), "M-7");
    // The stored text "20.03.2024" has to be turned into a date for this input, unlike "M-7",
    // which goes in as it is.
    EXPECT_EQ(qobject_cast<QDateEdit*>(tab->dynamic_inputs[1].second.data())->date(), QDate(2024, 3, 20));
    EXPECT_EQ(tab->form_group->title().toStdString(), "Kaydi Duzenle: Ayşe");
    EXPECT_EQ(tab->add_update_btn->text().toStdString(), "Guncelle");
    for (QPushButton* b : {tab->change_status_btn.data(), tab->deliver_btn.data(), tab->delete_btn.data()})
        EXPECT_TRUE(b->isEnabled());

    // No start date and an unknown currency leave those fields as they were.
    select_job(*tab, undated);
    // The id has moved on to the second job, so the date and currency still standing below are
    // those of Ayşe's job.
    EXPECT_EQ(tab->current_job_id, undated);
    EXPECT_EQ(tab->date_edit->date(), QDate(2024, 3, 5));
    EXPECT_EQ(tab->currency_combo->currentText().toStdString(), "EUR");

    // A reload keeps the edit; the row buttons follow the selection.
    tab->_load_data();
    // The job being edited and the selected row are separate states. The reload drops the
    // selection, which disables the delete button, but the id and the form contents stay.
    EXPECT_EQ(tab->current_job_id, undated);
    EXPECT_EQ(tab->customer_combo->currentText().toStdString(), "Veli");
    EXPECT_FALSE(tab->delete_btn->isEnabled());

    tab->_clear_form();
    EXPECT_FALSE(tab->current_job_id);
    EXPECT_EQ(tab->customer_combo->currentText().toStdString(), "");
    EXPECT_EQ(tab->desc_edit->text().toStdString(), "");
    EXPECT_DOUBLE_EQ(tab->fee_spin->value(), 0);
    EXPECT_EQ(tab->currency_combo->currentText().toStdString(), "TRY");
    // Clearing sets the dates to the current day, including the extra date field, and does not
    // keep those of the last job.
    EXPECT_EQ(tab->date_edit->date(), QDate::currentDate());
    EXPECT_EQ(qobject_cast<QLineEdit*>(tab->dynamic_inputs[0].second.data())->text().toStdString(), "");
    EXPECT_EQ(qobject_cast<QDateEdit*>(tab->dynamic_inputs[1].second.data())->date(), QDate::currentDate());
    EXPECT_EQ(tab->form_group->title().toStdString(), "Yeni Tamir Kaydi");
    EXPECT_EQ(tab->add_update_btn->text().toStdString(), "Ekle");
    EXPECT_TRUE(tab->table->selectedItems().isEmpty());

    // A job deleted meanwhile: selecting its row changes nothing.
    db().execute("DELETE FROM service_jobs WHERE id = %s", {dated});
    select_job(*tab, dated);
    // The form was cleared before, so an id that is still empty shows that nothing was loaded.
    EXPECT_FALSE(tab->current_job_id);
    // A row is still selected, yet no job comes back: the selection alone is not enough, the job
    // must still exist.
    EXPECT_FALSE(tab->_get_selected_job());
}

// The order of selecting decides, not the order of the rows. "A" is newer and stands in row 0, but
// "B" is selected first and is the job returned.
TEST_F(ServiceTabTest, TwoSelectedRowsUseTheFirstSelectedItem) {
    const std::string def_id = add_type("Tamir");
    const std::string a = add_full_job(def_id, "A", "02.01.2026", 1, "TRY", "Alindi");
    const std::string b = add_full_job(def_id, "B", "01.01.2026", 1, "TRY", "Alindi");
    auto tab = tab_of(def_id);
    // In this mode selecting a second row adds to the selection and does not replace the first.
    tab->table->setSelectionMode(QAbstractItemView::MultiSelection);
    select_job(*tab, b);
    select_job(*tab, a);
    EXPECT_EQ(tab->_get_selected_job()->text("id"), b);
}

// The refresh renews the entries of both person boxes while leaving the typed name and the table
// alone.
TEST_F(ServiceTabTest, PersonRefreshKeepsATypedNameAndResetsTheFilterWithoutReloading) {
    add_person("Ali");
    add_person("Zeynep");
    const std::string def_id = add_type("Tamir");
    add_full_job(def_id, "Ali", "01.01.2026", 1, "TRY", "Alindi");
    add_full_job(def_id, "Zeynep", "02.01.2026", 1, "TRY", "Alindi");
    auto tab = tab_of(def_id);
    EXPECT_EQ(tab->customer_combo->count(), 3);  // an empty entry, then the names
    tab->filter_combo->setCurrentIndex(tab->filter_combo->findText("Ali"));
    ASSERT_EQ(tab->table->rowCount(), 1);
    // A name that matches no entry, so it can survive the refresh only as text and not as a chosen
    // index.
    tab->customer_combo->setEditText("Yeni Müş");
    // Stored after the page was built; the boxes learn of it through the refresh.
    add_person("Burak");

    tab->_refresh_customers();
    EXPECT_EQ(tab->customer_combo->currentText().toStdString(), "Yeni Müş");
    EXPECT_EQ(tab->customer_combo->count(), 4);
    // The filter is back on "Show All", yet the table still holds just Ali's row from the earlier
    // choice. Resetting the box must therefore not set off the reload that choosing an entry
    // normally causes.
    EXPECT_EQ(tab->filter_combo->currentIndex(), 0);
    // "Show All" and "Ali" come first, so the new name is sorted in before "Zeynep" and not
    // appended.
    EXPECT_EQ(tab->filter_combo->itemText(2).toStdString(), "Burak");
    EXPECT_EQ(tab->table->rowCount(), 1);  // not reloaded by the refresh
    auto* completer = tab->customer_combo->completer();
    ASSERT_NE(completer, nullptr);
    // Typing any part of a name in either case finds it, for example "eyn" for "Zeynep".
    EXPECT_EQ(completer->filterMode(), Qt::MatchContains);
    EXPECT_EQ(completer->caseSensitivity(), Qt::CaseInsensitive);
}

}  // namespace
}  // namespace varnek::services::test

// Pictures of the services page and the service type dialog as the staff
// see them in the shipped Turkish texts, for a look at the layout under a
// real X server. Runs only when VARNEK_SCREENSHOT_DIR names a folder
// (outside the repository), e.g. with VARNEK_SCREENSHOT_DIR=/tmp/shots and
// QT_QPA_PLATFORM=xcb under xvfb-run -a, filtered to Screenshots*.

#include <gtest/gtest.h>

#include "core/config/language.h"
#include "core/db/records.h"
#include "services_screen_fixture.h"
#include "support/screenshots.h"
#include "ui/services/repair_actions.h"
#include "ui/services/repair_tab.h"
#include "ui/services/service_def_dialog.h"

namespace varnek::services::test {
namespace {

class Screenshots : public ServicesScreenTest {
protected:
    void SetUp() override {
        const auto dir = varnek::test::screenshot_folder();
        if (!dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
        folder = *dir;
        ServicesScreenTest::SetUp();
        // The shipped Turkish texts, as a shop's desktop shows them.
        host_->lang_ = config::load_language("TR");
    }
    void save(QWidget& w, const std::string& name) { ASSERT_TRUE(varnek::test::save_screenshot(w, folder, name)); }
    std::string folder;
};

TEST_F(Screenshots, ServicesPageWithTwoTypes) {
    for (const char* name : {"Ayşe Çelik", "Mehmet Demir"}) add_person(name);
    const std::string repair = add_type("Tamir", {"Model No", "Teslim Tarihi"});
    add_type("Taş Mıhlama", {"Taş Türü"});
    add_full_job(repair, "Ayşe Çelik", "05.03.2024", 1500, "TRY", "Hazir",
                 Map{{"Model No", "Ç-1"}, {"Teslim Tarihi", "12.03.2024"}});
    add_full_job(repair, "Mehmet Demir", "17.11.2023", 12.5, "EUR", "Teslim Edildi", Map{{"Model No", "K-22"}});
    add_full_job(repair, "Ayşe Çelik", "", 250, "TRY", "Islemde");
    ui::ServicesWidget page(host_->screen);
    page.tabs->setCurrentIndex(0);  // "Tamir", with its jobs
    page.resize(1200, 800);
    save(page, "services_page.png");
}

TEST_F(Screenshots, ServiceTypeDialog) {
    ui::ServiceDefDialog d(host_.get());
    d.name_edit->setText("Özel Sipariş");
    prompter_->inputs = {"Model No", "Renk", "Teslim Tarihi"};
    for (int i = 0; i < 3; ++i) d._add_column();
    prompter_->inputs = {"Cilada"};
    d._add_stage();
    save(d, "service_type_dialog.png");
}

// The repair tracking page with one record of
// each status (a ready one green, a delivered one grey) and one selected.
TEST_F(Screenshots, RepairTabWithRecordsOfEachStatus) {
    for (const char* name : {"Ayşe Çelik", "Mehmet Demir", "Zeynep Kaya"}) add_person(name);
    const struct {
        const char* customer;
        const char* piece;
        const char* complaint;
        const char* receipt;
        double fee;
        const char* currency;
        const char* status;
    } records[] = {
        {"Ayşe Çelik", "22 ayar burma bilezik", "Kilit yayı kırık, yenisi takılacak", "12.12.2026", 450, "TRY",
         "Received"},
        {"Mehmet Demir", "Tektaş yüzük", "Taş yuvası gevşek; ölçü 16'dan 18'e", "10.12.2026", 1250, "TRY",
         "In Repair"},
        {"Zeynep Kaya", "Çeyrek altın kolye", "Zincir kopuk", "08.12.2026", 35, "EUR", "Ready"},
        {"Ayşe Çelik", "Küpe (çift)", "Cilalanacak", "01.12.2026", 0, "TRY", "Delivered"},
    };
    for (const auto& r : records)
        host_->managers.repairs.add_item(db::records::RepairRecord().make({{"customer_full_name", r.customer},
                                                                           {"product_description", r.piece},
                                                                           {"complaint_request", r.complaint},
                                                                           {"receipt_date", r.receipt},
                                                                           {"estimated_fee", r.fee},
                                                                           {"fee_currency", r.currency},
                                                                           {"status", r.status}}));
    ui::RepairActions actions(host_->screen);
    actions.register_steps(host_->page_set);
    ui::ServicesPage& page = *host_->page_set.services;
    page.addTab(ui::create_repair_page(*host_), "Tamir Takibi");
    actions.update_repair_list_display();
    page.repair_table->selectRow(1);
    page.resize(1280, 760);
    save(page, "repair_tab.png");
}

}  // namespace
}  // namespace varnek::services::test

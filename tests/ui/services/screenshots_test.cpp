// Pictures of the services page and the service type dialog as the staff
// see them, for a look at the layout under a real X server. Runs only when
// VARNEK_SCREENSHOT_DIR names a folder (outside the repository), e.g. with
// VARNEK_SCREENSHOT_DIR=/tmp/shots and QT_QPA_PLATFORM=xcb under
// xvfb-run -a, filtered to Screenshots*.

#include <gtest/gtest.h>


#include "services_screen_fixture.h"
#include "support/screenshots.h"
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

}  // namespace
}  // namespace varnek::services::test

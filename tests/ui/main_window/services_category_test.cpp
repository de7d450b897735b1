// The services category of the real window: the services page is there
// for users with the services permission, and the window's definition and
// services refreshes reach it through the steps it provides.

#include <QTabWidget>
#include <QTableWidget>

#include "core/db/records.h"
#include "main_window_fixture.h"
#include "modules/services/service_manager.h"
#include "ui/services/service_tab_widget.h"
#include "ui/services/services_widget.h"

namespace varnek::ui::test {
namespace {

using ServicesCategoryTest = MainWindowTest;

// Data is written through a separate manager on the fixture's database, so the page follows only
// when the window is told to refresh. A definition takes the page from no tabs to one, then a job
// gives that tab's table one row.
TEST_F(ServicesCategoryTest, TheWindowsRefreshesRebuildAndReloadTheServicesPage) {
    make_window();
    window->_startup_phase = false;
    ASSERT_TRUE(window->page_set.services);
    ASSERT_EQ(window->page_set.services->count(), 1);
    // Qt reads a single & in a tab's text as a shortcut mark; the doubled one is displayed as one
    // &.
    EXPECT_EQ(window->page_set.services->tabText(0).toStdString(), "Services && Operations");
    auto* page = qobject_cast<ServicesWidget*>(window->page_set.services->widget(0));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->tabs->count(), 0);

    services::ServiceManager manager(*data_);
    db::Record def = db::records::ServiceDefinition().make({{"name", "Tamir"}});
    manager.add_definition(def);
    window->reload_definition_tables();
    // The page pointer was taken before the reload, so this checks that the same page object was
    // refilled.
    ASSERT_EQ(page->tabs->count(), 1);
    EXPECT_EQ(page->tabs->tabText(0).toStdString(), "Tamir");

    // The job is tied to its definition by id, which is why def is kept in a variable.
    manager.add_job(db::records::ServiceJob().make({{"service_def_id", def.text("id")},
                                                   {"customer_name", "Ali"},
                                                   {"description", "Yüzük"},
                                                   {"status", "Alindi"},
                                                   {"fee", 10.0},
                                                   {"currency", "TRY"}}));
    window->_refresh_services_ui("services", Map{});
    EXPECT_EQ(page->service_tab(0)->table->rowCount(), 1);
}

// The employee holds only perm_repair. The services tab set still exists but stays empty, so code
// that reaches for its first page finds none, and the definition reload has to get through that
// without throwing.
TEST_F(ServicesCategoryTest, AUserWithoutTheServicesPermissionGetsNoServicesPage) {
    make_window(Map{{"username", "kasa"}, {"role", "employee"}, {"name", "Kasa"},
                    {"permissions", List{"perm_repair"}}});
    ASSERT_TRUE(window->page_set.services);
    EXPECT_EQ(window->page_set.services->count(), 0);
    EXPECT_NO_THROW(window->reload_definition_tables());
}

}  // namespace
}  // namespace varnek::ui::test

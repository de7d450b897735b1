#pragma once
// The pages of one window, typed, and the refresh steps their screens
// provide. The window builds every page and assembles them into its main
// tabs; the fake host of the tests builds the same page classes.
//
// A later screen adds itself to its page: it builds its widgets into the
// page's typed members, adds its sub-page to the page's tab set, and
// provides the refresh steps it answers (provide(Step::..., ...)). A step
// that no screen provides, and a widget name that no page declares, are
// logged once (one warning line per name) the first time they are asked
// for.

#include <QPointer>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "core/value.h"
#include "ui/crm/customer_page.h"
#include "ui/dashboard/dashboard_page.h"
#include "ui/finance/finance_page.h"
#include "ui/host/ui_steps.h"
#include "ui/sales/sale_page.h"
#include "ui/services/services_page.h"
#include "ui/settings/settings_page.h"
#include "ui/stock/stock_page.h"
#include "ui/tools/tools_page.h"

namespace varnek::ui {

class PageSet {
public:
    QPointer<DashboardPage> dashboard;
    QPointer<SalePage> sale;
    QPointer<FinancePage> finance;
    QPointer<StockPage> stock;
    QPointer<CustomerPage> customer;
    QPointer<ServicesPage> services;
    QPointer<ToolsPage> tools;
    // Admins only; none for other users.
    QPointer<SettingsPage> settings;

    // Builds every page but the settings page, and that one when
    // `with_settings`; the pages have no parent until they are added to a
    // tab set (the caller owns them until then).
    void build(bool with_settings);

    // --- widgets by name ------------------------------------------------------
    // Whether a page class declares that name.
    static bool declares(const std::string& name);
    // The widget under that name, or nullptr when its page or the widget
    // is not built; a name no page declares is logged once.
    QWidget* find(const std::string& name) const;
    // Stores a widget under a declared name; false (logged once) for a name
    // no page declares, for a page not built, for a widget of the wrong
    // type and for a page's own name.
    bool put(const std::string& name, QWidget* w);

    // --- refresh steps --------------------------------------------------------
    using StepFn = std::function<void(const List& args)>;
    void provide(Step step, StepFn fn);
    bool provides(Step step) const;
    // Runs a provided step (its errors pass on); a step nobody provides is
    // logged once and does nothing.
    void run(Step step, const List& args = {});

private:
    void warn_once(const std::string& what, const std::string& name) const;

    std::map<Step, StepFn> steps_;
    mutable std::set<std::string> warned_;
};

// What a page's member holds, or nullptr when the page is not built.
template <class P, class W>
W* held(const QPointer<P>& page, QPointer<W> P::*member) {
    return page ? ((*page).*member).data() : nullptr;
}

}  // namespace varnek::ui

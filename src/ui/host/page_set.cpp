/*
 * Resolves widget names to typed page members and runs the refresh steps that screens register. A
 * look-up walks the page classes in one fixed order and stops at the first whose field table
 * declares the name; only then does it matter whether that page object exists. A step has to be
 * provided before it is run, since otherwise the call only leaves a warning.
 */
#include "ui/host/page_set.h"

#include "core/config/app_config.h"

namespace varnek::ui {

namespace {

// Calls `f(page pointer)` for each page slot, in a fixed order; stops at
// the first that answers true.
template <typename F>
bool each_page(const PageSet& p, F&& f) {
    return f(p.dashboard) || f(p.sale) || f(p.finance) || f(p.stock) || f(p.customer) || f(p.services) ||
           f(p.tools) || f(p.settings);
}

template <typename F>
bool each_page(PageSet& p, F&& f) {
    return f(p.dashboard) || f(p.sale) || f(p.finance) || f(p.stock) || f(p.customer) || f(p.services) ||
           f(p.tools) || f(p.settings);
}

template <typename P>
using FieldOf = typename PageFields<P>::Field;

template <typename T>
struct PageOf;
template <typename P>
struct PageOf<QPointer<P>> {
    using type = P;
};
// The callbacks see a reference to a QPointer, const or not, and both qualifiers must go before
// PageOf can match.
template <typename T>
using PageType = typename PageOf<std::remove_cvref_t<T>>::type;

}  // namespace

void PageSet::build(bool with_settings) {
    dashboard = new DashboardPage();
    sale = new SalePage();
    finance = new FinancePage();
    stock = new StockPage();
    customer = new CustomerPage();
    services = new ServicesPage();
    tools = new ToolsPage();
    if (with_settings) settings = new SettingsPage();
}

bool PageSet::declares(const std::string& name) {
    // An empty set is enough, since the answer rests on the page types and no page pointer is
    // followed.
    const PageSet none;
    return each_page(none, [&](const auto& page) {
        using P = PageType<decltype(page)>;
        return P::fields().find(name) != nullptr;
    });
}

QWidget* PageSet::find(const std::string& name) const {
    QWidget* out = nullptr;
    const bool known = each_page(*this, [&](const auto& page) {
        using P = PageType<decltype(page)>;
        const FieldOf<P>* f = P::fields().find(name);
        if (!f) return false;
        out = page ? f->get(*page) : nullptr;
        return true;
    });
    if (!known) warn_once("widget", name);
    return out;
}

bool PageSet::put(const std::string& name, QWidget* w) {
    bool stored = false;
    const bool known = each_page(*this, [&](auto& page) {
        using P = PageType<decltype(page)>;
        const FieldOf<P>* f = P::fields().find(name);
        if (!f) return false;
        stored = page && f->set(*page, w);
        return true;
    });
    if (!known) warn_once("widget", name);
    return stored;
}

void PageSet::provide(Step step, StepFn fn) { steps_[step] = std::move(fn); }

bool PageSet::provides(Step step) const { return steps_.contains(step); }

void PageSet::run(Step step, const List& args) {
    const auto it = steps_.find(step);
    if (it == steps_.end()) {
        warn_once("refresh step", step_name(step));
        return;
    }
    // Providing the same step again from inside it would replace the function in the map while it
    // runs; the copy keeps it alive.
    const StepFn fn = it->second;  // a step may provide others
    fn(args);
}

void PageSet::warn_once(const std::string& what, const std::string& name) const {
    // The kind is part of the key, so a widget and a step of the same name each get one warning.
    if (!warned_.insert(what + " " + name).second) return;
    config::logger().warning("No page provides the " + what + " " + name);
}

}  // namespace varnek::ui

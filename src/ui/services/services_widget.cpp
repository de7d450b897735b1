/*
 * Shows one tab per service type and lets the user define or delete types. After such a change the
 * tabs are rebuilt from the manager's definitions, and the shell is told to reload its definition
 * tables. The widget also registers steps with the shell's page set, through which other code can
 * rebuild the tabs, refresh their contents or repaint the current one. The free function at the
 * end adds the whole page to the services category, or reports by a null pointer that it did not.
 */
#include "ui/services/services_widget.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <iostream>

#include "modules/services/service_manager.h"
#include "ui/host/delete_rule.h"
#include "ui/host/page_set.h"
#include "ui/host/screen_host.h"
#include "ui/prompter.h"
#include "ui/services/label_text.h"
#include "ui/services/service_def_dialog.h"
#include "ui/services/service_tab_widget.h"

namespace varnek::ui {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

ServicesWidget::ServicesWidget(ScreenHost& host, QWidget* parent)
    : QWidget(parent), host(host), manager(host.services.service_manager) {
    // Dialogs opened over the page find the window's texts through it.
    setProperty("main_app", QVariant::fromValue<QObject*>(host.shell.window()));
    _init_ui();
    // Comes after _init_ui() because the registered steps use the tab widget created there.
    register_steps();
}

void ServicesWidget::_init_ui() {
    const config::SafeLangDict& lang = host.shell.lang();
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    top->addWidget(new QLabel(q(lang.text("services_workshop_title", "<h2>Services & Workshop Operations</h2>"))));
    top->addStretch();
    auto* define = new QPushButton(QIcon::fromTheme("list-add"),
                                   label_text(lang.text("define_new_service_btn", "Define New Service Type")));
    auto* remove = new QPushButton(QIcon::fromTheme("edit-delete"),
                                   label_text(lang.text("delete_service_type_btn", "Delete Service Type")));
    remove->setObjectName("dangerButton");
    top->addWidget(define);
    top->addWidget(remove);
    layout->addLayout(top);
    define_btn = define;
    delete_btn = remove;

    tabs = new QTabWidget();
    layout->addWidget(tabs);

    connect(define, &QPushButton::clicked, this, [this] { _add_service_type(); });
    connect(remove, &QPushButton::clicked, this, [this] { _delete_current_service_type(); });
    _refresh_tabs();
}

void ServicesWidget::register_steps() {
    PageSet& pages = host.shell.pages();
    // The steps are kept by the page set and may be called after this widget is destroyed. The
    // guarded pointer is then null and each step does nothing.
    QPointer<ServicesWidget> self(this);
    pages.provide(Step::services_refresh_tabs, [self](const List&) {
        if (self) self->_refresh_tabs();
    });
    pages.provide(Step::services_refresh_pages, [self](const List&) {
        if (!self) return;
        for (ServiceTabWidget* tab : self->service_tabs()) {
            // Customers come first: this resets the filter to show-all without a reload, and the
            // load that follows then fills the table to match.
            tab->_refresh_customers();
            tab->_load_data();
        }
    });
    pages.provide(Step::services_repaint_current, [self](const List&) {
        if (!self) return;
        if (ServiceTabWidget* tab = self->service_tab(self->tabs->currentIndex()); tab && tab->table)
            tab->table->viewport()->update();
    });
}

ServiceTabWidget* ServicesWidget::service_tab(int index) const {
    // The current index is -1 when there are no tabs, which gives null here, as does a page of
    // another class.
    return index >= 0 ? qobject_cast<ServiceTabWidget*>(tabs->widget(index)) : nullptr;
}

std::vector<ServiceTabWidget*> ServicesWidget::service_tabs() const {
    std::vector<ServiceTabWidget*> out;
    for (int i = 0; i < tabs->count(); ++i)
        if (ServiceTabWidget* tab = service_tab(i)) out.push_back(tab);
    return out;
}

// Replaces each tab with a newly built page, so unsaved text in their forms is lost. The position
// is remembered, not the type: after a deletion the type that moved into that place is shown.
void ServicesWidget::_refresh_tabs() {
    const int remembered = tabs->currentIndex();
    // The pages of the earlier build are deleted later, never while one of
    // their own slots may still be running.
    std::vector<QWidget*> earlier;
    for (int i = 0; i < tabs->count(); ++i) earlier.push_back(tabs->widget(i));
    // Clearing takes the pages out of the tab widget without deleting them, which is why they were
    // collected first.
    tabs->clear();
    for (QWidget* page : earlier) {
        page->hide();
        page->deleteLater();
    }
    for (db::Record& def : manager.definitions()) {
        // The title is read before the next line moves the definition into the new page.
        const QString title = label_text(def.text("name"));
        tabs->addTab(new ServiceTabWidget(host, std::move(def), manager), title);
    }
    // If tab 2 was open and only two tabs remain, 2 < 2 fails and the first tab is chosen.
    if (remembered >= 0 && remembered < tabs->count())
        tabs->setCurrentIndex(remembered);
    else if (tabs->count() > 0)
        tabs->setCurrentIndex(0);
}

void ServicesWidget::_add_service_type() {
    std::optional<db::Record> def;
    {
        ServiceDefDialog dialog(this);
        if (app_prompter().run_dialog(dialog) != QDialog::Accepted) return;
        def = dialog.get_data();
    }
    // A definition without a name is dropped without a message, and nothing is stored.
    if (def->text("name").empty()) return;
    try {
        manager.add_definition(*def);
        _refresh_tabs();
        host.shell.reload_definition_tables();
    } catch (const std::exception& e) {
        app_prompter().critical(this, "Hata", e.what());
        return;
    }
    // The new type's own page, wherever the order puts it.
    for (int i = 0; i < tabs->count(); ++i)
        if (ServiceTabWidget* tab = service_tab(i); tab && tab->service_def.text("id") == def->text("id"))
            tabs->setCurrentIndex(i);
}

void ServicesWidget::_delete_current_service_type() {
    if (tabs->currentIndex() < 0) {
        app_prompter().warning(this, "Uyari", "Silinecek bir hizmet turu yok.");
        return;
    }
    ServiceTabWidget* page = service_tab(tabs->currentIndex());
    if (!page) return;
    // Name and id are copied because _refresh_tabs() gives the page up for deletion, while the
    // name is still needed for the closing message.
    const std::string name = page->service_def.text("name");
    const std::string id = page->service_def.text("id");
    if (!may_delete_records(host.shell, this)) return;
    if (!app_prompter().question(this, "Hizmet Turunu Sil",
                                 "'" + name +
                                     "' hizmet turunu ve icindeki TUM kayitlari silmek istediginize emin misiniz?\n\n"
                                     "(Not: Bu hizmete ait gecmis finansal kasa/stok hareketleri korunacaktir.)"))
        return;
    try {
        // A false answer and an exception are separate failures: each shows its own message, and
        // the success text is not reached.
        if (!manager.delete_definition(id)) {
            app_prompter().critical(this, "Hata", "Kayit silinemedi.");
            return;
        }
        _refresh_tabs();
        host.shell.reload_definition_tables();
    } catch (const std::exception& e) {
        app_prompter().critical(this, "Hata", e.what());
        return;
    }
    host.shell._show_status_message("'" + name + "' hizmeti silindi.");
}

ServicesWidget* add_services_widget(ScreenHost& host) {
    // Null is returned without a message when the permission or the category page is lacking; a
    // page that fails to build is reported on the console and also gives null, so callers must
    // check the result.
    if (!host.shell.has_permission("perm_services")) return nullptr;
    ServicesPage* category = host.shell.pages().services;
    if (!category) return nullptr;
    try {
        auto* page = new ServicesWidget(host);
        category->addTab(page, label_text(host.shell.lang().text("tab_services_operations", "Services & Operations")));
        return page;
    } catch (const std::exception& e) {
        std::cout << "Hizmetler modülü yüklenemedi: " << e.what() << std::endl;
        return nullptr;
    }
}

}  // namespace varnek::ui

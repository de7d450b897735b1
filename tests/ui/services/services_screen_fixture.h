#pragma once
// The services screens over the fake host: the real managers of a fresh
// profile on the test server, the services category page of the host and
// a scripted prompter; helpers that store types and jobs, build a type
// page and read what its list shows.

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <memory>
#include <string>
#include <vector>

#include "modules/services/services_db_fixture.h"
#include "support/fake_host.h"
#include "support/fake_prompter.h"
#include "ui/services/service_tab_widget.h"
#include "ui/services/services_widget.h"

namespace varnek::services::test {

using varnek::test::FakeHost;
using varnek::test::FakePrompter;

// A staff user with the services permission and the given others.
inline Map staff_user(std::vector<std::string> more = {}) {
    List perms{"perm_services"};
    for (auto& p : more) perms.emplace_back(p);
    return Map{{"username", "kasiyer"}, {"role", "employee"}, {"permissions", perms}};
}

inline std::vector<std::string> shown_of(const FakePrompter& p, const std::string& kind) {
    std::vector<std::string> out;
    for (const auto& s : p.shown)
        if (s.kind == kind) out.push_back(s.title + " | " + s.text);
    return out;
}

class ServicesScreenTest : public ServicesDbTest {
protected:
    void SetUp() override {
        ServicesDbTest::SetUp();
        host_ = std::make_unique<FakeHost>(*data_);
        prompter_ = std::make_unique<FakePrompter>();
    }
    void TearDown() override {
        host_.reset();
        prompter_.reset();
        ServicesDbTest::TearDown();
    }

    // A type given by its record, with the stages given (empty: default).
    std::string add_type_with_stages(const std::string& name, const std::vector<std::string>& fields,
                                     const std::vector<std::string>& stages) {
        Map args{{"name", name}, {"custom_columns", List(fields.begin(), fields.end())}};
        if (!stages.empty()) args.set("stages", List(stages.begin(), stages.end()));
        db::Record def = db::records::ServiceDefinition().make(args);
        manager_->add_definition(def);
        return def.text("id");
    }

    db::Record definition(const std::string& id) { return *manager_->def_manager().find_by_id(id); }

    // A type page of the stored type, over the test's manager.
    std::unique_ptr<ui::ServiceTabWidget> tab_of(const std::string& def_id) {
        return std::make_unique<ui::ServiceTabWidget>(host_->screen, definition(def_id), *manager_);
    }

    // A job with every field given.
    std::string add_full_job(const std::string& def_id, const std::string& customer, const std::string& start,
                             double fee, const std::string& currency, const std::string& status,
                             const Map& dynamic = {}) {
        db::Record job = db::records::ServiceJob().make({{"service_def_id", def_id},
                                                         {"customer_name", customer},
                                                         {"description", "İş " + customer},
                                                         {"status", status},
                                                         {"fee", fee},
                                                         {"currency", currency},
                                                         {"dynamic_data", dynamic},
                                                         {"start_date", start}});
        manager_->add_job(job);
        return job.text("id");
    }

    void add_person(const std::string& name) {
        insert_row("persons", {{"id", new_id()}, {"profile_id", profile_}, {"full_name", name}, {"is_deleted", 0}});
    }

    static std::vector<std::string> column(const QTableWidget& t, int col) {
        std::vector<std::string> out;
        for (int r = 0; r < t.rowCount(); ++r)
            out.push_back(t.item(r, col) ? t.item(r, col)->text().toStdString() : "");
        return out;
    }
    static std::vector<std::string> headers(const QTableWidget& t) {
        std::vector<std::string> out;
        for (int c = 0; c < t.columnCount(); ++c) out.push_back(t.horizontalHeaderItem(c)->text().toStdString());
        return out;
    }
    static void select_job(ui::ServiceTabWidget& tab, const std::string& id) {
        for (int r = 0; r < tab.table->rowCount(); ++r)
            if (tab.table->item(r, 0)->data(Qt::UserRole).toString().toStdString() == id) {
                tab.table->selectRow(r);
                return;
            }
        ADD_FAILURE() << "no row for " << id;
    }
    // The form's row labels, top to bottom (rows without a label left out).
    static std::vector<std::string> form_labels(const ui::ServiceTabWidget& tab) {
        std::vector<std::string> out;
        auto* form = qobject_cast<QFormLayout*>(tab.form_group->layout());
        for (int r = 0; r < form->rowCount(); ++r)
            if (auto* item = form->itemAt(r, QFormLayout::LabelRole))
                if (auto* label = qobject_cast<QLabel*>(item->widget())) out.push_back(label->text().toStdString());
        return out;
    }

    std::unique_ptr<FakeHost> host_;
    std::unique_ptr<FakePrompter> prompter_;
};

}  // namespace varnek::services::test

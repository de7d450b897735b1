#pragma once
// One schema per test binary on the private test server, and a fresh store
// profile (with its data context) per test, so tests never see each
// other's rows.

#include <gtest/gtest.h>

#include <QUuid>
#include <memory>
#include <string>

#include "core/db/data_manager.h"
#include "support/test_database.h"
#include "support/test_server.h"

namespace varnek::sales::test {

inline std::string new_id() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

class ProfileDbTest : public ::testing::Test {
protected:
    static db::BaseDBAdapter& db() {
        static std::unique_ptr<db::BaseDBAdapter> adapter =
            varnek::test::make_test_adapter(varnek::test::unique_schema("sales"));
        return *adapter;
    }

    void SetUp() override {
        profile_ = new_profile();
        data_ = std::make_unique<db::DataManager>(profile_, &db());
    }

    static std::string new_profile() {
        const std::string id = new_id();
        db().execute("INSERT INTO profiles (id, name) VALUES (%s, %s)", {id, "Şube " + id});
        return id;
    }

    std::string profile_;
    std::unique_ptr<db::DataManager> data_;
};

}  // namespace varnek::sales::test

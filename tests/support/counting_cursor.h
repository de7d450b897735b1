#pragma once
// A cursor that keeps the statements it runs and passes each to the real
// one: what a test counts when it checks that a write takes one statement.

#include <string>
#include <vector>

#include "core/db_adapters/base_db_adapter.h"

namespace varnek::test {

class CountingCursor : public db::Cursor {
public:
    explicit CountingCursor(db::Cursor& inner) : inner_(inner) {}
    void execute(std::string_view sql, const db::Params& params = {}) override {
        statements.emplace_back(sql);
        inner_.execute(sql, params);
    }
    Rows fetchall() override { return inner_.fetchall(); }
    std::optional<Row> fetchone() override { return inner_.fetchone(); }
    std::int64_t rowcount() const override { return inner_.rowcount(); }
    std::int64_t lastrowid() const override { return inner_.lastrowid(); }
    void close() override { inner_.close(); }

    // The statements that begin with `head` ("INSERT INTO `barcode_history`").
    std::size_t count(const std::string& head) const {
        std::size_t n = 0;
        for (const auto& s : statements) n += s.rfind(head, 0) == 0 ? 1 : 0;
        return n;
    }

    std::vector<std::string> statements;

private:
    db::Cursor& inner_;
};

}  // namespace varnek::test

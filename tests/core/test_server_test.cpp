// The private database server of the test harness answers queries.
#include <gtest/gtest.h>
#include <mysql.h>

#include "support/test_server.h"

TEST(TestServer, AnswersOverLoopbackTcp) {
    const auto& s = varnek::test::test_server();
    MYSQL* m = mysql_init(nullptr);
    // The null after the password means that no schema is chosen; the query below reads a server
    // variable and needs no table. ASSERT ends the test here, since later calls need the
    // connection.
    ASSERT_NE(mysql_real_connect(m, s.host.c_str(), s.user.c_str(), s.password.c_str(), nullptr,
                                 static_cast<unsigned>(s.port), nullptr, 0),
              nullptr)
        << mysql_error(m);
    ASSERT_EQ(mysql_query(m, "SELECT @@character_set_server"), 0);
    MYSQL_RES* res = mysql_store_result(m);
    MYSQL_ROW row = mysql_fetch_row(res);
    EXPECT_STREQ(row[0], "utf8mb4");
    mysql_free_result(res);
    mysql_close(m);
}

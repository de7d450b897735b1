// The rate feed's own HTTPS client: a server that stops sending is cut by
// the transfer time-out, and the same client (its connections kept between
// calls) goes on answering afterwards.

#include <gtest/gtest.h>

#include "modules/cash/rate_feed_client.h"
#include "support/https_test_server.h"

namespace varnek::cash {
namespace {

using test::HttpsTestServer;

TEST(RateFeedClient, SilentServerIsCutByTheTransferTimeOutAndTheClientGoesOn) {
    HttpsTestServer server;
    server.start();
    server.set_route("/today.json", {200, R"({"USD": {}})", "application/json", 1500});
    server.set_route("/quick.json", 200, R"({"EUR": {}})");
    RateFeedClient client(150);
    client.add_ca_certificates(HttpsTestServer::ca_certificates());

    const FeedResponse late = client.get(server.base_url() + "/today.json", {});
    EXPECT_FALSE(late.ok);
    EXPECT_EQ(late.status, 0);
    EXPECT_TRUE(late.body.empty());
    EXPECT_FALSE(late.error.empty());
    EXPECT_EQ(server.request_count("/today.json"), 1);

    const FeedResponse next = client.get(server.base_url() + "/quick.json", {{"Accept", "application/json"}});
    EXPECT_TRUE(next.ok) << next.error;
    EXPECT_EQ(next.status, 200);
    EXPECT_EQ(next.body, R"({"EUR": {}})");
    ASSERT_EQ(server.request_count("/quick.json"), 1);
    EXPECT_EQ(server.requests().back().header("Accept"), "application/json");
}

TEST(RateFeedClient, NonHttpsUrlsAreRefusedUnsent) {
    RateFeedClient client;
    for (const std::string url : {"http://127.0.0.1:1/today.json", "not a url", ""}) {
        const FeedResponse r = client.get(url, {});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "not an https URL: " + url);
    }
}

}  // namespace
}  // namespace varnek::cash

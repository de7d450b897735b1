#pragma once
// The zakat calculator's view of the shop's books, read through the
// host's services (and the shell's display currency).

#include "modules/zakat/zakat_sources.h"
#include "ui/host/screen_host.h"

namespace varnek::ui {

class HostBooks : public zakat::ZakatBooks {
public:
    explicit HostBooks(ScreenHost& host) : host_(host) {}

    std::string display_currency() override;
    Rows stock_items(zakat::StockKind kind) override;
    std::optional<Map> find_definition(zakat::StockKind kind, const std::string& product_name) override;
    Rows cash_accounts() override;
    Rows card_accounts() override;
    std::optional<Map> account_balance(const std::string& account_id) override;
    Rows debts_by_type(const std::string& record_type) override;

private:
    ScreenHost& host_;
};

}  // namespace varnek::ui

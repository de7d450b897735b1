#pragma once
// The thread that gathers the dashboard's figures. It is handed a plain
// input on the GUI thread, reads the database on its own connections,
// touches no window object and hands over one snapshot of new values over
// a queued signal; an interruption ends it without a signal.

#include <QString>
#include <QThread>

#include "core/value.h"
#include "modules/cash/dashboard_feed.h"

namespace varnek::ui {

class DashboardWorker : public QThread {
    Q_OBJECT
public:
    explicit DashboardWorker(cash::DashboardInput input, QObject* parent = nullptr);

signals:
    void data_ready(const varnek::Value& snapshot);
    void error(const QString& message);

protected:
    void run() override;

private:
    cash::DashboardInput input_;
};

}  // namespace varnek::ui

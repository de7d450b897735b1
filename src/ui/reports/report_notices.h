#pragma once
// The report writers' outcome boxes, shown through the application's
// prompter without a parent window (so tests answer them as any other box).

#include "modules/reports/report_generator.h"
#include "ui/prompter.h"

namespace varnek::ui {

class PrompterReportNotifier : public reports::ReportNotifier {
public:
    void information(const std::string& title, const std::string& text) override {
        app_prompter().information(nullptr, title, text);
    }
    void critical(const std::string& title, const std::string& text) override {
        app_prompter().critical(nullptr, title, text);
    }
};

}  // namespace varnek::ui

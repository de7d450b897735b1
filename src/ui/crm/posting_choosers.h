#pragma once
// The four small choosers a posting on a person's account starts from:
// cash in or out; purchase, sale, consideration entry or exit of a stock
// kind; an exchange's and a transfer's direction. Each shows the person,
// one large numbered button per action (its number is its key, the first
// the default) and a cancel button; a button stores its value and
// accepts.

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "core/config/language.h"

namespace varnek::crm {

class PostingChooser : public QDialog {
    Q_OBJECT
public:
    struct Choice {
        QString text;
        std::string value;
    };
    // The value of the button pressed; none until one is pressed.
    const std::optional<std::string>& chosen() const { return chosen_; }
    void _select(const std::string& value);

protected:
    PostingChooser(const QString& title, const QString& top_line, bool bold_person_line,
                   const std::vector<Choice>& choices, int button_height, int min_height, const QString& cancel,
                   QWidget* parent);

private:
    std::optional<std::string> chosen_;
};

// "cash_in" or "cash_out".
class CashTransactionsDialog : public PostingChooser {
    Q_OBJECT
public:
    CashTransactionsDialog(const std::string& person, const config::SafeLangDict& lang, QWidget* parent = nullptr);
    std::optional<std::string> get_selected_action() const { return chosen(); }
};

// "purchase", "sale", "paid_entry" or "paid_exit" of a stock kind.
class ProductTransactionsDialog : public PostingChooser {
    Q_OBJECT
public:
    ProductTransactionsDialog(const std::string& person, const std::string& stock_type,
                              const config::SafeLangDict& lang, QWidget* parent = nullptr);
    std::optional<std::string> get_selected_action() const { return chosen(); }
};

// "ExchangePayable" or "ExchangeReceivable".
class ExchangeSelectionDialog : public PostingChooser {
    Q_OBJECT
public:
    ExchangeSelectionDialog(const std::string& person_name, const config::SafeLangDict& lang,
                            QWidget* parent = nullptr);
    std::optional<std::string> selected_sub_type() const { return chosen(); }
};

// "VirmanPayable" or "VirmanReceivable".
class VirmanSelectionDialog : public PostingChooser {
    Q_OBJECT
public:
    VirmanSelectionDialog(const std::string& person_name, const config::SafeLangDict& lang,
                          QWidget* parent = nullptr);
    std::optional<std::string> selected_sub_type() const { return chosen(); }
};

}  // namespace varnek::crm

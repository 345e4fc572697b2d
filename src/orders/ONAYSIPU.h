// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TONAYSIP;
}
class QLabel;

// The order confirmation: the summary in a fixed-pitch label so its colons
// line up, the question, "Evet" (OK) and "Hayır" (Cancel). A long note wraps
// and the window grows to show all of it (it scrolls beyond the screen), so
// the dealer confirms the whole note the server stores.
class TONAYSIP : public QDialog
{
    Q_OBJECT
public:
    explicit TONAYSIP(QWidget *parent = nullptr);
    ~TONAYSIP() override;

    QLabel *Label2() const;
    /// Puts the summary into Label2 and sizes the window to show it whole.
    void SetSummary(const QString &summary);

private:
    std::unique_ptr<Ui::TONAYSIP> ui;
};

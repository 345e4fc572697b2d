// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class Tayrinti_fatura;
}
namespace ds {
class DataSet;
}
namespace grid {
class GridView;
}
class QLabel;
class QPushButton;

// "Evrak Ayrıntısı": the lines of an invoice with its header and totals. The
// main window loads `fatura` (the lines, which also carry the header values)
// and `alt` (one row of totals), calls EnIyile and shows the window.
class Tayrinti_fatura : public QDialog
{
    Q_OBJECT
public:
    explicit Tayrinti_fatura(QWidget *parent = nullptr);
    ~Tayrinti_fatura() override;

    ds::DataSet *fatura = nullptr;
    ds::DataSet *alt = nullptr;
    grid::GridView *cxGridDBTableView1 = nullptr;

    /// Fits the columns, fills the header and totals labels, sizes the window
    /// to the screen and gives the lines' float columns their format. False,
    /// leaving the window unshown, when the header or totals did not come.
    bool EnIyile();
    void KapatClick();
    void Button2Click();

    /// The header values (Tarih, Evrak Cinsi, Temsilci, Evrak No, Vade) and the
    /// totals (Toplam, İndirim Toplam, Ara Toplam, Vergi, Genel Toplam) as shown.
    QStringList headerTexts() const;
    QStringList totalTexts() const;
    QPushButton *KapatButton() const;
    QPushButton *ExcelButton() const;

private:
    std::unique_ptr<Ui::Tayrinti_fatura> ui;
};

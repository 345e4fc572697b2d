// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class Tbakiyedegistir;
}
class QLabel;
class QSpinBox;

// The balance dialog ("Bakiye Değiştir"): one open balance line with what was
// ordered, delivered, held and still owed, and the new balance to set. The
// new balance may not exceed the old one; OK ("Değiştir") only with a valid one.
class Tbakiyedegistir : public QDialog
{
    Q_OBJECT
public:
    explicit Tbakiyedegistir(QWidget *parent = nullptr);
    ~Tbakiyedegistir() override;

    /// The old balance, shown in `eskibakiye` and the upper limit of the new one.
    void setEskiBakiye(double value);
    /// The whole number in `adet`; 0 when it holds none.
    int YeniBakiye() const;

    QLabel *barkod() const;
    QLabel *adi() const;
    QLabel *finishkod() const;
    QLabel *marka() const;
    QLabel *model() const;
    QLabel *alinansiparis() const;
    QLabel *teslimedilen() const;
    QLabel *elimizde() const;
    QLabel *eskibakiye() const;
    QSpinBox *adet() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool adetKeyDown(int key);
    void Button1Click();
    void Button2Click();

    std::unique_ptr<Ui::Tbakiyedegistir> ui;
    double m_eskiBakiye = 0;
};

// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "core/quickorder.h"

#include <QDialog>
#include <QHash>
#include <QList>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class TSonucBilgisi;
namespace ds {
class DataSet;
}
namespace grid {
class GridView;
}
namespace rpc {
class Connection;
}

// Quick order ("Hızlı Sipariş"): a pasted list of codes and quantities, or
// the lines of an earlier order, looked up through the stock search on
// workers and shown line by line before they go into the basket. The opener
// sets `bagim`, `bilgi`, `sepettekiler` and `sepeteEkle`.
class Thizlisiparis : public QDialog
{
    Q_OBJECT
public:
    explicit Thizlisiparis(QWidget *parent = nullptr);
    ~Thizlisiparis() override;

    using AddRequest = quickorder::AddRequest;
    /// Sends the lines and then answers, on this thread, one text per line:
    /// empty when the server took it, else why not.
    using Adder = std::function<void(const QList<AddRequest> &lines, std::function<void(const QStringList &)> done)>;

    std::unique_ptr<rpc::Connection> bagim; ///< cloned for every lookup worker
    std::unique_ptr<TSonucBilgisi> bilgi;   ///< a copy of the sign-in record
    QHash<int, double> sepettekiler;        ///< stock number: quantity in the basket
    Adder sepeteEkle;

    /// Lookups running at once, at most.
    static constexpr int Workers = 4;

    /// Reads pasted text into new lines and looks them up; says how many
    /// lines were taken when the text had more than fit.
    void AddText(const QString &text);
    /// New lines (an earlier order's) looked up as pasted ones are.
    void AddEntries(const QList<quickorder::Entry> &entries);
    /// The clipboard's text as AddText takes it.
    void YapistirClick();
    /// "Dosya Aç": a CSV or XLSX list chosen by the dealer, as AddFile takes it.
    void DosyaAcClick();
    /// Reads a CSV or XLSX file (its first sheet) on a worker, then takes its
    /// rows as pasted lines; a file that is no table is refused with a
    /// message. fileRead() when it has been taken or refused.
    void AddFile(const QString &path);
    /// "Sepete Ekle": every line with one item and a valid quantity.
    void Button1Click();

    bool lookupRunning() const { return m_runningWorkers > 0; }
    bool adding() const { return m_adding; }
    int lineCount() const { return int(m_lines.size()); }
    /// The result text a line shows (found, "bulunamadı", a choice, ...).
    QString lineNote(int line) const;
    /// The stock number a line will add, 0 when none is chosen.
    int chosenStock(int line) const;
    double lineQuantity(int line) const;
    int candidateCount(int line) const;
    /// Chooses the \a index-th item of a line's candidates (the choice box).
    void ChooseCandidate(int line, int index);
    void SetQuantity(int line, double quantity);

    ds::DataSet *satirlar = nullptr;
    grid::GridView *cxGridHizli = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *bilgilbl = nullptr;
    QSpinBox *adet = nullptr;
    QComboBox *secim = nullptr;
    QPushButton *Yapistir = nullptr;
    QPushButton *DosyaAc = nullptr;
    QPushButton *Button1 = nullptr; ///< "Sepete Ekle"
    QPushButton *Button2 = nullptr; ///< "Kapat"

signals:
    /// Every line handed out has been looked up (or marked unreachable).
    void lookupFinished();
    /// A "Sepete Ekle" has ended and its outcome is on screen.
    void addFinished();
    /// A file given to AddFile has been taken or refused.
    void fileRead();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class State { Invalid, Waiting, Found, Choice, NotFound, Unreached, Added, Refused };
    struct Line
    {
        quickorder::Entry entry;
        State state = State::Waiting;
        QList<quickorder::Candidate> candidates;
        int chosen = -1;
        QString note;
    };
    struct LookupRun;

    void StartLookups(int from);
    void LookedUp(int line, const quickorder::Match &match);
    void WorkerEnded(const std::shared_ptr<LookupRun> &run);
    void ShowLine(int line);
    void ShowFocusedLine();
    void UpdateProgress();
    QString QuantityNote(const Line &line) const;
    void AddsDone(const QList<int> &lines, const QStringList &reasons);

    std::vector<Line> m_lines;
    std::vector<std::shared_ptr<LookupRun>> m_runs; ///< every batch handed out, to stop them on closing
    int m_runningWorkers = 0;
    int m_done = 0;
    bool m_adding = false;
    bool m_showingFocused = false;
};

// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Quick order without a window: reading a pasted list of codes and
// quantities, and picking the items a stock search answered for one code.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ds {
class DataSet;
}

namespace quickorder {

/// The most lines one paste or file brings in; the rest are left out and
/// the dealer is told how many were taken.
inline constexpr int MaxLines = 500;
/// A basket line holds at most this many (the server's own limit).
inline constexpr int MaxQuantity = 10000;
/// Codes shorter than this are not searched (the stock search's own rule).
inline constexpr int MinCodeLength = 3;
inline constexpr int MaxCodeLength = 60;

/// One line of the list: what to look for and how many.
struct Entry
{
    int lineNo = 0;     ///< 1-based line of the pasted text, or order line
    QString code;       ///< code, barcode, OEM number or text, trimmed
    double quantity = 1;
    QString problem;    ///< why the code cannot be looked up; empty when it can
    QString quantityProblem; ///< why the quantity cannot go in; empty when it can
    int stokno = 0;     ///< a reorder's item: only this stock number matches
};

struct Parsed
{
    QList<Entry> entries;
    int textLines = 0;  ///< non-empty lines in the text (headers included)
    int headers = 0;    ///< header lines left out ("Kod;Adet")
    int left = 0;       ///< lines beyond MaxLines, not taken
    bool binary = false; ///< the text is no text (a binary file): nothing taken
};

/// Reads pasted or loaded text: one item a line, the code first and the
/// quantity last, separated by tabs, ";", "," or blanks; Turkish ("2,5") or
/// point decimals; quantity 1 when none is given. At most \a maxLines lines
/// are taken.
Parsed parse(const QString &text, int maxLines = MaxLines);

/// The lines of an earlier order (SIRANO order, as SiparisAyrintisi2 gives
/// them) as quick order lines: each looked up by its barcode (else its
/// finish code) and held to its own stock number, at the ordered quantity.
QList<Entry> orderEntries(const ds::DataSet &lines);

/// A quantity as a person writes it: "3", "2,5", "2.5", "1.000" (a
/// thousand), "1e9". Empty when it is no number.
std::optional<double> readQuantity(const QString &text);

/// Why \a q cannot be a basket line's quantity; empty when it can.
QString quantityProblem(double q);

/// The key codes are compared by: Turkish letters folded to their plain
/// upper-case forms, blanks, dots, dashes and slashes removed.
QString codeKey(const QString &text);

/// A stock item as a search row gives it, with what a basket line needs.
struct Candidate
{
    int stokno = 0;
    QString kod, barkod, adi, marka, model, finishkod, birim, indirimyazi;
    int durum = -1;
    int k = 0;
    double kdv = 0, fiyat = 0, netfiyat = 0, kdvdahil = 0;
    double ind[4] = {0, 0, 0, 0};
    QStringList oems; ///< OEM1-OEM4 and OEMNO, those given
};

Candidate candidateAt(const ds::DataSet &rows, int row);

/// A line on its way to the basket: the item chosen and how many.
struct AddRequest
{
    Candidate item;
    double quantity = 0;
};

/// The items of a stock search's rows that \a code names: those with that
/// code, barcode or OEM number when any has it (several when the number is
/// shared), else every row the text found (at most \a cap). With \a stokno
/// only that item counts.
struct Match
{
    QList<Candidate> candidates;
    bool exact = false; ///< a code field equals the code
};
Match match(const ds::DataSet &rows, const QString &code, int stokno = 0, int cap = 20);

/// The items of \a rows sharing an OEM number with \a item, itself left out,
/// each once.
QList<Candidate> equivalents(const ds::DataSet &rows, const Candidate &item);

} // namespace quickorder

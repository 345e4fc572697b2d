// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace server {

/// A report as the server prints it, top to bottom: the title, lines under
/// it, facts as caption and value pairs, then tables, each under its caption
/// with an optional last (totals) row and a note after it.
struct ReportDocument
{
    struct Column
    {
        QString caption;
        int weight = 1;      ///< share of the page's width
        bool number = false; ///< right-aligned
    };
    struct Table
    {
        QString caption;
        QList<Column> columns;
        QList<QStringList> rows;
        QStringList totals;
        QString note;
    };

    QString title;
    bool landscape = false;
    QStringList subtitle;
    QList<std::pair<QString, QString>> facts;
    QList<Table> tables;
};

/// The document as PDF (A4, QPdfWriter): the distributor's band and the
/// title on the first page, each table's header again on every page it runs
/// on, page numbers at the foot. Text needs a QGuiApplication (fonts), as the
/// server's own process has.
QByteArray renderPdf(const ReportDocument &document);

/// Amounts and quantities as the reports print them: Turkish digits, two
/// decimals ("1.234,50"); quantities without a fraction when whole.
QString reportAmount(double value);
QString reportQuantity(double value);

} // namespace server

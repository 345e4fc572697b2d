// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace server {

/// The demo accounts, one per customer type, and the one whose orders are
/// refused. The demo dealer is type 5.
namespace demo {
inline constexpr int SalesRep1Account = 1001;   // type 1
inline constexpr int SalesRep2Account = 1002;   // type 2
inline constexpr int Type3Account = 1003;
inline constexpr int Type4Account = 1004;
inline constexpr int DealerAccount = 1005;      // type 5
inline constexpr int RefusedAccount = 1006;     // type 5, orders refused
/// The first of the customers a size option adds for benchmarks.
inline constexpr int BulkCustomerBase = 100001;
/// The account of a customer type (1-5); the dealer for anything else.
int accountOfType(int customerType);
} // namespace demo

/// The client version the server expects (the sign-in record's Version).
inline constexpr int ExpectedClientVersion = 14;

/// Initialises an empty, freshly created schema for production: the
/// settings the protocol needs and no accounts, users or workstations (no
/// demo credentials).
void initialiseDatabase(QSqlDatabase db);

/// Brings a demo database made by an older server up to the current demo
/// data (reference rows added since).
void upgradeDemo(QSqlDatabase db);

/// Writes the deterministic demo data set (stockCount items) into an empty,
/// freshly created schema, with the published demo workstations and
/// passwords. progress, when given, is called now and then with the number
/// of items written. For benchmarks: bulkCustomers more customers in the
/// first representative's portfolio, and bulkOrders older orders of 20 lines
/// each over the year before the demo orders, the demo dealer's (or, with
/// bulk customers, theirs in turn).
void seedDemo(QSqlDatabase db, int stockCount, const std::function<void(int)> &progress = {}, int bulkOrders = 0,
              int bulkCustomers = 0);

/// The demo orders (the demo dealer's in every status, with notes, full and
/// partial deliveries; the portfolio customers', many taken by their
/// representatives, and their baskets), the cargo kinds and carriers, and
/// bulkOrders more orders.
void seedOrders(QSqlDatabase db, int stockCount, int bulkOrders, int bulkCustomers = 0);

/// The demo cargo kinds and carriers (an order names one of each; the
/// client sends 3), those a database lacks.
void insertCargoLists(QSqlDatabase db);

/// A dealer of its own for each simulated client of the load generator:
/// dealer n (from 1) is account LoadDealerAccountBase + n, customer type 5,
/// with its user and workstation. Demo databases only (the passwords are
/// published here).
inline constexpr int LoadDealerAccountBase = 20000;
struct LoadDealer
{
    QString ident, user, password;
    int carino = 0;
};
LoadDealer loadDealer(int n);
/// Adds load dealers 1 to count that a demo database lacks.
void seedLoadDealers(QSqlDatabase db, int count);

/// The demo file served as the setup program when the files folder has none.
QByteArray demoSetupProgram();
/// Its signature (base64) by the demo's own update key.
QByteArray demoSetupSignature(const QByteArray &setup);
/// On a demo database: writes the demo file as exe/ZelvarOtoSetup.exe under
/// filesDir, with its signature beside it, unless a real setup program is
/// there. On any other database: removes the demo file should it be there
/// (true then), so the update address answers 404 until the distributor puts
/// its own signed installer in the folder.
bool provideSetupProgram(const QString &filesDir, bool demoDatabase);

} // namespace server

// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

class QHttpServer;
class QThreadPool;

namespace server {

/// What the payment page takes: at most the account's open balance and never
/// more than `ceiling` in one payment; a form is good for `formMinutes`; one
/// address may hold `formsPerAddress` forms not yet used.
struct PaymentLimits
{
    double ceiling = 1'000'000.0;
    int formMinutes = 15;
    int formsPerAddress = 30;
};
void setPaymentLimits(const PaymentLimits &limits);
PaymentLimits paymentLimits();

/// The demo payment page "pomika.html": GET shows the account, firm and
/// balance from the address keys carino, sube, firmasi and bakiye with a card
/// form carrying a one-time key the server issues for that account and for
/// at most its open balance; POST checks the key and the card (published
/// test numbers only, no card is charged) and records the payment once per
/// key. Over plain HTTP (\a secure false) the page takes no payment and
/// issues no key. The pages are made on \a workers.
void registerPaymentPage(QHttpServer &http, bool secure, QThreadPool *workers);

} // namespace server

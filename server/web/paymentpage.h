// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

class QHttpServer;

namespace server {

/// The demo payment page "pomika.html": GET shows the account, firm and
/// balance from the address keys carino, sube, firmasi and bakiye with a card
/// form; POST checks the card (published test numbers only, no card is
/// charged) and records the payment once per form.
void registerPaymentPage(QHttpServer &http);

} // namespace server

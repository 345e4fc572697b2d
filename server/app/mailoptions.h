// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "server/mail/delivery.h"

#include <QCommandLineOption>
#include <QList>

class QCommandLineParser;

namespace server {

/// The options of the outbox's delivery through the distributor's mail relay
/// (mail-host, mail-port, mail-tls, mail-user, mail-password(-file),
/// mail-from, mail-to, mail-ca-file, mail-timeout, mail-poll,
/// mail-retry-first, mail-retry-max, mail-give-up).
QList<QCommandLineOption> mailOptions();

/// The delivery settings they give; *problem empty when they can work, else
/// the option at fault and why not. No mail-host: delivery off.
mail::DeliverySettings mailSettingsFrom(const QCommandLineParser &parser, mail::SettingsProblem *problem);

} // namespace server

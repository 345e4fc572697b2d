// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QString>

namespace rpc {
class Connection;
}
class TSonucBilgisi;

/// Before sign-in: the connection, and every clone made of it afterwards,
/// presents this workstation in its handshake; the server then allows the
/// sign-in and request methods for it.
void PresentWorkstation(rpc::Connection &connection, const QString &workstationId);

/// For the sign-in's own query: the workstation with the user name and
/// password as typed. The server gives the user's record (and the password
/// to compare) only to a connection that proves them.
void PresentCredentials(rpc::Connection &connection, const QString &workstationId, const QString &userName,
                        const QString &password);

/// After a successful sign-in: the connection and its later clones present
/// the signed-in user of the record (workstation, user name and password),
/// so the server serves that user's accounts.
void PresentSignIn(rpc::Connection &connection, const TSonucBilgisi &record);

// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "remote/signinidentity.h"

#include "platform/rpc/connection.h"
#include "remote/baglantiu.h"

// Sets the "Workstation" parameter; the other two functions call this first, so every sign-in path
// presents the workstation along with the user.
void PresentWorkstation(rpc::Connection &connection, const QString &workstationId)
{
    connection.setParam(QStringLiteral("Workstation"), workstationId);
}

void PresentCredentials(rpc::Connection &connection, const QString &workstationId, const QString &userName,
                        const QString &password)
{
    PresentWorkstation(connection, workstationId);
    connection.setParam(QStringLiteral("UserName"), userName);
    connection.setParam(QStringLiteral("Password"), password);
}

// Takes all three values from the record rather than from typed input: workstation from
// BILGISAYARID, user name from ADI, password from SIFRE.
void PresentSignIn(rpc::Connection &connection, const TSonucBilgisi &record)
{
    PresentWorkstation(connection, record.BILGISAYARID());
    connection.setParam(QStringLiteral("UserName"), record.ADI());
    connection.setParam(QStringLiteral("Password"), record.SIFRE());
}

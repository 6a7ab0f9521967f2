#pragma once
// Points the client's SMS sending at a gateway simulator: the gateway's
// address in fields.ini (section Ffield) and a gateway account in the session.
#include "classlib/csAllClass.h"
#include "core/Session.h"
#include "tests/sim/SmsGateway.h"

namespace tvtest {

inline void PointSmsAtGateway(const tvsim::SmsGateway& gateway, const QString& password)
{
    TclassFileBase* files = GetAllClass()->FilePart.get();
    const QString ini = ProgramDir + QStringLiteral("fields.ini");
    const QString sec = QStringLiteral("Ffield");
    files->WriteIniString(ini, sec, QStringLiteral("dx_host"), gateway.host());
    files->WriteIniString(ini, sec, QStringLiteral("dx_port"), QString::number(gateway.port()));
    files->WriteIniString(ini, sec, QStringLiteral("dx_timeout"), QStringLiteral("5"));
    SmsCorpId = QStringLiteral("C01");
    SmsAccount = QStringLiteral("office");
    SmsPassword = password;
}

} // namespace tvtest

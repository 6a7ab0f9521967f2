#pragma once
// Small pieces the house-data change forms share: named buttons, a form-local
// dataset on the data server, and a numbered field name.
#include "core/DataModule.h"

#include "platform/data/ClientDataSet.h"

#include <QPushButton>
#include <QString>

namespace tv::tenancy::forms {

inline QPushButton* Button(QWidget* parent, const char* name, const QString& caption, bool enabled = true)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setEnabled(enabled);
    b->setAutoDefault(false);
    return b;
}

inline tv::data::ClientDataSet* LocalDataSet(QObject* parent, const char* name, const char* provider)
{
    auto* ds = new tv::data::ClientDataSet(parent);
    ds->setObjectName(QString::fromLatin1(name));
    ds->setProviderName(QString::fromLatin1(provider));
    if (DM)
        ds->setRemoteServer(DM->socket_data);
    return ds;
}

// "is_dz" + 3 -> "is_dz3"
inline QByteArray Numbered(const char* stem, int n)
{
    return QByteArray(stem) + QByteArray::number(n);
}

inline bool Editing(const tv::data::ClientDataSet* ds)
{
    return ds && (ds->State() == tv::data::DataSetState::Edit || ds->State() == tv::data::DataSetState::Insert);
}

} // namespace tv::tenancy::forms

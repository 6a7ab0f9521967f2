#pragma once
// Small pieces the house-data change forms share: named buttons, a numbered
// field name, the editing test. Form-local datasets come from FormDataSet.
#include "core/DataModule.h"
#include "core/FormDataSet.h"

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

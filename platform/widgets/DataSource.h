#pragma once
// The link between a ClientDataSet and the controls that show it. Controls and
// grids connect to the data source, not to the dataset, so a form can switch a
// source to another dataset and every bound control follows.

#include "platform/data/ClientDataSet.h"

#include <QObject>
#include <QPointer>

namespace tv::widgets {

using tv::data::ClientDataSet;
using tv::data::Value;

class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr) : QObject(parent) {}
    DataSource(ClientDataSet* ds, QObject* parent = nullptr) : QObject(parent) { setDataSet(ds); }

    ClientDataSet* DataSet() const { return ds_; }
    void setDataSet(ClientDataSet* ds);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool on);

signals:
    void dataSetChanged();          // another dataset was set (or it went away)
    void dataReset();               // rows reloaded, filtered, emptied, closed
    void recordChanged();           // the cursor moved, or the current row changed
    void stateChanged();
    void fieldChanged(int field);   // a field of the current row changed
    void rowInserted(int row);
    void rowRemoved(int row);
    void rowChanged(int row);

private:
    QPointer<ClientDataSet> ds_;
    QList<QMetaObject::Connection> links_;
    bool enabled_ = true;
};

} // namespace tv::widgets

/*
 * Relays a ClientDataSet's signals to the data-aware controls bound to this source, dropping each
 * of them while the source is disabled. setDataSet rewires the connections, and setEnabled replays
 * a reset and a record change once the source is enabled again.
 */
#include "platform/widgets/DataSource.h"

namespace tv::widgets {

void DataSource::setDataSet(ClientDataSet* ds)
{
    // Setting the same dataset again returns early, without emitting dataSetChanged.
    if (ds_ == ds)
        return;
    // The old dataset's connections are cut first, so it can no longer reach this source.
    for (const auto& c : links_)
        disconnect(c);
    links_.clear();
    ds_ = ds;
    if (ds) {
        links_ << connect(ds, &ClientDataSet::dataReset, this, [this] { if (enabled_) emit dataReset(); });
        links_ << connect(ds, &ClientDataSet::scrolled, this, [this] { if (enabled_) emit recordChanged(); });
        links_ << connect(ds, &ClientDataSet::stateChanged, this, [this] { if (enabled_) emit stateChanged(); });
        links_ << connect(ds, &ClientDataSet::fieldChanged, this, [this](int f) { if (enabled_) emit fieldChanged(f); });
        links_ << connect(ds, &ClientDataSet::rowInserted, this, [this](int r) { if (enabled_) emit rowInserted(r); });
        links_ << connect(ds, &ClientDataSet::rowRemoved, this, [this](int r) { if (enabled_) emit rowRemoved(r); });
        links_ << connect(ds, &ClientDataSet::rowChanged, this, [this](int row) {
            if (!enabled_)
                return;
            emit rowChanged(row);
            // rowChanged gives a 0-based row and RecNo() a 1-based one: with RecNo() 3, row 2 is
            // the current record, so controls reload it.
            if (ds_ && row == ds_->RecNo() - 1)
                emit recordChanged();
        });
        links_ << connect(ds, &QObject::destroyed, this, [this] {
            links_.clear();
            emit dataSetChanged();
        });
    }
    emit dataSetChanged();
}

void DataSource::setEnabled(bool on)
{
    if (enabled_ == on)
        return;
    enabled_ = on;
    if (on) {
        // Signals dropped while disabled are not queued, so a reset and record change make
        // controls reread everything.
        emit dataReset();
        emit recordChanged();
    }
}

} // namespace tv::widgets

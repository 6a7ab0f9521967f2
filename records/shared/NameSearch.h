#pragma once
// The quick-search list of the client filters: the account's names shown under
// the name edit, filtered by their pinyin initials as the operator types; a
// double click copies a name into the edit and hides the list.
#include <QObject>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QWidget;

namespace tv::records {

// A drop-down list that floats over its window (it is in no layout) is put
// just under its edit, as wide as the edit at least, and above its siblings.
void PlaceUnder(QWidget* list, QWidget* edit);

class NameSearchList : public QObject {
    Q_OBJECT
public:
    NameSearchList(QLineEdit* edit, QListWidget* list);
    // SourceList: the names to choose from (GetNameList).
    void setSource(const QStringList& names) { source_ = names; }
    const QStringList& source() const { return source_; }
    // Fills the source from the server; a failure leaves it empty.
    void loadAccountNames();
    void hide();
    // Shows the names whose initials match the typed text (hidden when none match).
    void filter(const QString& typed);
    void pick(const QString& name);
    // The list floats over the window: each time it is shown it is put under the edit.
    void setFloating(bool on) { floating_ = on; }

private:
    bool floating_ = false;
    QLineEdit* edit_;
    QListWidget* list_;
    QStringList source_;
};

} // namespace tv::records

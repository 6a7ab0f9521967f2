#pragma once
// The quick-search list of the client filters: the account's names shown under
// the name edit, filtered by their pinyin initials as the operator types; a
// double click copies a name into the edit and hides the list.
#include <QObject>
#include <QStringList>

class QLineEdit;
class QListWidget;

namespace tv::records {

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

private:
    QLineEdit* edit_;
    QListWidget* list_;
    QStringList source_;
};

} // namespace tv::records

#pragma once
// The login dialog. 确定 stores what was typed; the close check runs the login
// road against the data server and the account server.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TLoadForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoadForm(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* RzEdit1 = nullptr; // phone number
    QLabel* Label6 = nullptr;
    QLineEdit* RzEdit2 = nullptr; // password
    QPushButton* btnLogin = nullptr;
    QPushButton* btnClose = nullptr;

    void btnLoginClick();
    void btnCloseClick();
    // The login road; CanClose decides whether the dialog closes.
    void FormCloseQuery(bool& CanClose);

    // The client's version; another one on the account server starts the updater.
    static QString Version() { return QStringLiteral("V2016.03"); }

public slots:
    void done(int result) override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void SaveStorage();
    QString storageFile() const;
    bool inRoad_ = false;
};

// The updater in the program folder.
QString UpdaterFileName();
// Starts the updater; tells the operator which file is missing when it cannot.
void StartUpdater();

// Opens the login dialog modally (the main window's first showing).
void RunLoginDialog();

#pragma once
// The updater's window: the update information, the progress gauge, 升级 and 退出.
#include "updater/UpdateRoad.h"

#include <QWidget>
#include <functional>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class TForm1 : public QWidget, private tv::updater::UpdateView {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QProgressBar* g = nullptr;
    QPushButton* BitBtn3 = nullptr;  // 升级
    QPushButton* BitBtn2 = nullptr;  // 退出

    // Where the road gets its folders and settings (tests point it elsewhere).
    std::function<tv::updater::UpdateRoad()> roadFactory = &tv::updater::UpdateRoad::forThisProgram;

    bool updating() const { return busy_; }
    // Outcome of the last road: true when the client was replaced.
    bool lastUpdateSucceeded() const { return lastOk_; }

public slots:
    void BitBtn3Click();
    void BitBtn2Click();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    bool busy_ = false;
    bool closeAsked_ = false;
    bool lastOk_ = false;

    void memoLine(const QString& text) override;
    void gauge(int percent) override;
    void messageBox(const QString& text) override;
    void processMessages() override;
    bool cancelRequested() override { return closeAsked_; }
};

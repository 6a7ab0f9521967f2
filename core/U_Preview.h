#pragma once
// The program's one print-preview window. Printing forms point their report's
// preview at frPreview1, show the prepared pages there and call ShowModal.

#include "platform/report/FrPreview.h"

#include <QDialog>

class QButtonGroup;
class QFrame;
class QToolButton;

class TFrmPreView : public QDialog {
    Q_OBJECT
public:
    // Created once at start-up and kept hidden until a report is shown.
    explicit TFrmPreView(QWidget* parent = nullptr);
    ~TFrmPreView() override;

    // Shows the window modally: 1 (OK) after 关闭, 2 (cancel) after the close box.
    int ShowModal();

    QFrame* Panel1 = nullptr;
    QToolButton* frSpeedButton2 = nullptr;   // 实际大小
    QToolButton* frSpeedButton1 = nullptr;   // 适合窗口
    QToolButton* frSpeedButton3 = nullptr;   // 适合宽度 (hidden)
    QToolButton* frSpeedButton4 = nullptr;   // 第一页
    QToolButton* frSpeedButton5 = nullptr;   // 上一页
    QToolButton* frSpeedButton6 = nullptr;   // 下一页
    QToolButton* frSpeedButton7 = nullptr;   // 最后一页
    QToolButton* frSpeedButton10 = nullptr;  // 打印
    QToolButton* frSpeedButton11 = nullptr;  // 关闭
    QFrame* Panel2 = nullptr;
    TfrPreview* frPreview1 = nullptr;

    void FormActivate();
    void frSpeedButton2Click();
    void frSpeedButton1Click();
    void frSpeedButton3Click();
    void frSpeedButton4Click();
    void frSpeedButton5Click();
    void frSpeedButton6Click();
    void frSpeedButton7Click();
    void frSpeedButton10Click();
    void frSpeedButton11Click();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QToolButton* addButton(const char* name, const QString& hint, int glyph);
    void watchKeys(QObject* o);

    QButtonGroup* zoomGroup_ = nullptr;
};

extern TFrmPreView* FrmPreView;

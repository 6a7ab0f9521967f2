#pragma once
// 单据图片 (viewer): shows a stored document photo. The opener sets ImageFile (an
// absolute path, or one stored relative to the program folder, "\" or "/").
// A missing or unreadable file is reported and the window stays empty.
#include <QDialog>

class QLabel;

class Tfrm_dj_tp : public QDialog {
    Q_OBJECT
    // Openers that know the form by class name only set it as a property.
    Q_PROPERTY(QString ImageFile MEMBER ImageFile)
public:
    explicit Tfrm_dj_tp(QWidget* parent = nullptr);

    QString ImageFile;
    QLabel* Image1 = nullptr;

    // Loads ImageFile; false (message shown) when it cannot be read.
    bool FormShow();

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool shown_ = false;
};

/*
 * Builds the updater's fixed-size window by hand, each widget at fixed coordinates, and serves as
 * the UpdateView an UpdateRoad reports to. Pressing BitBtn3 runs the road synchronously; meanwhile
 * processMessages lets the window repaint and receive a close. A close during the run is refused
 * and remembered in closeAsked_, which the road reads as its cancel request; once the road
 * returns, the window closes itself.
 */
#include "updater/Unit1.h"

#include "platform/ui/AppLifecycle.h"
#include "platform/ui/Dialogs.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The picture beside the text: drawn here, so the program needs no image file.
QPixmap sidePicture()
{
    // Same 120×225 as Image1's geometry, so the scaled label shows it unstretched.
    QPixmap pm(120, 225);
    QPainter p(&pm);
    QLinearGradient grad(0, 0, 0, pm.height());
    grad.setColorAt(0, QColor(0x1f, 0x5f, 0xa8));
    grad.setColorAt(1, QColor(0x9c, 0xc8, 0xf0));
    p.fillRect(pm.rect(), grad);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(14);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect().adjusted(0, 40, 0, 0), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Tenvoro"));
    f.setPointSize(11);
    p.setFont(f);
    p.drawText(pm.rect().adjusted(0, 80, 0, 0), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("在线升级"));
    return pm;
}

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                                       | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tenvoro物业租赁系统(升级系统)"));
    setFixedSize(450, 285);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    Image1->setPixmap(sidePicture());
    Image1->setGeometry(8, 8, 120, 225);

    GroupBox1 = new QGroupBox(QStringLiteral("软件升级信息"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(136, 4, 306, 190);
    Memo1 = new QPlainTextEdit(GroupBox1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setPlainText(QStringLiteral("升级时请保持网络通畅....."));
    auto* box = new QVBoxLayout(GroupBox1);
    box->addWidget(Memo1);

    BitBtn3 = new QPushButton(QStringLiteral("升级"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setGeometry(248, 203, 90, 28);
    BitBtn2 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(352, 203, 90, 28);

    g = new QProgressBar(this);
    g->setObjectName(QStringLiteral("g"));
    g->setRange(0, 100);
    g->setValue(0);
    g->setGeometry(8, 245, 434, 28);

    connect(BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
}

void TForm1::BitBtn3Click()
{
    // The road processes messages while it downloads: a second press must not nest.
    if (busy_)
        return;
    // busy_ also makes closeEvent defer a close; both buttons are disabled so neither can be
    // pressed during the nested message processing.
    busy_ = true;
    BitBtn3->setEnabled(false);
    BitBtn2->setEnabled(false);
    // A fresh road per press; with the default factory the settings file is read again each time.
    tv::updater::UpdateRoad road = roadFactory();
    lastOk_ = road.run(*this);
    busy_ = false;
    BitBtn2->setEnabled(true);
    BitBtn3->setEnabled(true);
    // A close refused during the run is carried out now that busy_ is false.
    if (closeAsked_)
        close();
}

void TForm1::BitBtn2Click()
{
    close();
}

void TForm1::closeEvent(QCloseEvent* e)
{
    if (busy_) {
        // Closed during the download: stop it, keep the old client, then close.
        closeAsked_ = true;
        // Keeping the window open lets the road unwind: cancelRequested now returns true and the
        // download stops at its next wait.
        e->ignore();
        return;
    }
    e->accept();
}

void TForm1::memoLine(const QString& text)
{
    Memo1->appendPlainText(text);
}

void TForm1::gauge(int percent)
{
    // An out-of-range value such as 120 shows as 100.
    g->setValue(qBound(0, percent, 100));
}

void TForm1::messageBox(const QString& text)
{
    tv::ui::Dialogs::plain(text);
}

void TForm1::processMessages()
{
    tv::ui::ProcessMessages();
}

#pragma once
// Date display with the Chinese lunar date beside it, and a running clock.
//
//   auto* cal = new ChnCalendar(parent);
//   cal->setDateTime(tv::system::Clock::now());   // "2024年3月15日 星期五" / "甲辰年(龙) 二月初六"
//   auto* clock = new RunningClock(parent);        // hh:mm:ss, ticking every second
//
// The lunar date comes from ICU's Chinese calendar (Qt's QCalendar has none).

#include <QDate>
#include <QDateTime>
#include <QLabel>
#include <QWidget>

class QTimer;

namespace tv::widgets {

struct LunarDate {
    bool valid = false;
    int cycleYear = 0; // 1..60 within the sexagenary cycle (1 = 甲子)
    int month = 0;     // 1..12
    bool leapMonth = false;
    int day = 0;       // 1..30
};

// The lunar date of a Gregorian day (invalid when ICU cannot compute it).
LunarDate ToLunar(const QDate& date);
// "甲辰年(龙) 二月初六"; "闰" before a leap month; empty for an invalid date.
QString LunarDateText(const QDate& date);
// "2024年3月15日 星期五"
QString SolarDateText(const QDate& date);

class ChnCalendar : public QWidget {
    Q_OBJECT
public:
    explicit ChnCalendar(QWidget* parent = nullptr);

    QDateTime dateTime() const { return dateTime_; }
    void setDateTime(const QDateTime& t);
    QString solarText() const;
    QString lunarText() const;

private:
    QDateTime dateTime_;
    QLabel* solar_ = nullptr;
    QLabel* lunar_ = nullptr;
};

// A running clock: the time of tv::system::Clock, refreshed every second.
class RunningClock : public QLabel {
    Q_OBJECT
public:
    explicit RunningClock(QWidget* parent = nullptr);
    void refresh();

private:
    QTimer* timer_ = nullptr;
};

} // namespace tv::widgets

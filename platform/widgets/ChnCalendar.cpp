/*
 * Turns dates into display text: ToLunar asks ICU's Chinese calendar for the lunar year, month,
 * leap flag and day of a Gregorian date and range-checks each one, and LunarDateText and
 * SolarDateText build text from the character tables below. ChnCalendar keeps a date-time and
 * shows both texts in two stacked labels whenever setDateTime is called. RunningClock is a label
 * that a one-second timer refreshes from tv::system::Clock.
 */
#include "ChnCalendar.h"

#include "platform/system/Clock.h"

#include <QTimer>
#include <QVBoxLayout>

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

namespace tv::widgets {

namespace {
// Stems are indexed by (cycleYear - 1) % 10, and branches and animals by (cycleYear - 1) % 12, so
// cycle year 1 takes the first entry of each table.
const char* const kStems[] = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸"};
const char* const kBranches[] = {"子", "丑", "寅", "卯", "辰", "巳", "午", "未", "申", "酉", "戌", "亥"};
const char* const kAnimals[] = {"鼠", "牛", "虎", "兔", "龙", "蛇", "马", "羊", "猴", "鸡", "狗", "猪"};
const char* const kMonths[] = {"正", "二", "三", "四", "五", "六", "七", "八", "九", "十", "冬", "腊"};
// Entry 0 is empty so that kDigits[n] stands for n; dayText reads entries 1 to 10.
const char* const kDigits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
const char* const kWeekdays[] = {"一", "二", "三", "四", "五", "六", "日"};

// Relies on a day in 1..30, as ToLunar checks. Day 6 gives the first prefix plus kDigits[6], day
// 15 gives "十" plus kDigits[5], and day 24 gives "廿" plus kDigits[4].
QString dayText(int day)
{
    if (day <= 10)
        return QStringLiteral("初") + QString::fromUtf8(kDigits[day]);
    if (day < 20)
        return QStringLiteral("十") + QString::fromUtf8(kDigits[day - 10]);
    if (day == 20)
        return QStringLiteral("二十");
    if (day < 30)
        return QStringLiteral("廿") + QString::fromUtf8(kDigits[day - 20]);
    return QStringLiteral("三十");
}
} // namespace

LunarDate ToLunar(const QDate& date)
{
    LunarDate out;
    if (!date.isValid())
        return out;
    UErrorCode status = U_ZERO_ERROR;
    // Both calendars in GMT at noon, so the day is the given one whatever the
    // computer's time zone; ICU fixes the lunar months to China's time itself.
    icu::GregorianCalendar gregorian(icu::TimeZone::getGMT()->clone(), status);
    if (U_FAILURE(status))
        return out;
    // clear() drops the current time's fields, milliseconds included, so noon is exact. ICU months
    // are zero-based, hence month() - 1.
    gregorian.clear();
    gregorian.set(date.year(), date.month() - 1, date.day(), 12, 0, 0);
    const UDate when = gregorian.getTime(status);
    std::unique_ptr<icu::Calendar> chinese(
        icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), icu::Locale("zh_CN@calendar=chinese"), status));
    if (U_FAILURE(status) || !chinese)
        return out;
    chinese->setTime(when, status);
    // ICU keeps the first error in status, so one check after all four get() calls covers them.
    const int year = chinese->get(UCAL_YEAR, status);
    const int month = chinese->get(UCAL_MONTH, status);
    const int leap = chinese->get(UCAL_IS_LEAP_MONTH, status);
    const int day = chinese->get(UCAL_DATE, status);
    if (U_FAILURE(status) || year < 1 || year > 60 || month < 0 || month > 11 || day < 1 || day > 30)
        return out;
    out.valid = true;
    out.cycleYear = year;
    // Turns ICU's zero-based month into 1..12.
    out.month = month + 1;
    out.leapMonth = leap != 0;
    out.day = day;
    return out;
}

QString LunarDateText(const QDate& date)
{
    const LunarDate l = ToLunar(date);
    if (!l.valid)
        return QString();
    // Cycle year 41 gives i = 40, which selects kStems[0], kBranches[4] and kAnimals[4].
    const int i = l.cycleYear - 1;
    return QString::fromUtf8(kStems[i % 10]) + QString::fromUtf8(kBranches[i % 12]) + QStringLiteral("年(")
           + QString::fromUtf8(kAnimals[i % 12]) + QStringLiteral(") ") + (l.leapMonth ? QStringLiteral("闰") : QString())
           + QString::fromUtf8(kMonths[l.month - 1]) + QStringLiteral("月") + dayText(l.day);
}

QString SolarDateText(const QDate& date)
{
    if (!date.isValid())
        return QString();
    // dayOfWeek() runs from 1 (Monday) to 7 (Sunday), hence the - 1.
    return QStringLiteral("%1年%2月%3日 星期").arg(date.year()).arg(date.month()).arg(date.day())
           + QString::fromUtf8(kWeekdays[date.dayOfWeek() - 1]);
}

ChnCalendar::ChnCalendar(QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    solar_ = new QLabel(this);
    solar_->setObjectName(QStringLiteral("solar"));
    lunar_ = new QLabel(this);
    lunar_->setObjectName(QStringLiteral("lunar"));
    column->addWidget(solar_);
    column->addWidget(lunar_);
}

void ChnCalendar::setDateTime(const QDateTime& t)
{
    // The whole date-time is kept for dateTime(), but the labels show only its date.
    dateTime_ = t;
    solar_->setText(SolarDateText(t.date()));
    lunar_->setText(LunarDateText(t.date()));
}

QString ChnCalendar::solarText() const
{
    return solar_->text();
}

QString ChnCalendar::lunarText() const
{
    return lunar_->text();
}

RunningClock::RunningClock(QWidget* parent)
    : QLabel(parent)
{
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &RunningClock::refresh);
    timer_->start();
    // Called once here so the label shows the time before the first tick, a second later.
    refresh();
}

void RunningClock::refresh()
{
    setText(tv::system::Clock::now().toString(QStringLiteral("hh:mm:ss")));
}

} // namespace tv::widgets

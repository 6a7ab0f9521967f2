#pragma once
// Qt values in test messages, and short ways to write test dates:
//   EXPECT_EQ(f.Edit1->text(), "A#101");   // a failure prints the texts
//   EXPECT_EQ(row.until, tvtest::d("2016-06-01"));
#include <QDate>
#include <QString>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QDate& d, std::ostream* os) { *os << d.toString(Qt::ISODate).toStdString(); }
QT_END_NAMESPACE

namespace tvtest {

// "yyyy-MM-dd" as a date (invalid for other text).
inline QDate d(const char* text) { return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd")); }

} // namespace tvtest

#pragma once
// Quick search lists: the account's names and house numbers fetched once per
// form from the data server, filtered in memory at every keystroke.
#include <QByteArray>
#include <QString>
#include <QStringList>

// Splits the server's comma text: entries separated by commas or blanks,
// "..." quoting with "" for a quote, a final comma giving an empty entry.
QStringList ParseCommaText(const QString& text);

// The account's client names (FGetPyFields) and house numbers (FGetPyFields_fh).
// A failing remote call raises.
QStringList* GetNameList();
QStringList* GetHouseCodeList();

// Entries containing text (case counts); every entry when text is empty.
// The matches are appended to result, separated by a carriage return.
void FilterLinesContaining(const QStringList& lines, const QString& text, QString& result);
QString FilterLinesContaining(const QStringList& lines, const QString& text);

// Entries whose leading characters have the pattern's letters as pinyin
// initials ("?" matches any character, even past the end of the entry).
void FilterLinesByInitials(const QStringList& lines, const QString& pattern, QString& result);
QString FilterLinesByInitials(const QStringList& lines, const QString& pattern);

// Upper-case initial ('A'..'Z') of one GB2312 character given as its two
// bytes, or '\0' when it has none (second-level characters, non-Chinese).
char PinyinInitial(const QByteArray& twoBytes);
char PinyinInitialOfCode(int code);

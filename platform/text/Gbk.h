#pragma once
// The Chinese (GBK) code page the system's byte limits and pinyin tables are
// written for. Conversion goes through glibc iconv; characters GBK cannot
// hold become "?".
#include <QByteArray>
#include <QString>

namespace tv::text {

QByteArray toGbk(const QString& s);
QString fromGbk(const QByteArray& bytes);

// Length of s in GBK bytes (a Chinese character counts 2, ASCII 1).
int gbkLength(const QString& s);
// The longest start of s that fits in maxBytes GBK bytes, never splitting a character.
QString leftGbk(const QString& s, int maxBytes);

// The two GBK bytes of one character as a code (first byte * 256 + second), or 0
// when the character is not a two-byte GBK character.
int gbkCode(QChar c);

// true when bytes are valid UTF-8 (used to tell UTF-8 files from GBK ones).
bool isValidUtf8(const QByteArray& bytes);

} // namespace tv::text

#pragma once
// Exceptions the class library raises. The message is kept as a QString (what()
// holds its UTF-8 bytes), so handlers can show it to the operator.
#include <QString>
#include <stdexcept>

// A failure the class library reports by raising (the error log, local SQL).
class EClassLibError : public std::runtime_error {
public:
    explicit EClassLibError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

// A text that is not the number or date it should be.
class EConvertError : public EClassLibError {
public:
    using EClassLibError::EClassLibError;
};

// A file that cannot be created, opened or written.
class EFileError : public EClassLibError {
public:
    using EClassLibError::EClassLibError;
};

#pragma once
// A second desk that saves again and again on its own connection while the
// test runs a long piece of work at the first desk (a rebuild, a tidy-up
// phase): each save must go through, and the longest wait is what another
// operator would feel meanwhile.
//
//   tvtest::SecondDesk desk(server, "update cb set ssje=ssje+1 where id=7", 1);
//   desk.start();            // saving until stop()
//   ... the long work ...
//   desk.stop();
//   EXPECT_EQ(desk.errors(), QStringList());
//   std::fprintf(stderr, "longest wait %.0f ms over %d saves\n", desk.longestMs(), desk.saves());

#include "core/UnitOfWork.h"
#include "platform/remote/SocketConnection.h"
#include "tests/support/AppServerFixture.h"

#include <QStringList>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace tvtest {

class SecondDesk {
public:
    // `saveSql` is the desk's save, changing exactly `expectedRows` rows.
    SecondDesk(const AppServerFixture& server, QString saveSql, int expectedRows)
        : host_(server.host()), port_(server.port()), phone_(server.phone()), password_(server.password()),
          sql_(std::move(saveSql)), rows_(expectedRows)
    {
    }
    ~SecondDesk() { stop(); }
    SecondDesk(const SecondDesk&) = delete;
    SecondDesk& operator=(const SecondDesk&) = delete;

    // Returns once the desk is logged in and its first save is on its way.
    void start()
    {
        std::atomic<bool> ready{false};
        thread_ = std::thread([this, &ready] {
            try {
                tv::remote::SocketConnection c;
                c.setAddress(host_);
                c.setPort(port_);
                c.setServerName(QStringLiteral("zjc1"));
                c.setCredentials(phone_, password_);
                c.Open();
                ready = true;
                while (!stop_) {
                    const auto t = std::chrono::steady_clock::now();
                    try {
                        tv::core::UnitOfWork u(&c);
                        u.exec(sql_, rows_, QStringLiteral("未保存"));
                        u.commit();
                    } catch (const std::exception& e) {
                        record(QString::fromUtf8(e.what()));
                    }
                    const double ms =
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
                    longestMs_ = std::max(longestMs_.load(), ms);
                    ++saves_;
                    // An operator saves now and then, not in a tight loop.
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            } catch (const std::exception& e) {
                record(QString::fromUtf8(e.what()));
            }
            ready = true;
        });
        while (!ready)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

    int saves() const { return saves_; }
    double longestMs() const { return longestMs_; }
    QStringList errors() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return errors_;
    }

private:
    void record(const QString& error)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        errors_ << error;
    }

    QString host_;
    quint16 port_;
    QString phone_, password_, sql_;
    int rows_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> saves_{0};
    std::atomic<double> longestMs_{0};
    mutable std::mutex mutex_;
    QStringList errors_;
};

} // namespace tvtest
